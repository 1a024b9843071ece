// The dam-break example, coarse, end to end: the column collapses, the front
// runs along the bottom towards the far wall, and the water volume is kept.
#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
}  // namespace tessola
