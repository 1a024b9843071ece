// A run resumed from its restart dump continues exactly as the run that wrote
// the dump: every field the cycle reads is in the dump or rebuilt from it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/run.hpp"
#include "mesh/meshgen.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

// The domain of 0.4 by 0.2 at a spacing of 0.01 gives 40 by 20 cells, and the water column fills 6
// by 12 of them at the left end of the floor.
const char* kMesh = R"(dam break, coarse
&DOMAIN
  XMIN = 0.0, XMAX = 0.4, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.01, DY = 0.01
/
&WATER_POLYGON
  X = 0.0, 0.06, 0.06, 0.0
  Y = 0.0, 0.0, 0.12, 0.12
/
)";

// The two variants differ only in ACTIVATERESTARTREAD, so a difference in the results can't come
// from the input. The raw string stops inside the RESTART group, hence each branch adds the
// closing slash itself.
std::string case_text(bool read_dump) {
  return std::string(R"(restart test
&NUMERIC_PARAMETER
  DELT = 1.0e-3, TWFIN = 0.1, DTMAX = 2.0e-3
/
&FLUID_PARAMETER
  XNU = 1.0e-6, RHOF = 1000.0
/
&FREESURFACE_TRACKING
  FREESURFACE_METHOD = 'young'
/
&RESTART
  RESTARTON = T, TINIT_RESTART = 0.05, TEND_RESTART = 0.1, FREQ_RESTART = 1.0
)") + (read_dump ? "  ACTIVATERESTARTREAD = T\n/\n" : "/\n");
}

// The model holds a pointer to console, so a CaseRun must stay in place once go has been called.
struct CaseRun {
  std::unique_ptr<Model> m = std::make_unique<Model>();
  std::ostringstream console;
  void go(const std::string& case_file) {
    m->console = &console;
    start_up(*m, case_file);
    run_loop(*m);
  }
};

// Cells count from 1. Comparing bytes rather than values tells -0.0 from 0.0 and accepts identical
// NaNs; counting first gives one failure per field instead of one per cell.
void expect_same(const RField& a, const RField& b, const char* name) {
  ASSERT_EQ(a.size(), b.size());
  int differ = 0;
  for (int ij = 1; ij <= a.size(); ++ij)
    if (std::memcmp(&a[ij], &b[ij], sizeof(double)) != 0) ++differ;
  EXPECT_EQ(differ, 0) << name << " differs in " << differ << " cells";
}

TEST(RestartRun, ResumedRunEndsBitForBitLikeTheUninterruptedOne) {
  test::WorkDir dir;
  dir.write("mesh.nml", kMesh);
  std::ostringstream out, err;
  ASSERT_EQ(meshgen::run_meshgen({"mesh.nml"}, out, err), 0) << err.str();
  dir.write("full.nml", case_text(false));
  dir.write("resume.nml", case_text(true));

  CaseRun full;
  full.go("full.nml");
  ASSERT_TRUE(std::filesystem::exists("Restart/restart.out"));
  ASSERT_GT(full.m->run.ncyc, 20);

  // This must follow the full run, whose dump it reads.
  CaseRun resumed;
  resumed.go("resume.nml");
  // The resumed run computed only the cycles after the dump.
  auto cycles_run = [](const std::string& text) {
    int n = 0;
    for (auto p = text.find("Solver Iterations"); p != std::string::npos;
         p = text.find("Solver Iterations", p + 1))
      ++n;
    return n;
  };
  // Cycles are counted from the console because run.ncyc is restored from the dump and ends equal
  // in both runs.
  const int full_cycles = cycles_run(full.console.str());
  const int resumed_cycles = cycles_run(resumed.console.str());
  EXPECT_GT(resumed_cycles, 5);
  // A resumed run that ignored the dump would start from zero and match trivially; this bound
  // catches that.
  EXPECT_LT(resumed_cycles, full_cycles - 5);
  EXPECT_EQ(resumed.m->run.t, full.m->run.t);
  EXPECT_EQ(resumed.m->run.ncyc, full.m->run.ncyc);
  expect_same(resumed.m->f.U, full.m->f.U, "U");
  expect_same(resumed.m->f.V, full.m->f.V, "V");
  expect_same(resumed.m->f.p, full.m->f.p, "p");
  expect_same(resumed.m->f.F, full.m->f.F, "F");
  // The Reynolds stresses of the cycle before the dump carry on too.
  expect_same(resumed.m->f.k, full.m->f.k, "k");
  expect_same(resumed.m->f.Ep, full.m->f.Ep, "Ep");
  expect_same(resumed.m->f.NuT, full.m->f.NuT, "NuT");
  expect_same(resumed.m->f.uu, full.m->f.uu, "uu");
  expect_same(resumed.m->f.uv, full.m->f.uv, "uv");
}

}  // namespace
}  // namespace tessola
