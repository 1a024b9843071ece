// Wall friction velocity from the log law: both wall types, the sign, the viscous sublayer
// and the capped Newton iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "turbulence/wall_law.hpp"

namespace tessola {
namespace {

constexpr double kE = 9.0, kKappa = 0.41;

TEST(friction_velocity, TinyVelocityGivesZeroOnBothWallTypes) {
  std::ostringstream out;
  EXPECT_EQ(friction_velocity(false, kE, 5e-7, 0.05, 1e-6, kKappa, 0.0, out), 0.0);
  EXPECT_EQ(friction_velocity(true, kE, 5e-7, 0.05, 1e-6, kKappa, 0.01, out), 0.0);
  EXPECT_EQ(friction_velocity(false, kE, -1e-6, 0.05, 1e-6, kKappa, 0.0, out), 0.0);
  EXPECT_EQ(out.str(), "");
}

TEST(friction_velocity, RoughWallFollowsTheLogLawOfTheRoughness) {
  std::ostringstream out;
  // 30*y/ks = e: u* = kappa*ut exactly up to rounding of the logarithm.
  const double ks = 30.0 * 0.05 / std::exp(1.0);
  EXPECT_NEAR(friction_velocity(true, kE, 0.8, 0.05, 1e-6, kKappa, ks, out), kKappa * 0.8, 1e-15);
  EXPECT_EQ(friction_velocity(true, kE, 0.8, 0.05, 1e-6, kKappa, 0.01, out),
            kKappa * 0.8 / std::log(150.0));
  // A roughness taller than 30 y: the logarithm is negative and u* turns against ut.
  EXPECT_LT(friction_velocity(true, kE, 0.8, 0.05, 1e-6, kKappa, 2.0, out), 0.0);
  EXPECT_EQ(out.str(), "");
}

TEST(friction_velocity, SmoothWallSolvesTheLogLaw) {
  std::ostringstream out;
  const double ut = 0.5, y = 0.01, nu = 1e-6;
  const double us = friction_velocity(false, kE, ut, y, nu, kKappa, 0.0, out);
  // ut/u* = ln(E*y*u*/nu)/kappa, to the 0.1 % the iteration aims at.
  const double x = us / ut;
  EXPECT_NEAR(x * std::log(kE * ut * y / nu * x), kKappa, 1e-3 * kKappa);
  EXPECT_GT(us, std::sqrt(nu * ut / y));  // well outside the sublayer
  // Same magnitude, opposite sign for the opposite velocity.
  EXPECT_EQ(friction_velocity(false, kE, -ut, y, nu, kKappa, 0.0, out), -us);
  EXPECT_EQ(out.str(), "");
}

TEST(friction_velocity, SublayerAtAndBelowReynoldsOne) {
  std::ostringstream out;
  // E = 1 makes the sublayer value (|ut|) differ from the log-law one (about 1.35 |ut|),
  // so the branch taken is visible. R = E*|ut|*y/nu = 1*0.5*2/1 = 1 exactly.
  EXPECT_EQ(friction_velocity(false, 1.0, 0.5, 2.0, 1.0, kKappa, 0.0, out), std::sqrt(0.25));
  EXPECT_EQ(friction_velocity(false, 1.0, -0.5, 2.0, 1.0, kKappa, 0.0, out), -0.5);
  // Just above R = 1 the log law takes over.
  EXPECT_GT(friction_velocity(false, 1.0, 0.5, 2.2, 1.0, kKappa, 0.0, out), 0.6);
  EXPECT_EQ(out.str(), "");
}

TEST(friction_velocity, NewtonIterationIsCappedWithAWarning) {
  // A negative constant leaves the log law without a root: Newton wanders until the cap.
  std::ostringstream out;
  const double ut = 1.2 / kE, y = 1.0, nu = 1.0;  // R = 1.2
  const double us = friction_velocity(false, kE, ut, y, nu, -0.307, 0.0, out);
  EXPECT_EQ(out.str(), "WARNING: too many iter");
  EXPECT_TRUE(std::isfinite(us));
  EXPECT_GE(us, std::sqrt(nu * ut / y));  // the sublayer value stays the floor

  // Here the tenth step leaves x negative: the iteration stops there, still with the
  // warning, and the sublayer value is what remains.
  std::ostringstream out10;
  const double ut10 = 2.0 / kE;  // R = 2
  EXPECT_EQ(friction_velocity(false, kE, ut10, y, nu, -0.2, 0.0, out10), std::sqrt(nu * ut10 / y));
  EXPECT_EQ(out10.str(), "WARNING: too many iter");
}

}  // namespace
}  // namespace tessola
