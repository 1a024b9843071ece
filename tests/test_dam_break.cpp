// The dam-break example, coarse, end to end: the column collapses, the front
// runs along the bottom towards the far wall, and the water volume is kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "support/dam_break.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

TEST(DamBreak, CoarseColumnCollapsesAndKeepsItsVolume) {
  test::WorkDir dir;
  std::ostringstream console;
  const auto r = test::run_dam_break(std::string(TESSOLA_SOURCE_DIR) + "/examples/dam-break", 4.0,
                                     0.3, 0.05, console);
  EXPECT_GE(r.t_end, 0.3);  // reached the final time: no collapse of the step
  EXPECT_LT(r.repeats, r.cycles / 10 + 1) << "repeated-cycle storm";
  EXPECT_NEAR(r.volume_end, r.volume0, 0.005 * r.volume0);
  ASSERT_GE(r.front.size(), 6u);
  EXPECT_EQ(r.front.front(), 0.05715);  // the column's foot at the start
  for (std::size_t k = 1; k < r.front.size(); ++k)
    EXPECT_GE(r.front[k], r.front[k - 1]) << "front receded at t = " << r.sample_t[k];
  EXPECT_GT(r.front.back(), 0.3);  // the surge reaches the far end within 0.3 s
  EXPECT_NE(console.str().find("terminated normally"), std::string::npos);
}

// The same dam break with the donor-acceptor surface: while the surge runs
// along the bottom its front stays within 10 % of the geometric one, and the
// tank keeps its water. The figures (front, water, the volume the clean-up
// snapped) are printed for the record.
TEST(DamBreakValidation, DonorAcceptorFrontFollowsTheGeometricSurface) {
  const std::string example = std::string(TESSOLA_SOURCE_DIR) + "/examples/dam-break";
  const double coarsen = 2.0, twfin = 0.2;
  test::DamBreakResult young, vof;
  {
    test::WorkDir dir;
    std::ostringstream console;
    young = test::run_dam_break(example, coarsen, twfin, 0.05, console, "young");
  }
  {
    test::WorkDir dir;
    std::ostringstream console;
    vof = test::run_dam_break(example, coarsen, twfin, 0.05, console, "vof");
    EXPECT_NE(console.str().find("terminated normally"), std::string::npos);
  }
  EXPECT_GE(vof.t_end, twfin);
  EXPECT_LT(vof.repeats, vof.cycles / 10 + 1) << "repeated-cycle storm";
  const double drift = (vof.volume_end - vof.volume0) / vof.volume0;
  std::printf("vof: %d cycles, %d repeated; water %.10g -> %.10g (%+.4f %%); vchgt %.4g\n",
              vof.cycles, vof.repeats, vof.volume0, vof.volume_end, 100 * drift, vof.vchgt);
  EXPECT_LT(std::abs(drift), 0.01);
  ASSERT_GE(young.front.size(), 5u);
  ASSERT_GE(vof.front.size(), 5u);
  for (std::size_t k = 1; k <= 4; ++k) {
    std::printf("front at t = %.3f: young %.4f m, vof %.4f m\n", vof.sample_t[k], young.front[k],
                vof.front[k]);
    EXPECT_NEAR(vof.sample_t[k], young.sample_t[k], 0.005);
    EXPECT_NEAR(vof.front[k], young.front[k], 0.1 * young.front[k]) << "t = " << vof.sample_t[k];
  }
}

}  // namespace
}  // namespace tessola
