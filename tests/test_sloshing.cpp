// A closed tank started from a sloped or curved surface given by partly filled cells: the
// start-up either empties those cells and says how much water it took, or keeps them when
// asked; and the first sloshing mode keeps its period and its height whatever the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "common/format.hpp"
#include "driver/run.hpp"
#include "support/dam_break.hpp"
#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"
#include "time/new_cycle.hpp"

namespace tessola {
namespace {

// A tank of ncx x ncy cells of size d whose water surface is eta(x): each cell holds the exact
// wet part of its column below the surface (the column average of eta for a smooth surface).
// mean_eta(x0, x1) is the average of eta over [x0, x1].
MeshData tank_mesh(int ncx, int ncy, double d,
                   const std::function<double(double, double)>& mean_eta) {
  MeshData md = test::uniform_mesh(ncx, ncy, d, d);
  for (int i = 2; i <= md.imax - 1; ++i) {
    const double level = mean_eta(md.x[i - 2], md.x[i - 1]);
    for (int j = 2; j <= md.jmax - 1; ++j)
      md.F[test::cell_index(md, i, j)] = std::clamp((level - md.y[j - 2]) / d, 0.0, 1.0);
  }
  return md;
}

std::string case_text(bool keep, double dtmax, double twfin) {
  std::ostringstream c;
  c.precision(17);
  c << "tank  closed, started from partly filled cells\n"
    << "&NUMERIC_PARAMETER\n DELT=0.001, TWFIN=" << twfin << ", DTMAX=" << dtmax << " /\n"
    << "&FLUID_PARAMETER\n RHOF=1000., XNU=1.0e-6 /\n"
    << "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='young', KEEP_PARTIAL_CELLS="
    << (keep ? "T" : "F") << " /\n";
  return c.str();
}

// Fluid volume held by the cells of the mesh file that are not completely full.
double partial_volume(const MeshData& md, double d) {
  double v = 0.0;
  for (int j = 2; j <= md.jmax - 1; ++j)
    for (int i = 2; i <= md.imax - 1; ++i) {
      const double F = md.F[test::cell_index(md, i, j)];
      if (F < 1.0) v += F * d * d;
    }
  return v;
}

// The start-up reports the water it removes from partly filled cells, on the console and in
// the run log; with KEEP_PARTIAL_CELLS the cells keep their water and nothing is reported.
TEST(PartialCells, StartUpEmptiesAndReportsOrKeepsThem) {
  const double d = 0.1;
  // A plane surface sloping from 0.37 m to 0.33 m across a tank 1 m long: three full rows
  // and 10 partly filled cells in the row between 0.3 and 0.4 m, holding 0.05 m2.
  const auto slope = [](double x0, double x1) { return 0.37 - 0.04 * 0.5 * (x0 + x1); };
  const MeshData md = tank_mesh(10, 8, d, slope);
  const double partial = partial_volume(md, d);
  ASSERT_GT(partial, 0.0);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    test::WorkDir dir;
    test::write_case_dir(dir.path(), md);
    dir.write("case.nml", case_text(keep, 0.5, 0.0));
    std::ostringstream console;
    auto model = std::make_unique<Model>();
    Model& m = *model;
    m.console = &console;
    start_up(m, "case.nml");
    const double volume = test::interior_volume(m);
    m.out.log.flush();
    const std::string log = dir.read("mesh_info.out");
    const std::string what =
        "TESSOLA: start-up emptied 10 partly filled cells holding a fluid "
        "volume of ";
    // The volume named in the line, read back from the text after `what`.
    auto reported = [&](const std::string& text) {
      const std::size_t at = text.find(what);
      return at == std::string::npos ? -1.0 : std::stod(text.substr(at + what.size()));
    };
    if (keep) {
      EXPECT_NEAR(volume, 0.3 + partial, 1e-12);
      EXPECT_EQ(console.str().find("start-up emptied"), std::string::npos);
      EXPECT_EQ(log.find("start-up emptied"), std::string::npos);
    } else {
      EXPECT_NEAR(volume, 0.3, 1e-12);
      EXPECT_NEAR(reported(console.str()), partial, 1e-12) << console.str();
      EXPECT_NE(console.str().find(" (KEEP_PARTIAL_CELLS = T keeps them)\n"), std::string::npos);
      EXPECT_EQ(console.str().find(" " + what), console.str().rfind(" " + what));  // once
      EXPECT_NEAR(reported(log), partial, 1e-12) << log;
    }
    terminate_run(m);
  }
}

// The first sloshing mode of a tank 1 m long with water 0.5 m deep, 2 cm cells, started
// from a 5 mm cosine surface. The water height at the left wall is sampled every cycle.
struct Sloshing {
  static constexpr double kL = 1.0, kDepth = 0.5, kAmp = 0.005, kCell = 0.02;
  std::vector<double> t, h;

