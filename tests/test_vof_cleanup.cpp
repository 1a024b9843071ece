// The clean-up after the donor-acceptor step, one rule at a time on a 5 x 5
// interior: each fixture starts dry (F = 0, every flag 6, at rest) and sets
// the few cells the rule looks at.
#include <gtest/gtest.h>

#include <cmath>

#include "support/tiny_model.hpp"
#include "surface/donor_acceptor_step.hpp"

namespace tessola {
namespace {

constexpr double kDx = 0.1, kCell = kDx * kDx;
constexpr double kTwoPi = 6.283185307;

struct Fixture {
  Model m;
  Fixture() {
    test::make_tiny_model(m, 7, 7, kDx, kDx);
    m.f.nf.fill(kNfEmpty);
    m.derived.twopi = kTwoPi;
  }
  void cell(int i, int j, double F, int nf) {
    m.f.F(i, j) = F;
    m.f.nf(i, j) = nf;
  }
  double& F(int i, int j) { return m.f.F(i, j); }
  // Water of the interior, F*w*V.
  double water() const {
    const Geometry& g = m.g;
    double v = 0.0;
    for (int j = 2; j <= g.jm1; ++j)
      for (int i = 2; i <= g.im1; ++i) v += m.f.F(i, j) * g.pore_weight(g.ij(i, j)) * kCell;
    return v;
  }
};

// Rule 1: a lone droplet against an obstacle faster than three long-wave
// celerities of the depth goes with its velocity and turbulence; a slower
// one stays.
TEST(VofCleanup, FastDropletAgainstAnObstacleIsRemoved) {
  const double c3 = 3.0 * std::sqrt(double(9.8f) * 0.1);
  for (double speed : {1.01 * c3, 0.99 * c3}) {
    SCOPED_TRACE(speed);
    Fixture x;
    x.m.boundary.H0 = 0.1;
    x.cell(4, 4, 0.5, kNfIsolated);
    x.m.g.AC(3, 4) = 0.0;
    x.m.f.U(4, 4) = -speed, x.m.f.V(4, 4) = 0.3;
    x.m.f.k(4, 4) = x.m.f.Ep(4, 4) = x.m.f.NuT(4, 4) = 0.01;
    vof_cleanup(x.m);
    const bool removed = speed > c3;
    EXPECT_EQ(x.F(4, 4), removed ? 0.0 : 0.5);
    EXPECT_EQ(x.m.f.U(4, 4), removed ? 0.0 : -speed);
    EXPECT_EQ(x.m.f.V(4, 4), removed ? 0.0 : 0.3);
    EXPECT_EQ(x.m.f.k(4, 4), removed ? 0.0 : 0.01);
    EXPECT_EQ(x.m.f.NuT(4, 4), removed ? 0.0 : 0.01);
  }
}

// Rule 2: fluid dry on both sides and above falls into the cell below while
// that one stays under half full; a porous cell below (n = 0.5) takes it into
// its pores.
TEST(VofCleanup, FluidDryAboveAndBesideDropsIntoTheCellBelow) {
  struct Case {
    double below, n, want_below;
  };
  for (const Case& c : {Case{0.4, 1.0, 0.45}, Case{0.4, 0.5, 0.5}}) {
    SCOPED_TRACE(c.n);
    Fixture x;
    if (c.n != 1.0) {
      x.m.g.porous_model = 1;
      x.m.g.matid(4, 3) = 2;
      x.m.g.Porosity(4, 3) = c.n;
    }
    x.cell(4, 4, 0.05, kNfEmptyAbove);
    x.cell(4, 3, c.below, kNfFull);
    const double before = x.water();
    vof_cleanup(x.m);
    EXPECT_EQ(x.F(4, 4), 0.0);
    EXPECT_EQ(x.m.f.nf(4, 4), kNfEmpty);
    EXPECT_NEAR(x.F(4, 3), c.want_below, 1e-15);
    EXPECT_NEAR(x.water(), before, 1e-17);
  }
}

// Rule 3: a small surface remnant beside full fluid joins the cell on its
// fluid side when all of it fits; otherwise it stays as it is.
TEST(VofCleanup, SmallRemnantBesideFullFluidJoinsItsFluidSide) {
  struct Case {
    int nf, ti, tj;  // the remnant's flag and the cell on its fluid side
    double target, want_target, want_remnant;
  };
  const Case cases[] = {
      {kNfEmptyRight, 3, 4, 0.5, 0.55, 0.0},    // fluid on the left
      {kNfEmptyLeft, 5, 4, 0.5, 0.55, 0.0},     // fluid on the right
      {kNfEmptyAbove, 4, 3, 0.5, 0.55, 0.0},    // fluid below
      {kNfEmptyBelow, 4, 5, 0.5, 0.55, 0.0},    // fluid above
      {kNfIsolated, 3, 4, 0.5, 0.55, 0.0},      // isolated: as if its fluid lay to the left
      {kNfEmptyRight, 3, 4, 0.97, 0.97, 0.05},  // no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "nf " << c.nf << " target " << c.target);
    Fixture x;
    x.cell(4, 4, 0.05, c.nf);
    x.cell(c.ti, c.tj, c.target, kNfEmptyRight);
    // A full neighbour: below the remnant, or above it when the target is below.
    if (c.tj == 3)
      x.cell(4, 5, 1.0, kNfFull);
    else
      x.cell(4, 3, 1.0, kNfFull);
    const double before = x.water();
    vof_cleanup(x.m);
    EXPECT_NEAR(x.F(c.ti, c.tj), c.want_target, 1e-15);
    EXPECT_EQ(x.F(4, 4), c.want_remnant);
    EXPECT_NEAR(x.water(), before, 1e-17);
  }
}

// Rule 4: a small remnant away from full fluid follows the flow into the cell
// on its fluid side, or the fluid beyond it; else it is removed. Beside a
// closed cell it is removed only when dry above and below.
TEST(VofCleanup, SmallRemnantAwayFromFullFluidFollowsTheFlowOrGoes) {
  struct Case {
    const char* name;
    int nf;
    double u;       // U of the face on the fluid side (for kNfEmptyLeft: the cell's own right face)
    double beyond;  // F two cells away on the fluid side
    bool closed;    // the fluid-side neighbour is closed
    double wet_below;
    double want_remnant, want_next;
  };
  const Case cases[] = {
      {"flow towards the fluid side", kNfEmptyLeft, 0.1, 0.0, false, 0.0, 0.0, 0.35},
      {"fluid beyond", kNfEmptyLeft, -0.1, 0.2, false, 0.0, 0.0, 0.35},
      {"neither", kNfEmptyLeft, -0.1, 0.0, false, 0.0, 0.0, 0.3},
      {"left: flow towards it", kNfEmptyRight, -0.1, 0.0, false, 0.0, 0.0, 0.35},
      {"left: flow away", kNfEmptyRight, 0.1, 0.0, false, 0.0, 0.0, 0.3},
      {"closed side, dry above and below", kNfEmptyLeft, 0.0, 0.0, true, 0.0, 0.0, 0.0},
      {"closed side, wet below", kNfEmptyLeft, 0.0, 0.0, true, 0.6, 0.05, 0.0},
      {"isolated", kNfIsolated, 0.1, 0.0, false, 0.0, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture x;
    const int next = c.nf == kNfEmptyLeft ? 5 : 3, far = c.nf == kNfEmptyLeft ? 6 : 2;
    x.cell(4, 4, 0.05, c.nf);
    x.cell(next, 4, c.closed ? 0.0 : 0.3, kNfEmptyLeft);
    if (c.closed) x.m.g.AC(next, 4) = 0.0;
    x.F(far, 4) = c.beyond;
    x.cell(4, 3, c.wet_below, c.wet_below > 0 ? kNfEmptyBelow : kNfEmpty);
    if (c.nf == kNfEmptyLeft)
      x.m.f.U(4, 4) = c.u;
    else
      x.m.f.U(3, 4) = c.u;
    const double before = x.water();
    vof_cleanup(x.m);
    EXPECT_EQ(x.F(4, 4), c.want_remnant);
    EXPECT_NEAR(x.F(next, 4), c.want_next, 1e-15);
    if (c.want_remnant == 0.0) {
      EXPECT_EQ(x.m.f.nf(4, 4), kNfEmpty);
    }
    // Moved water is kept; removed water is not.
    if (c.want_next > 0.3) {
      EXPECT_NEAR(x.water(), before, 1e-17);
    }
  }
  // Beside the ring nothing is read beyond it: the cell two columns away
  // lies outside the mesh and counts as dry.
  Fixture x;
  x.cell(6, 4, 0.05, kNfEmptyLeft);
  x.cell(7, 4, 0.3, kNfEmptyLeft);
  x.m.f.U(6, 4) = -0.1;
  x.F(1, 5) = 1.0;  // the next cell in memory after (7, 4)
  vof_cleanup(x.m);
  EXPECT_EQ(x.F(6, 4), 0.0);
  EXPECT_EQ(x.F(7, 4), 0.3);
}

// Rule 5: part-full fluid resting on an obstacle merges with the cell above
// (taking all of it, or filling up from it).
TEST(VofCleanup, FluidRestingOnAnObstacleMergesWithTheCellAbove) {
  struct Case {
    double F, above, want, want_above;
  };
  for (const Case& c : {Case{0.5, 0.3, 0.8, 0.0}, Case{0.5, 0.7, 1.0, 0.2}}) {
    SCOPED_TRACE(c.above);
    Fixture x;
    x.m.g.AC(4, 2) = 0.0;
    x.cell(4, 3, c.F, kNfFull);
    x.cell(4, 4, c.above, kNfEmptyAbove);
    for (int i : {3, 5}) x.cell(i, 3, 1.0, kNfFull), x.cell(i, 4, 1.0, kNfFull);
    const double before = x.water();
    vof_cleanup(x.m);
    EXPECT_NEAR(x.F(4, 3), c.want, 1e-15);
    EXPECT_NEAR(x.F(4, 4), c.want_above, 1e-15);
    EXPECT_NEAR(x.water(), before, 1e-16);
  }
}

// Rule 5: a full-flagged cell slightly short of full is filled from the first
// surface cell above it in its column.
TEST(VofCleanup, NearlyFullCellIsFilledFromTheSurfaceAbove) {
  Fixture x;
  for (int i = 2; i <= 6; ++i) {
    x.cell(i, 2, 1.0, kNfFull);
    x.cell(i, 3, 1.0, kNfFull);
    x.cell(i, 4, 0.5, kNfEmptyAbove);
  }
  x.F(4, 2) = 0.995;
  const double before = x.water();
  vof_cleanup(x.m);
  EXPECT_EQ(x.F(4, 2), 1.0);
  EXPECT_EQ(x.F(4, 3), 1.0);
  EXPECT_NEAR(x.F(4, 4), 0.495, 1e-15);
  EXPECT_NEAR(x.water(), before, 1e-16);
  EXPECT_EQ(x.m.run.vchgt, 0.0);
}

// Rule 6: fractions within emf1 of 0 or 1 are set to it and counted in vchgt
// (times 2 pi); beyond round-off the difference goes to the downstream cells.
TEST(VofCleanup, SnappingCountsTheVolumeAndSpreadsItDownstream) {
  struct Case {
    const char* name;
    double F;
    int nf;
    double U, V;
    double want, want_right, want_above, want_below;
  };
  const Case cases[] = {
      // The deficit of a hair short of full is made up, not taken from anywhere.
      {"nearly full surface cell", 0.9999995, kNfEmptyAbove, 0.0, 0.0, 1.0, 0.5, 0.5, 0.5},
      // An excess flows on with the velocity: all of it to the right.
      {"overfull, flow to the right", 1.00002, kNfFull, 0.2, 0.0, 1.0, 0.50002, 0.5, 0.5},
      // Half each way when the flow crosses both axes alike.
      {"overfull, flow up and right", 1.00002, kNfFull, 0.2, 0.2, 1.0, 0.50001, 0.50001, 0.5},
      // A negative fraction is filled from downstream; with U < 0 and V = 0
      // nothing moves sideways, and the y share is zero.
      {"negative, flow to the left", -3.0e-6, kNfFull, -0.2, 0.0, 0.0, 0.5, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture x;
    for (int j = 2; j <= 6; ++j)
      for (int i = 2; i <= 6; ++i) x.cell(i, j, 0.5, kNfFull);
    x.cell(4, 4, c.F, c.nf);
    x.m.f.U(4, 4) = c.U, x.m.f.V(4, 4) = c.V;
    vof_cleanup(x.m);
    EXPECT_EQ(x.F(4, 4), c.want);
    EXPECT_NEAR(x.F(5, 4), c.want_right, 1e-15);
    EXPECT_NEAR(x.F(4, 5), c.want_above, 1e-15);
    EXPECT_NEAR(x.F(4, 3), c.want_below, 1e-15);
    EXPECT_EQ(x.F(3, 4), 0.5);
    EXPECT_NEAR(x.m.run.vchgt, (c.want - c.F) * kCell * kTwoPi, 1e-20);
  }
}

}  // namespace
}  // namespace tessola
