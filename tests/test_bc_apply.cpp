/*
 * Builds small uniform models in memory, gives each of the four sides a type, runs
 * apply_boundary_conditions and compares the ring cells and wall faces with interior values or
 * with numbers worked out by hand. The fixture tests start from fields that differ in each cell
 * and look at a single call; the later tests build their own model and also check the levels that
 * m.boundary keeps from one call to the next. Parameters have to be in place before the call, and
 * the ones start_run_values takes in before that. Expected values repeat the arithmetic term by
 * term, since most comparisons are exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "boundary/boundary_conditions.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

using test::Gravity;
using test::kGravities;
using test::make_tiny_model;

// A distinct value in every cell, so a copy from the wrong cell shows.
void fill_distinct(RField& q, double scale) {
  // The ij % 3 term makes the steps uneven: the first values are 1.25, 2.5, 3 and 4.25 times
  // scale. They keep rising, so no two cells agree, and a difference between neighbours also
  // varies from place to place. Cells count from 1.
  for (int ij = 1; ij <= q.size(); ++ij) q[ij] = scale * (ij + 0.25 * (ij % 3));
}

// Sets the four side types first and derives the start-up values from them afterwards. A test that
// changes further start-up parameters later, such as H0, has to call start_run_values again.
void set_sides(Model& m, int kl, int kr, int kb, int kt) {
  m.p.KL = kl, m.p.KR = kr, m.p.KB = kb, m.p.KT = kt;
  start_run_values(m);
}

// A 6 x 5 model, so the interior is columns 2..5 and rows 2..4. U, V and p get different scales,
// and V the opposite sign, so a value taken from the wrong field shows as well as one from the
// wrong cell.
class BcApply : public ::testing::Test {
 protected:
  // Also called by hand inside loops, because each apply_boundary_conditions overwrites ring cells
  // that the next case expects untouched.
  void SetUp() override {
    make_tiny_model(m, 6, 5);
    fill_distinct(m.f.U, 0.01);
    fill_distinct(m.f.V, -0.02);
    fill_distinct(m.f.p, 3.0);
  }
  Model m;
};

// The left boundary cell of an interior row under each side type.
TEST_F(BcApply, LeftSideTypes) {
  const int j = 3;
  m.g.delx[1] = 0.05;  // a narrower ring column scales the no-slip mirror
  // Read once, before any call. SetUp restores the same numbers for each case, so they remain
  // valid expectations throughout the loop.
  const double U2 = m.f.U(2, j), V2 = m.f.V(2, j), p2 = m.f.p(2, j);
  const double Uold = m.f.U(1, j), Vold = m.f.V(1, j);
  struct Case {
    int kl;
    double U, V, p;
  };
  // The no-slip value puts zero velocity on the wall by a straight line between cell centres: the
  // ring centre is 0.025 outside, the interior one 0.05 inside, so V(1, j) is -V2 * 0.05 / 0.1,
  // half of V2 reversed. A pressure side keeps the velocities and zeroes p, and the number 9 gives
  // the same result.
  for (Case c : {Case{kSideFreeSlip, 0.0, V2, p2}, Case{kSideNoSlip, 0.0, -V2 * 0.05 / 0.1, p2},
                 Case{kSideOutflow, U2, V2, p2}, Case{kSidePressure, Uold, Vold, 0.0},
                 Case{kSideSpecial, 1.0, 0.0, p2}, Case{9, Uold, Vold, 0.0}}) {
    SCOPED_TRACE(c.kl);
    SetUp();
    m.g.delx[1] = 0.05;
    set_sides(m, c.kl, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip);
    apply_boundary_conditions(m, kBcPlain);
    EXPECT_EQ(m.f.U(1, j), c.U);
    EXPECT_EQ(m.f.V(1, j), c.V);
    EXPECT_EQ(m.f.p(1, j), c.p);
    if (c.kl == kSideSpecial) {
      // These are 0.05 and 0.045 rounded to single precision and widened again. The comparison is
      // exact, so the plain double literals would fail.
      EXPECT_EQ(m.f.k(1, j), 0.05000000074505806);
      EXPECT_EQ(m.f.Ep(1, j), 0.04500000178813934);
    }
  }
}

// U(i, j) sits on the right face of its cell and V(i, j) on the top face. The normal velocity of
// the right and top walls is therefore stored in column im1 and row jm1, while the mirrored
// tangential velocity goes in imax and jmax. With equal cell sizes the mirror factor is 1.
TEST_F(BcApply, NoSlipWallsMirrorTheTangentialVelocity) {
  set_sides(m, kSideNoSlip, kSideNoSlip, kSideNoSlip, kSideNoSlip);
  apply_boundary_conditions(m, kBcPlain);
  const Geometry& g = m.g;
  for (int j = 2; j <= g.jm1; ++j) {
    EXPECT_DOUBLE_EQ(m.f.V(1, j), -m.f.V(2, j));
    EXPECT_DOUBLE_EQ(m.f.V(g.imax, j), -m.f.V(g.im1, j));
    EXPECT_EQ(m.f.U(1, j), 0.0);
    EXPECT_EQ(m.f.U(g.im1, j), 0.0);
  }
  for (int i = 2; i <= g.im1; ++i) {
    EXPECT_DOUBLE_EQ(m.f.U(i, 1), -m.f.U(i, 2));
    EXPECT_DOUBLE_EQ(m.f.U(i, g.jmax), -m.f.U(i, g.jm1));
    EXPECT_EQ(m.f.V(i, 1), 0.0);
    EXPECT_EQ(m.f.V(i, g.jm1), 0.0);
  }
}

TEST_F(BcApply, OutflowSidesCopyTheInteriorInAPlaneRun) {
  set_sides(m, kSideOutflow, kSideFreeSlip, kSideOutflow, kSideOutflow);
  const RField U0 = m.f.U, V0 = m.f.V;
  apply_boundary_conditions(m, kBcPlain);
  const Geometry& g = m.g;
  // Stops at jm2 because the top side writes V on row jm1 itself. The loop over i stops at im2 for
  // the like reason: column im1 holds the faces of the right wall.
  for (int j = 2; j <= g.jm2; ++j) {
    EXPECT_EQ(m.f.U(1, j), U0(2, j));
    EXPECT_EQ(m.f.V(1, j), V0(2, j));
  }
  for (int i = 2; i <= g.im2; ++i) {
    EXPECT_EQ(m.f.V(i, 1), V0(i, 2));
    EXPECT_EQ(m.f.U(i, 1), U0(i, 2));
    EXPECT_EQ(m.f.V(i, g.jm1), V0(i, g.jm2));
    EXPECT_EQ(m.f.U(i, g.jmax), U0(i, g.jm1));
  }
}

// Between the pressure solution and the next free-surface step the open and
// periodic sides keep the velocities they had.
TEST_F(BcApply, OutflowAndPeriodicWaitForTheNextFreeSurfaceStep) {
  for (bool after_vof : {false, true}) {
    SCOPED_TRACE(after_vof);
    SetUp();
    set_sides(m, kSideOutflow, kSideFreeSlip, kSidePeriodic, kSideOutflow);
    // With the iteration count at 3, the two passes differ only in after_vof, so that flag decides
    // between keeping the old ring values and copying new ones.
    m.run.iter = 3;
    const RField U0 = m.f.U, V0 = m.f.V;
    apply_boundary_conditions(m, BcMode{.after_vof = after_vof});
    const Geometry& g = m.g;
    const int j = 3, i = 3;
    if (!after_vof) {
      EXPECT_EQ(m.f.U(1, j), U0(1, j));
      EXPECT_EQ(m.f.V(1, j), V0(1, j));
      EXPECT_EQ(m.f.U(i, 1), U0(i, 1));
      EXPECT_EQ(m.f.V(i, 1), V0(i, 1));
      EXPECT_EQ(m.f.U(i, g.jmax), U0(i, g.jmax));
      EXPECT_EQ(m.f.V(i, g.jm1), V0(i, g.jm1));
    } else {
      EXPECT_EQ(m.f.U(1, j), U0(2, j));
      EXPECT_EQ(m.f.V(1, j), V0(2, j));
      EXPECT_EQ(m.f.U(i, 1), U0(i, g.jm2));
      EXPECT_EQ(m.f.V(i, 1), V0(i, g.jm2));
      EXPECT_EQ(m.f.U(i, g.jmax), U0(i, g.jm1));
      EXPECT_EQ(m.f.V(i, g.jm1), V0(i, g.jm2));
    }
  }
}

TEST_F(BcApply, PeriodicSidesCopyTheOppositeColumns) {
  fill_distinct(m.f.F, 0.001);
  // Pressure sides above and below leave the velocities alone. A wall there would zero V on row
  // jm1, which the loop below compares as well.
  set_sides(m, kSidePeriodic, kSidePeriodic, kSidePressure, kSidePressure);
  const RField F0 = m.f.F, U0 = m.f.U, V0 = m.f.V, p0 = m.f.p;
  apply_boundary_conditions(m, kBcPlain);
  const Geometry& g = m.g;
  for (int j = 2; j <= g.jm1; ++j) {
    SCOPED_TRACE(j);
    for (auto [q, q0] : {std::pair{&m.f.F, &F0}, {&m.f.U, &U0}, {&m.f.V, &V0}, {&m.f.p, &p0}}) {
      // With imax = 6, column 1 takes column 4, column 5 takes column 2 and column 6 takes column
      // 3. Only columns 2..4 are independent, so the period is three cells and im1 is already a
      // repeat.
      EXPECT_EQ((*q)(1, j), (*q0)(g.im2, j));
      EXPECT_EQ((*q)(g.im1, j), (*q0)(2, j));
      EXPECT_EQ((*q)(g.imax, j), (*q0)(3, j));
    }
  }
}

TEST_F(BcApply, PeriodicTopAndBottomCopyTheOppositeRows) {
  fill_distinct(m.f.F, 0.001);
  set_sides(m, kSidePressure, kSidePressure, kSidePeriodic, kSidePeriodic);
  const RField F0 = m.f.F, U0 = m.f.U, V0 = m.f.V, p0 = m.f.p;
  apply_boundary_conditions(m, kBcPlain);
  const Geometry& g = m.g;
  for (int i = 2; i <= g.im1; ++i) {
    SCOPED_TRACE(i);
    // The same overlap in y: with jmax = 5, row 4 repeats row 2, row 5 repeats row 3 and row 1
    // takes row 3, a period of two rows.
    EXPECT_EQ(m.f.F(i, g.jm1), F0(i, 2));
    EXPECT_EQ(m.f.F(i, g.jmax), F0(i, 3));
    EXPECT_EQ(m.f.U(i, g.jm1), U0(i, 2));
    EXPECT_EQ(m.f.V(i, g.jm1), V0(i, 2));
    EXPECT_EQ(m.f.p(i, g.jm1), p0(i, 2));
    EXPECT_EQ(m.f.U(i, g.jmax), U0(i, 3));
    EXPECT_EQ(m.f.F(i, 1), F0(i, g.jm2));
    EXPECT_EQ(m.f.U(i, 1), U0(i, g.jm2));
    EXPECT_EQ(m.f.V(i, 1), V0(i, g.jm2));
  }
}

// A surface cell whose fluid lies away from the side leaves the boundary cell
// dry, whatever the side type; otherwise the boundary cell copies it.
TEST_F(BcApply, BoundaryCellBesideASurfaceCellFacingAway) {
  fill_distinct(m.f.F, 0.001);
  const Geometry& g = m.g;
  struct Case {
    int side;  // 0 left, 1 right, 2 bottom, 3 top
    int in_i, in_j, bc_i, bc_j, away, toward;
  };
  // For the left side, cell (2, 3) marked kNfEmptyLeft has its empty neighbour at the boundary, so
  // the ring cell must be dry. Marked kNfEmptyRight its fluid touches the boundary and is copied
  // with its flag.
  for (Case c : {Case{0, 2, 3, 1, 3, kNfEmptyLeft, kNfEmptyRight},
                 Case{1, g.im1, 3, g.imax, 3, kNfEmptyRight, kNfEmptyLeft},
                 Case{2, 3, 2, 3, 1, kNfEmptyBelow, kNfEmptyAbove},
                 Case{3, 3, g.jm1, 3, g.jmax, kNfEmptyAbove, kNfEmptyBelow}}) {
    for (bool away : {true, false}) {
      SCOPED_TRACE(c.side * 10 + away);
      // Refilled for each pass, since the previous call left its own flag in the ring cell.
      m.f.nf.fill(kNfFull);
      m.f.nf(c.in_i, c.in_j) = away ? c.away : c.toward;
      set_sides(m, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip);
      // A nonzero pressure tells a copied ring cell from a dry one, which gets 0.
      m.f.p(c.in_i, c.in_j) = 7.0;
      apply_boundary_conditions(m, kBcPlain);
      if (away) {
        EXPECT_EQ(m.f.F(c.bc_i, c.bc_j), 0.0);
        EXPECT_EQ(m.f.p(c.bc_i, c.bc_j), 0.0);
        EXPECT_EQ(m.f.nf(c.bc_i, c.bc_j), kNfEmpty);
      } else {
        EXPECT_EQ(m.f.F(c.bc_i, c.bc_j), m.f.F(c.in_i, c.in_j));
        EXPECT_EQ(m.f.p(c.bc_i, c.bc_j), 7.0);
        EXPECT_EQ(m.f.nf(c.bc_i, c.bc_j), c.toward);
      }
    }
  }
}

TEST(BcApplyBottom, PrescribedVerticalVelocityChangesSignAtXEqual16_5) {
  Model m;
  make_tiny_model(m, 7, 4, 5.5, 0.1);  // x(4) = 16.5 exactly
  set_sides(m, kSideFreeSlip, kSideFreeSlip, kSideInflow, kSideFreeSlip);
  m.p.VINF[1] = 0.2;
  fill_distinct(m.f.U, 0.01);
  apply_boundary_conditions(m, kBcPlain);
  // x(i) is 5.5 (i - 1), and 16.5 has an exact binary form, so column 4 lies right on the limit
  // and still belongs to the downward part. Column 5, at 22, is the first with upward flow. Both
  // ring columns are included.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(m.f.V(i, 1), -0.2) << i;
  for (int i = 5; i <= 7; ++i) EXPECT_EQ(m.f.V(i, 1), 0.2) << i;
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(m.f.U(i, 1), m.f.U(i, 2));
}

TEST(LevelFraction, FillsTheRowUpToTheLevel) {
  Model m;
  make_tiny_model(m, 4, 6, 0.1, 0.5);  // y(j) = 0.5 (j-1): row 3 spans 0.5 .. 1.0
  struct Case {
    double level, F;
  };
  // Levels outside the row are clamped to 0 or 1, and a level on a row face gives exactly 0 or 1.
  // For 0.6 the quotient is spelled out because its rounded value is not exactly the literal 0.2.
  for (Case c : {Case{0.2, 0.0}, Case{0.5, 0.0}, Case{0.6, (0.6 - 0.5) / 0.5}, Case{1.0, 1.0},
                 Case{3.0, 1.0}}) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(level_fraction(m.g, 3, c.level), c.F);
  }
  // Row 1 lies one row height below y(1).
  EXPECT_EQ(level_fraction(m.g, 1, -0.25), 0.5);
}

// Water in columns 2..im1: rows 2 full, row 3 half full.
void still_water(Model& m) {
  // The ring columns are filled too. With rows 0.1 high the depth is 0.15 in each column.
  for (int i = 1; i <= m.g.imax; ++i) {
    m.f.F(i, 2) = 1.0;
    m.f.F(i, 3) = 0.5;
  }
}

TEST(BcApplyGeneration, GeneratingColumnIsFilledToTheStillWaterLevel) {
  Model m;
  make_tiny_model(m, 6, 6);
  still_water(m);
  set_sides(m, kSideInflow, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip);
  m.p.KEMODEL = "k-epsilon";
  parse_options(m.p);
  m.derived.uturb = 0.02;
  m.p.XNU = 1.0e-6;
  m.p.TICF = 0.5;
  // Repeated because the turbulence options and values were set after set_sides.
  start_run_values(m);
  fill_distinct(m.f.U, 0.01);
  fill_distinct(m.f.V, 0.01);
  fill_distinct(m.f.p, 1.0);
  // A velocity in a row above the water, so the zero expected there below must come from the call.
  m.f.U(1, 4) = 0.3;
  m.f.F(2, 5) = 0.0;
  apply_boundary_conditions(m, kBcPlain);
  // The depth is summed row by row, fraction times height, to 0.15. Row 3 spans 0.1 to 0.2 and so
  // ends half full.
  const double hl = 1.0 * 0.1 + 0.5 * 0.1;
  EXPECT_EQ(m.boundary.hl, hl);
  EXPECT_EQ(m.boundary.hgen0, hl);
  EXPECT_EQ(m.boundary.hl0, hl);
  EXPECT_EQ(m.boundary.H0, hl);  // the measured depth replaces the nominal one
  EXPECT_EQ(m.p.H0, 0.0);        // the case key keeps its value
  EXPECT_EQ(m.f.F(1, 2), 1.0);
  EXPECT_EQ(m.f.F(1, 3), (hl - 0.1) / 0.1);
  for (int j = 4; j <= 5; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(m.f.F(1, j), 0.0);
    EXPECT_EQ(m.f.V(1, j), 0.0);
    EXPECT_EQ(m.f.p(1, j), 0.0);
    EXPECT_EQ(m.f.U(1, j), 0.0);
  }
  EXPECT_NE(m.f.V(1, 3), 0.0);  // a partly filled row keeps its flow
  // The dry rows get the start-up turbulence: k = 2e-4, nut = 1.25e-6 and Ep about 0.00288. The
  // factor in Ep is 0.09 in single precision, widened.
  const double k = 0.02 * 0.02 / 2.0;
  const double nut = 5.0 * 1.0e-6 * (0.5 * 0.5);
  EXPECT_EQ(m.f.k(1, 4), k);
  EXPECT_EQ(m.f.NuT(1, 4), nut);
  EXPECT_EQ(m.f.Ep(1, 4), 0.09000000357627869 * (k * k) / nut);
}

TEST(BcApplyGeneration, ConstantMassInflowAndOutflow) {
  Model m;
  make_tiny_model(m, 6, 6);
  still_water(m);
  set_sides(m, kSideInflow, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip);
  m.p.WAVE_TYPE = "constant-mass";
  parse_options(m.p);
  m.derived.qconst = 0.03;
  fill_distinct(m.f.V, 0.01);
  apply_boundary_conditions(m, kBcPlain);
  const double h = 1.0 * 0.1 + 0.5 * 0.1;
  for (int j = 2; j <= 3; ++j) {
    // The flow 0.03 spread evenly over the depth 0.15 gives 0.2. The same velocity leaves through
    // face im1 although that side is set as a wall, so inflow and outflow balance.
    EXPECT_EQ(m.f.U(1, j), 0.03 / h);
    EXPECT_EQ(m.f.U(m.g.im1, j), 0.03 / h);
    EXPECT_EQ(m.f.V(m.g.im1, j), m.f.V(m.g.im2, j));
  }
}

// The absorbing right side compares the last column with its height at t = 0
// also in a flume that generates nothing, and lets the rise out at the
// long-wave velocity of the case's gravity.
TEST(BcApplyAbsorbing, RightOutflowFollowsTheRiseAboveStillWater) {
  for (const Gravity c : kGravities) {
    SCOPED_TRACE(c.GY);
    Model m;
    make_tiny_model(m, 6, 6);
    still_water(m);
    m.p.GY = c.GY;
    set_sides(m, kSideFreeSlip, kSideOutflow, kSideFreeSlip, kSideFreeSlip);
    // This first call, at time zero, records the reference height; the second must keep it
    // although the column has risen.
    apply_boundary_conditions(m, kBcPlain);
    const double h0 = 1.0 * 0.1 + 0.5 * 0.1;
    EXPECT_EQ(m.boundary.hr0, h0);
    EXPECT_EQ(m.boundary.vr0, h0);
    for (int j = 2; j <= 5; ++j) EXPECT_EQ(m.f.U(m.g.im1, j), 0.0);

    m.run.t = 0.1;
    m.f.F(m.g.im1, 3) = 0.9;
    apply_boundary_conditions(m, kBcPlain);
    const double hr = 1.0 * 0.1 + 0.9 * 0.1;
    EXPECT_EQ(m.boundary.hr0, h0);
    EXPECT_EQ(m.boundary.vr0, h0);
    // The rise is 0.19 - 0.15 = 0.04. With g = 9.81 the outflow is 0.04 / 0.15 * sqrt(9.81 *
    // 0.15), about 0.32, the same in each row.
    const double u = (hr - h0) / h0 * std::sqrt(c.g * h0);
    for (int j = 2; j <= 5; ++j) {
      EXPECT_EQ(m.f.U(m.g.im1, j), u);
      EXPECT_EQ(m.f.V(m.g.imax, j), 0.0);
      EXPECT_EQ(m.f.F(m.g.imax, j), level_fraction(m.g, j, hr));
    }
  }
}

// Radiation through a left outflow: the boundary level follows the first
// interior column at the long-wave celerity.
TEST(BcApplyRadiation, LeftOutflowRadiatesTheStartOfCycleLevel) {
  for (const Gravity c : kGravities) {
    SCOPED_TRACE(c.GY);
    Model m;
    m.p.GY = c.GY;
    make_tiny_model(m, 6, 6);
    set_sides(m, kSideOutflow, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip);
    m.p.SOMMERFIELD = "varesko";
    parse_options(m.p);
    m.p.H0 = 0.3;
    // H0 and the radiation option were set after set_sides, so the start-up values are derived
    // again.
    start_run_values(m);
    m.run.ncyc = 4;
    m.run.t = 0.2;
    m.run.delt = 0.01;
    // Column 1 brim-full (no surface crossing), column 2 with its surface in row 3.
    for (int j = 1; j <= 6; ++j) m.f.Fn(1, j) = 1.0;
    m.f.Fn(2, 2) = 1.0;
    m.f.Fn(2, 3) = 0.5;
    m.f.F = m.f.Fn;
    fill_distinct(m.f.Un, 0.01);
    fill_distinct(m.f.Vn, 0.02);
    apply_boundary_conditions(m, kBcAfterMomentum);  // before the pressure solution
    // Elevations relative to H0: column 1 has four full rows, 0.4 - 0.3 = 0.1, and column 2 gives
    // 0.15 - 0.3 = -0.15. c1 uses their mean, c2 column 2 alone.
    const double eta1 = (0.1 + 0.1 + 0.1 + 0.1) - 0.3;
    const double eta2 = 0.1 + 0.5 * 0.1 - 0.3;
    const double c1 = std::sqrt(c.g * (0.3 + (eta1 + eta2) / 2.0));
    const double c2 = std::sqrt(c.g * (0.3 + eta2));
    EXPECT_EQ(m.boundary.c_rad1, c1);
    EXPECT_EQ(m.boundary.c_rad2, c2);
    // One upwind step towards the interior level. With g = 9.81, c1 is about 1.64 and eta_b about
    // 0.1 - 0.041 = 0.059, so the ring column is filled to 0.359: rows 2 to 4 full and row 5 about
    // 0.59.
    const double eta_b = eta1 + c1 * 0.01 / ((0.1 + 0.1) / 2.0) * (eta2 - eta1) + 0.0;
    EXPECT_EQ(m.boundary.eta_b, eta_b);
    for (int j = 2; j <= 5; ++j) {
      SCOPED_TRACE(j);
      // U lies on cell faces, so its difference spans column 2 and travels at c2. V lies at column
      // centres, so its difference spans the face between the columns and travels at c1.
      EXPECT_EQ(m.f.U(1, j), m.f.Un(1, j) + c2 * 0.01 / 0.1 * (m.f.Un(2, j) - m.f.Un(1, j)));
      // The top wall zeroes V(1, jm1) afterwards.
      if (j < 5) {
        EXPECT_EQ(m.f.V(1, j), m.f.Vn(1, j) + c1 * 0.01 / 0.1 * (m.f.Vn(2, j) - m.f.Vn(1, j)));
      }
      EXPECT_EQ(m.f.F(1, j), level_fraction(m.g, j, eta_b + 0.3));
    }
    // After the pressure solution the level is reused, whatever the fluid now holds.
    m.f.Fn(2, 3) = 0.9;
    apply_boundary_conditions(m, kBcPlain);
    EXPECT_EQ(m.boundary.eta_b, eta_b);
    // Only this mode measures the level anew: with row 3 now at 0.9, eta2 is -0.11 and eta_b
    // moves.
    apply_boundary_conditions(m, kBcAfterMomentum);
    EXPECT_NE(m.boundary.eta_b, eta_b);
  }
}

}  // namespace
}  // namespace tessola