  Sloshing(double dtmax, double twfin) {
    const auto cosine = [](double x0, double x1) {
      return kDepth +
             kAmp * kL / (M_PI * (x1 - x0)) * (std::sin(M_PI * x1 / kL) - std::sin(M_PI * x0 / kL));
    };
    test::WorkDir dir;
    test::write_case_dir(dir.path(), tank_mesh(50, 40, kCell, cosine));
    dir.write("case.nml", case_text(true, dtmax, twfin));
    std::ostringstream console;
    auto model = std::make_unique<Model>();
    Model& m = *model;
    m.console = &console;
    start_up(m, "case.nml");
    auto sample = [&] {
      double level = 0.0;
      for (int j = 2; j <= m.g.jm1; ++j) level += m.f.F(2, j) * m.g.dely[j];
      t.push_back(m.run.t);
      h.push_back(level);
    };
    sample();
    for (;;) {
      new_cycle(m);
      if (m.run.stop_run) break;
      if (!run_cycle(m)) break;
      sample();
    }
    terminate_run(m);
  }

  // Linear theory: T = 2 pi / sqrt(g k tanh(k h)) with k = pi / L.
  static double period_theory() {
    const double k = M_PI / kL;
    return 2.0 * M_PI / std::sqrt(9.81 * k * std::tanh(k * kDepth));
  }

  // Mean period between the downward crossings of the still level (interpolated in time).
  double period() const {
    std::vector<double> cross;
    for (std::size_t n = 1; n < t.size(); ++n)
      if (h[n - 1] > kDepth && h[n] <= kDepth)
        cross.push_back(t[n - 1] + (h[n - 1] - kDepth) / (h[n - 1] - h[n]) * (t[n] - t[n - 1]));
    if (cross.size() < 2) return 0.0;
    return (cross.back() - cross.front()) / static_cast<double>(cross.size() - 1);
  }

  // Half the range of the height within period p (0-based) of the theory.
  double half_range(int p) const {
    const double T = period_theory();
    double lo = 1e30, hi = -1e30;
    for (std::size_t n = 0; n < t.size(); ++n)
      if (t[n] >= p * T && t[n] < (p + 1) * T) lo = std::min(lo, h[n]), hi = std::max(hi, h[n]);
    return 0.5 * (hi - lo);
  }
};

// The loss of height per period must not depend on the number of cycles: the default step
// and a step of 1 ms (several times more cycles) both keep the wave within 1 % per period,
// and the period within 0.5 % of linear theory.
TEST(SloshingValidation, FirstModeKeepsItsPeriodAndHeightWhateverTheStep) {
  for (double dtmax : {0.5, 0.001}) {
    SCOPED_TRACE(dtmax);
    const int periods = 4;
    const Sloshing s(dtmax, (periods + 0.1) * Sloshing::period_theory());
    const double T = s.period();
    EXPECT_NEAR(T, Sloshing::period_theory(), 0.005 * Sloshing::period_theory());
    const double first = s.half_range(0), last = s.half_range(periods - 1);
    EXPECT_GT(first, 0.9 * Sloshing::kAmp);
    const double loss = 1.0 - std::pow(last / first, 1.0 / (periods - 1));
    EXPECT_LT(loss, 0.01) << "half-ranges " << first << " ... " << last;
  }
}

}  // namespace
}  // namespace tessola
