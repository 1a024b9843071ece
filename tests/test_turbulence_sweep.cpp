// Every turbulence model over coarse, short versions of the dam break and the breakwater
// example: no NaN and no negative k in any cell at the end of any cycle; without a k-epsilon
// model the Reynolds stresses stay realisable (positive normal stresses, uv^2 <= uu vv).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/dam_break.hpp"
#include "support/temp_dir.hpp"
#include "support/wave_case.hpp"

namespace tessola {
namespace {

// What the watcher found over a run.
struct TurbulenceWatch {
  int cycles = 0;
  int not_finite = 0, negative_k = 0;  // cells, summed over cycles
  int negative_normal = 0, unrealisable = 0;
  // k above the largest kinetic energy of the mean flow: turbulence fed by nothing.
  int runaway_k = 0;
  double worst_ratio = 0.0;  // largest uv^2/(uu vv) in a water cell
  std::string first;         // where the first fault was seen

  void operator()(const Model& m) {
    ++cycles;
    const Fields& f = m.f;
    const Geometry& g = m.g;
    double e_max = 0.0;
    for (int c = 1; c <= g.ncells; ++c)
      e_max = std::max(e_max, 0.5 * (f.U[c] * f.U[c] + f.V[c] * f.V[c]));
    for (int j = 1; j <= g.jmax; ++j)
      for (int i = 1; i <= g.imax; ++i) {
        const int c = g.ij(i, j);
        auto fault = [&](int& count, const char* what) {
          if (count++ == 0 && first.empty())
            first = std::string(what) + " at (" + std::to_string(i) + "," + std::to_string(j) +
                    "), t = " + std::to_string(m.run.t);
        };
        for (double q :
             {f.U[c], f.V[c], f.k[c], f.Ep[c], f.NuT[c], f.uu[c], f.vv[c], f.ww[c], f.uv[c]})
          if (!std::isfinite(q)) fault(not_finite, "not finite");
        if (f.k[c] < 0.0) fault(negative_k, "negative k");
        if (m.kepsilon_on() || g.AC[c] <= m.derived.emf) continue;
        if (f.k[c] > std::max(e_max, 1e-3)) fault(runaway_k, "k above the mean flow's energy");
        if (f.uu[c] < 0.0 || f.vv[c] < 0.0 || f.ww[c] < 0.0)
          fault(negative_normal, "negative normal stress");
        if (f.nf[c] >= kNfEmpty || f.k[c] == 0.0) continue;
        const double ratio = f.uv[c] * f.uv[c] / (f.uu[c] * f.vv[c]);
        worst_ratio = std::max(worst_ratio, ratio);
        // A shear stress held at the bound is sqrt(uu vv), whose square may come back an ulp
        // above uu vv; the fault this guards against was millions of times over.
        if (ratio > 1.0 + 1e-12) fault(unrealisable, "uv^2 > uu vv");
      }
  }
};

std::string with_kemodel(const std::string& case_text, const std::string& kemodel) {
  return case_text + "\n&TURBULENCE\n  KEMODEL = '" + kemodel + "'\n/\n";
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void expect_clean(const TurbulenceWatch& w, const std::string& kemodel) {
  EXPECT_GT(w.cycles, 50);
  EXPECT_EQ(w.not_finite, 0) << w.first;
  EXPECT_EQ(w.negative_k, 0) << w.first;
  if (kemodel == "none") {
    EXPECT_EQ(w.negative_normal, 0) << w.first;
    EXPECT_EQ(w.runaway_k, 0) << w.first;
    EXPECT_EQ(w.unrealisable, 0) << w.first << " (largest uv^2/(uu vv) " << w.worst_ratio << ")";
  }
}

const char* const kModels[] = {"none", "k-epsilon", "k-epsilon-anisotropic"};

TEST(TurbulenceSweepValidation, DamBreakWithEveryModel) {
  const std::string example = std::string(TESSOLA_SOURCE_DIR) + "/examples/dam-break";
  for (const char* kemodel : kModels) {
    SCOPED_TRACE(kemodel);
    test::WorkDir dir;
    // The example with the model added: run_dam_break reads the case from a folder.
    std::filesystem::create_directory(dir / "example");
    dir.write("example/mesh.nml", read_text(example + "/mesh.nml"));
    dir.write("example/case.nml", with_kemodel(read_text(example + "/case.nml"), kemodel));
    TurbulenceWatch w;
    std::ostringstream console;
    const auto r = test::run_dam_break((dir.path() / "example").string(), 4.0, 0.3, 0.05, console,
                                       "", std::ref(w));
    EXPECT_GE(r.t_end, 0.3);
    expect_clean(w, kemodel);
  }
}

TEST(TurbulenceSweepValidation, BreakwaterWithEveryModel) {
  const std::string example = std::string(TESSOLA_SOURCE_DIR) + "/examples/breakwater";
  for (const char* kemodel : kModels) {
    SCOPED_TRACE(kemodel);
    test::WorkDir dir;
    TurbulenceWatch w;
    const auto r = test::run_wave_texts(
        read_text(example + "/mesh.nml"), read_text(example + "/waves.nml"),
        with_kemodel(read_text(example + "/case.nml"), kemodel), 3.0, 6.0, std::ref(w));
    EXPECT_TRUE(r.finished) << r.console.substr(r.console.size() > 2000 ? r.console.size() - 2000
                                                                        : 0);
    expect_clean(w, kemodel);
  }
}

}  // namespace
}  // namespace tessola
