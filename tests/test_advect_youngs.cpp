#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "boundary/boundary_conditions.hpp"
#include "driver/initialize.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"

namespace tessola {
namespace {

// A uniform model (cells 0.1 x 0.1) set up for the geometric advection, in its
// own working directory (the set-up opens "Youngs.err" there).
struct YoungsModel {
  test::WorkDir dir;
  Model m;
  std::ostringstream console;

  YoungsModel(int imax, int jmax) {
    test::make_tiny_model(m, imax, jmax);
    m.console = &console;
    youngs_setup(m);
    youngs_allocate(m);
  }
  // The state the start-up leaves: ring cells, flags from F, ring cells again.
  void settle() {
    apply_boundary_conditions(m, kBcAfterAdvection);
    set_surface_flags(m);
    apply_boundary_conditions(m, kBcPlain);
  }
  std::string log() {
    m.out.youngs_err.flush();
    return dir.read("Youngs.err");
  }
  double volume() const {
    double sum = 0.0;
    for (int j = 2; j <= m.g.jm1; ++j)
      for (int i = 2; i <= m.g.im1; ++i) sum += m.f.F(i, j) * 0.01;
    return sum;
  }
};

// Value printed after `label` on the last line of the log that holds it.
double logged(const std::string& log, const std::string& label) {
  const auto at = log.rfind(label);
  if (at == std::string::npos) return NAN;
  return std::stod(log.substr(at + label.size()));
}

TEST(AdvectYoungs, StillFlatSurfaceStaysPut) {
  YoungsModel t(6, 5);
  Model& m = t.m;
  test::fill_rows(m, 2);
  for (int i = 1; i <= 6; ++i) m.f.F(i, 3) = 0.5;
  t.settle();
  const auto F0 = m.f.F.storage();
  const auto nf0 = m.f.nf.storage();
  const auto U0 = m.f.U.storage(), V0 = m.f.V.storage();
  m.run.ncyc = 3;
  geometric_advection(m);
  EXPECT_EQ(m.f.F.storage(), F0);
  EXPECT_EQ(m.f.nf.storage(), nf0);
  EXPECT_EQ(m.f.U.storage(), U0);
  EXPECT_EQ(m.f.V.storage(), V0);
  EXPECT_FALSE(m.run.repeat_cycle);
  const std::string log = t.log();
  EXPECT_NE(log.find(" Cycle 3 : total fluid volume = "), std::string::npos);
  // The total counts the interior cells only, as the initial volume does (the
  // pass also cleans the left and bottom ring, which must not count): columns
  // 2..5, one full row and a half-full one.
  EXPECT_NEAR(logged(log, "total fluid volume = "), 0.06, 1e-15);
  EXPECT_EQ(logged(log, "advection error = "), 0.0);
}

// A flat surface lying on a cell face, with a round-off velocity through it: the cells above
// take a trace far below the clean-up's 1e-6, which the flags count as water and the clean-up
// then removes. The full row under it must end as surface cells under empty ones, the flags
// the same as a fresh flagging of the water the step leaves; it used to end as full cells
// beside empty ones for that cycle, and a steady open channel flipped its top row between
// full and surface cell from one cycle to the next.
TEST(AdvectYoungs, FullRowUnderACleanedTraceBecomesSurfaceCells) {
  for (double v : {2.0e-7, -2.0e-7, 0.0}) {
    SCOPED_TRACE(v);
    YoungsModel t(6, 6);
    Model& m = t.m;
    test::fill_rows(m, 3);
    t.settle();
    for (int ij = 1; ij <= m.g.ncells; ++ij) m.f.nfn[ij] = m.f.nf[ij];
    m.run.delt = 0.01;
    m.run.ncyc = 3;
    for (int i = 2; i <= 5; ++i) m.f.V(i, 3) = v;  // strips of 2e-8 of a cell
    geometric_advection(m);
    const auto nf = m.f.nf.storage();
    set_surface_flags(m);
    for (int i = 2; i <= 5; ++i) {
      EXPECT_EQ(m.f.F(i, 3), 1.0) << i;
      EXPECT_EQ(m.f.F(i, 4), 0.0) << i;
      EXPECT_EQ(nf[m.g.ij(i, 4)], kNfEmpty) << i;
      EXPECT_EQ(nf[m.g.ij(i, 3)], kNfEmptyAbove) << i;
      EXPECT_EQ(nf[m.g.ij(i, 2)], kNfFull) << i;
    }
    for (int j = 2; j <= m.g.jm1; ++j)
      for (int i = 2; i <= m.g.im1; ++i)
        EXPECT_EQ(nf[m.g.ij(i, j)], m.f.nf(i, j)) << i << ", " << j;
  }
}

// A block of water three columns wide moving right at a tenth of a cell per
// step: its inner columns pass whole strips in and out and stay exactly full,
// the front gains and the back loses one strip.
struct BlockCase {
  int ncyc;
  bool x_last;
};

TEST(AdvectYoungs, FullBlockMovesAndStaysFullInside) {
  for (BlockCase c : {BlockCase{4, true}, BlockCase{5, false}}) {
    SCOPED_TRACE(c.ncyc);
    YoungsModel t(8, 5);
    Model& m = t.m;
    for (int j = 2; j <= 3; ++j)
      for (int i = 3; i <= 5; ++i) m.f.F(i, j) = 1.0;
    set_surface_flags(m);
    m.run.delt = 0.02;
    m.f.U.fill(0.5);
    m.run.ncyc = c.ncyc;
    const double before = t.volume();
    geometric_advection(m);
    for (int j = 2; j <= 3; ++j) {
      EXPECT_EQ(m.f.F(4, j), 1.0);
      EXPECT_EQ(m.f.F(5, j), 1.0);
      EXPECT_NEAR(m.f.F(3, j), 0.9, 1e-12);
      EXPECT_NEAR(m.f.F(6, j), 0.1, 1e-12);
      EXPECT_EQ(m.f.F(2, j), 0.0);
      EXPECT_EQ(m.f.F(7, j), 0.0);
    }
    EXPECT_NEAR(t.volume(), before, 1e-15);
    // Even cycles sweep y first and x last, odd cycles the reverse; vflux
    // keeps the fluxes of the last sweep, and only the x faces carry any.
    EXPECT_NEAR(m.vof.vflux(4, 2), c.x_last ? 0.5 * 0.02 * 0.1 : 0.0, 1e-15);
  }
}

TEST(AdvectYoungs, ConvectionLimitFlagsTheCycle) {
  struct Case {
    double U;
    double AC;  // of the fast cell
    int nsweep;
    bool repeat;
  };
  // FCVLIM * delx = 0.039: a step of 0.04 exceeds it, 0.038 does not; a closed
  // cell never counts. With no sweeps (surface methods that keep F) only the
  // check runs.
  for (Case c : {Case{8.0, 1.0, 2, true}, Case{7.6, 1.0, 2, false}, Case{8.0, 0.0, 2, false},
                 Case{-8.0, 1.0, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.U << " " << c.AC << " " << c.nsweep);
    YoungsModel t(6, 5);
    Model& m = t.m;
    test::fill_rows(m, 2);
    for (int i = 1; i <= 6; ++i) m.f.F(i, 3) = 0.5;
    t.settle();
    m.run.delt = 0.005;
    m.f.V(3, 3) = c.U;  // a vertical face: the same test with dely
    m.g.AC(3, 3) = c.AC;
    m.vof.nsweep = c.nsweep;
    const auto F0 = m.f.F.storage();
    const auto nf0 = m.f.nf.storage();
    geometric_advection(m);
    EXPECT_EQ(m.run.repeat_cycle, c.repeat);
    if (c.nsweep == 0) {
      EXPECT_EQ(m.f.F.storage(), F0);
      EXPECT_EQ(m.f.nf.storage(), nf0);
      EXPECT_EQ(t.log().find("Cycle"), std::string::npos);
    }
  }
}

// Sweep in x of a single face whose donor holds an interface: cell (3, 3)
// with the interface given, velocity on one face only.
struct FaceCase {
  const char* name;
  double F, xnorm, ynorm;
  int face_i;       // 3: right face, 2: left face of the donor
  double U;         // on that face
  double expected;  // vflux
};

TEST(SweepX, FluxIsTheDonorFluidInsideTheStrip) {
  const double r = std::sqrt(0.5);
  // Unit strip volume S = U * delt * dy with |U| delt = 0.01, a tenth of the cell.
  const double S = 0.01 * 0.1;
  for (FaceCase c : {
           FaceCase{"level, water below", 0.25, 0.0, -1.0, 3, 0.5, 0.25 * S},
           FaceCase{"vertical, fluid left, moving right", 0.5, -1.0, 0.0, 3, 0.5, 0.0},
           FaceCase{"vertical, fluid right, moving right", 0.5, 1.0, 0.0, 3, 0.5, S},
           FaceCase{"vertical, fluid left, moving left", 0.5, -1.0, 0.0, 2, -0.5, -S},
           FaceCase{"vertical, fluid right, moving left", 0.5, 1.0, 0.0, 2, -0.5, 0.0},
           // The fluid triangle with legs 0.05 leaves through its left face:
           // the strip holds a trapezoid 0.01 wide, 0.05 and 0.04 high.
           FaceCase{"corner triangle, moving left", 0.125, -r, -r, 2, -0.5, -0.01 * 0.045},
       }) {
    SCOPED_TRACE(c.name);
    YoungsModel t(6, 5);
    Model& m = t.m;
    Geometry& g = m.g;
    VofState& v = m.vof;
    m.run.delt = 0.02;
    const int ij = g.ij(3, 3), face = g.ij(c.face_i, 3);
    m.f.F[ij] = c.F;
    v.xnorm[ij] = c.xnorm;
    v.ynorm[ij] = c.ynorm;
    reconstruct_interface(m);
    m.f.U[face] = c.U;
    v.xdep[face] = g.x[c.face_i] - c.U * g.AR[face] * m.run.delt;
    v.youngs_vol.fill(0.01);
    for (int k = 1; k <= g.ncells; ++k) v.fadv[k] = m.f.F[k];
    sweep_x(m);
    EXPECT_NEAR(v.vflux[face], c.expected, 1e-15);
    // What leaves the donor arrives next door.
    const int acceptor = c.U > 0 ? ij + 1 : ij - 1;
    EXPECT_NEAR(v.fadv[ij], c.F - std::abs(c.expected) / 0.01, 1e-12);
    EXPECT_NEAR(v.fadv[acceptor], std::abs(c.expected) / 0.01, 1e-12);
  }
}

// Inflow through an open, pressure or inflow left side brings the ring cell's
// fraction with it, whatever the shape of its interface; a wall side keeps
// the geometric flux of the full ring cell.
TEST(SweepX, InflowFaceCarriesTheRingFraction) {
  for (int KL : {kSideFreeSlip, kSideOutflow, kSidePressure, kSideInflow}) {
    SCOPED_TRACE(KL);
    YoungsModel t(6, 5);
    Model& m = t.m;
    Geometry& g = m.g;
    VofState& v = m.vof;
    m.p.KL = KL;
    m.run.delt = 0.02;
    m.f.F(1, 3) = 0.4;
    m.f.U(1, 3) = 0.5;
    v.xdep(1, 3) = g.x[1] - 0.5 * m.run.delt;
    v.youngs_vol.fill(0.01);
    sweep_x(m);
    // Behind a wall the ring cell, never reconstructed, has no normal to cut
    // with: the full strip stands.
    const double expected = KL == kSideFreeSlip ? 0.01 * 0.1 : 0.5 * 0.02 * 0.4 * 0.1;
    EXPECT_NEAR(v.vflux(1, 3), expected, 1e-15);
  }
}

// The mirror image on the right side. The ring cell is what decides: here the
// interior cell in front of it is full, as under a wave crest arriving at a
// generating side whose target level is lower, and the inflow still brings only
// the ring cell's fraction.
TEST(SweepX, InflowThroughTheRightSideCarriesTheRingFraction) {
  // The ring column has no interface line of its own (lines are drawn for the
  // interior and the left ring only): whatever a line there holds must not
  // enter the flux, so the test leaves them as NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int KR : {kSideFreeSlip, kSideOutflow, kSidePressure, kSideInflow}) {
    SCOPED_TRACE(KR);
    YoungsModel t(6, 5);
    Model& m = t.m;
    Geometry& g = m.g;
    VofState& v = m.vof;
    m.p.KR = KR;
    m.run.delt = 0.02;
    m.f.F(g.im1, 3) = 1.0;
    m.f.F(g.imax, 3) = 0.4;
    m.f.U(g.im1, 3) = -0.5;
    v.xdep(g.im1, 3) = g.x[g.im1] + 0.5 * m.run.delt;
    v.youngs_vol.fill(0.01);
    for (CellField<double>* a : {&v.xs1, &v.ys1, &v.xs2, &v.ys2}) a->fill(nan);
    sweep_x(m);
    EXPECT_NEAR(v.vflux(g.im1, 3), -0.5 * 0.02 * 0.4 * 0.1, 1e-15);
  }
}

// Cleaning of cell (3, 3) after sweep k of two. Every other cell is empty and
// flagged so, except (3, 2) below it when the remnant is anchored to a full
// cell.
struct CleanCase {
  int k;
  double F;
  int nf;
  bool anchored;
  double F_after;
  int nf_after;
};

TEST(CleaningPass, RemovesRemnantsAndRoundsNearlyFullCells) {
  const double remnant = double(1.0e-3f), emptied = double(1.0e-6f), filled = double(0.999999f);
  for (CleanCase c : {
           // A remnant away from full cells, kept until the last sweep.
           CleanCase{2, 0.0005, kNfEmptyAbove, false, 0.0, kNfEmpty},
           CleanCase{1, 0.0005, kNfEmptyAbove, false, 0.0005, kNfEmptyAbove},
           CleanCase{2, 0.0005, kNfEmptyAbove, true, 0.0005, kNfEmptyAbove},
           CleanCase{2, 0.0005, kNfEmpty, false, 0.0005, kNfEmpty},  // flagged empty: not a remnant
           CleanCase{2, 0.0005, kNfFull, false, 0.0005, kNfFull},    // flagged full: not a remnant
           CleanCase{2, remnant, kNfIsolated, false, 0.0, kNfEmpty},
           CleanCase{2, 1.0000001e-3, kNfIsolated, false, 1.0000001e-3, kNfIsolated},
           CleanCase{2, emptied, kNfEmptyAbove, true, 0.0, kNfEmpty},
           CleanCase{1, emptied, kNfEmptyAbove, true, 0.0, kNfEmptyAbove},
           CleanCase{2, 1.0e-6, kNfEmptyAbove, true, 1.0e-6, kNfEmptyAbove},
           CleanCase{2, filled, kNfEmptyAbove, true, 1.0, kNfEmptyAbove},
           CleanCase{2, 0.9999989, kNfEmptyAbove, true, 0.9999989, kNfEmptyAbove},
           CleanCase{2, 1.3, kNfFull, true, 1.0, kNfFull},  // an open cell is rounded, not clipped
           CleanCase{2, -0.2, kNfEmptyAbove, true, 0.0, kNfEmpty},
       }) {
    SCOPED_TRACE(testing::Message()
                 << "k " << c.k << " F " << c.F << " nf " << c.nf << " anchored " << c.anchored);
    YoungsModel t(5, 5);
    Model& m = t.m;
    m.f.nf.fill(kNfEmpty);
    m.vof.youngs_vol.fill(0.01);
    m.f.F(3, 3) = c.F;
    m.f.nf(3, 3) = c.nf;
    if (c.anchored) {
      m.f.F(3, 2) = 1.0;
      m.f.nf(3, 2) = kNfFull;
    }
    const double total = cleaning_pass(m, c.k);
    EXPECT_EQ(m.f.F(3, 3), c.F_after);
    EXPECT_EQ(m.f.nf(3, 3), c.nf_after);
    EXPECT_NEAR(total, (c.F_after + (c.anchored ? 1.0 : 0.0)) * 0.01, 1e-17);
    EXPECT_EQ(m.vof.adv_error, 0.0);
    EXPECT_EQ(t.log().find("WARNING"), std::string::npos);
  }
}

TEST(CleaningPass, ClosedCellsAreClippedWithAWarning) {
  struct Case {
    double F;
    const char* line;
    double excess;
  };
  for (Case c : {Case{1.3, " WARNING: VOF - 1 =   3.00000E-01 in cell (   3,   4)\n", 0.3},
                 Case{-0.2, " WARNING: VOF = -  2.00000E-01 in cell (   3,   4)\n", 0.2},
                 Case{1.0 + 5.0e-7, nullptr, 5.0e-7}}) {
    SCOPED_TRACE(c.F);
    YoungsModel t(5, 5);
    Model& m = t.m;
    m.vof.youngs_vol.fill(0.01);
    m.vof.adv_error = 1.0e-3;  // a run-long sum: never reset
    m.g.AC(3, 4) = 0.0;
    m.f.F(3, 4) = c.F;
    cleaning_pass(m, 2);
    EXPECT_EQ(m.f.F(3, 4), c.F > 1.0 ? 1.0 : 0.0);
    EXPECT_NEAR(m.vof.adv_error, 1.0e-3 + 0.01 * c.excess, 1e-15);
    const std::string log = t.log();
    if (c.line)
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("WARNING"), std::string::npos);
  }
}

// Before the last sweep a cell flagged empty that holds fluid borrows the
// velocities of its neighbours for its zero faces, so the next sweep can move
// its fluid; the last sweep leaves velocities alone.
TEST(CleaningPass, EmptyFlaggedCellWithFluidBorrowsVelocities) {
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    YoungsModel t(5, 5);
    Model& m = t.m;
    m.f.nf.fill(kNfEmpty);
    m.vof.youngs_vol.fill(0.01);
    m.f.F(3, 3) = 0.5;
    m.f.U(2, 3) = 0.2;  // left face
    m.f.U(3, 4) = 0.7;  // right face of the cell above: not needed
    m.f.V(4, 3) = 0.3;  // top face of the right neighbour
    cleaning_pass(m, k);
    if (k == 1) {
      EXPECT_EQ(m.f.U(3, 3), 0.2);  // from the left face
      EXPECT_EQ(m.f.U(2, 3), 0.2);
      EXPECT_EQ(m.f.V(3, 3), 0.3);  // bottom face is zero: from the right neighbour
      EXPECT_EQ(m.f.V(3, 2), 0.3);  // then the bottom face from the top one
    } else {
      EXPECT_EQ(m.f.U(3, 3), 0.0);
      EXPECT_EQ(m.f.V(3, 3), 0.0);
      EXPECT_EQ(m.f.V(3, 2), 0.0);
    }
  }
}

}  // namespace
}  // namespace tessola
