#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/errors.hpp"
#include "driver/initialize.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/youngs.hpp"

namespace tessola {
namespace {

// A uniform model set up for the geometric advection, in its own working
// directory (the set-up opens "Youngs.err" there).
struct YoungsModel {
  test::WorkDir dir;
  Model m;
  std::ostringstream console;

  explicit YoungsModel(int imax = 5, int jmax = 5, double dx = 0.1, double dy = 0.1) {
    test::make_tiny_model(m, imax, jmax, dx, dy);
    m.console = &console;
    youngs_setup(m);
    youngs_allocate(m);
    // The advection sizes the ring cells too before it reconstructs.
    m.vof.youngs_vol.fill(dx * dy);
  }
  void normals() {
    const Geometry& g = m.g;
    youngs_normals(1, g.im1, 1, g.jm1, g.imax, g.x, g.y, m.f.F, m.vof.norm_eps, m.vof.vof_tol,
                   m.vof.xnorm, m.vof.ynorm);
  }
  std::string log() {
    m.out.youngs_err.flush();
    return dir.read("Youngs.err");
  }
};

// Straight interfaces in cell (3, 3): the neighbours across the interface are
// full on the fluid side and empty on the other, so the Youngs normal is
// exactly along an axis and the segment must sit at the fraction's height
// (or width) from the fluid side.
enum class Fluid { Below, Above, Left, Right };

struct StraightCase {
  Fluid side;
  double frac;
};

TEST(Reconstruct, StraightInterfacesSitAtTheirFraction) {
  const double tol = 1.0e-6;
  for (Fluid side : {Fluid::Below, Fluid::Above, Fluid::Left, Fluid::Right})
    for (double frac : {tol, 0.1, 0.25, 0.5, 0.75, 1.0 - tol}) {
      SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(side) << " F " << frac);
      YoungsModel t;
      Model& m = t.m;
      for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) {
          const int along = side == Fluid::Below || side == Fluid::Above ? j : i;
          const bool fluid_low = side == Fluid::Below || side == Fluid::Left;
          m.f.F(i, j) = along == 3 ? frac : (along < 3) == fluid_low ? 1.0 : 0.0;
        }
      t.normals();
      reconstruct_interface(m);
      const int ij = m.g.ij(3, 3);
      const VofState& v = m.vof;
      const double xL = m.g.x[2], xR = m.g.x[3], yB = m.g.y[2], yT = m.g.y[3];
      switch (side) {
        case Fluid::Below:
        case Fluid::Above: {
          EXPECT_EQ(v.xnorm[ij], 0.0);
          EXPECT_EQ(v.ynorm[ij], side == Fluid::Below ? -1.0 : 1.0);
          const double level = side == Fluid::Below ? yB + frac * 0.1 : yT - frac * 0.1;
          EXPECT_EQ(v.iside1[ij], 3);
          EXPECT_EQ(v.iside2[ij], 4);
          EXPECT_NEAR(v.xs1[ij], xL, 1e-15);
          EXPECT_NEAR(v.xs2[ij], xR, 1e-15);
          EXPECT_NEAR(v.ys1[ij], level, 1e-12);
          EXPECT_NEAR(v.ys2[ij], level, 1e-12);
          break;
        }
        case Fluid::Left:
        case Fluid::Right: {
          EXPECT_EQ(v.xnorm[ij], side == Fluid::Left ? -1.0 : 1.0);
          EXPECT_EQ(v.ynorm[ij], 0.0);
          const double level = side == Fluid::Left ? xL + frac * 0.1 : xR - frac * 0.1;
          EXPECT_EQ(v.iside1[ij], 1);
          EXPECT_EQ(v.iside2[ij], 2);
          EXPECT_NEAR(v.ys1[ij], yB, 1e-15);
          EXPECT_NEAR(v.ys2[ij], yT, 1e-15);
          EXPECT_NEAR(v.xs1[ij], level, 1e-12);
          EXPECT_NEAR(v.xs2[ij], level, 1e-12);
          break;
        }
      }
    }
}

// With the normal given, the iteration has to find an inclined segment: a
// corner triangle holding an eighth of the cell has legs of half the cell
// size, and so does the empty corner of a cell seven-eighths full.
TEST(Reconstruct, InclinedSegmentEnclosesTheFraction) {
  const double r = std::sqrt(0.5);
  struct Case {
    double frac;
    int side1, side2;
    double xs1, ys1, xs2, ys2;  // relative to the cell's lower-left corner
  };
  for (Case c :
       {Case{0.125, 1, 3, 0.05, 0.0, 0.0, 0.05}, Case{0.875, 2, 4, 0.05, 0.1, 0.1, 0.05}}) {
    SCOPED_TRACE(c.frac);
    YoungsModel t;
    Model& m = t.m;
    const int ij = m.g.ij(3, 3);
    m.f.F[ij] = c.frac;
    m.vof.xnorm[ij] = -r;  // fluid towards the lower left
    m.vof.ynorm[ij] = -r;
    reconstruct_interface(m);
    const double x0 = m.g.x[2], y0 = m.g.y[2];
    EXPECT_EQ(m.vof.iside1[ij], c.side1);
    EXPECT_EQ(m.vof.iside2[ij], c.side2);
    EXPECT_NEAR(m.vof.xs1[ij], x0 + c.xs1, 1e-10);
    EXPECT_NEAR(m.vof.ys1[ij], y0 + c.ys1, 1e-10);
    EXPECT_NEAR(m.vof.xs2[ij], x0 + c.xs2, 1e-10);
    EXPECT_NEAR(m.vof.ys2[ij], y0 + c.ys2, 1e-10);
    EXPECT_EQ(t.log().find("convergence failure"), std::string::npos);
  }
}

TEST(Reconstruct, LogsTheMeanIterationCount) {
  YoungsModel t;
  Model& m = t.m;
  for (int i = 1; i <= 5; ++i) {
    m.f.F(i, 2) = 1.0;
    m.f.F(i, 3) = 0.25;
  }
  t.normals();
  reconstruct_interface(m);
  // A level interface is hit by the first guess in every cell.
  EXPECT_NE(t.log().find(" Interface reconstruction averaged   1.00000E+00 iterations\n"),
            std::string::npos);
}

TEST(Reconstruct, OnlyCellsWithinTheToleranceAreInterfaces) {
  struct Case {
    double F;
    bool interface;
  };
  for (Case c : {Case{1.0e-7, false}, Case{1.0e-6, true}, Case{1.0 - 1.0e-6, true},
                 Case{1.0 - 1.0e-7, false}}) {
    SCOPED_TRACE(c.F);
    YoungsModel t;
    Model& m = t.m;
    m.f.F(2, 3) = 1.0;
    m.f.F(3, 3) = c.F;
    t.normals();
    const int ij = m.g.ij(3, 3);
    EXPECT_EQ(m.vof.xnorm[ij] != 0.0, c.interface);
    reconstruct_interface(m);
    EXPECT_EQ(m.vof.iside1[ij] != 0, c.interface);
  }
}

TEST(Reconstruct, CornerRingCellIsFilledInsteadOfReconstructed) {
  YoungsModel t;
  Model& m = t.m;
  m.f.F(1, 1) = 0.4;
  t.normals();
  reconstruct_interface(m);
  EXPECT_EQ(m.f.F(1, 1), 1.0);
  EXPECT_EQ(m.vof.iside1(1, 1), 0);
  // It is not counted as an interface cell either.
  EXPECT_EQ(t.log().find("Interface reconstruction averaged"), std::string::npos);
}

// Large cells and a nearly uniform field: the gradient is far below the
// threshold and stays as it is instead of being blown up to unit length.
TEST(Reconstruct, VanishingGradientIsNotNormalised) {
  YoungsModel t(5, 5, 1.0e3, 1.0e3);
  Model& m = t.m;
  m.f.F.fill(0.5);
  m.f.F(4, 3) = 0.5 + 1.0e-12;
  t.normals();
  const int ij = m.g.ij(3, 3);
  const double nx = m.vof.xnorm[ij], ny = m.vof.ynorm[ij];
  EXPECT_GT(nx, 0.0);
  EXPECT_LT(std::hypot(nx, ny), 1.0e-15);
  // A uniform field has no normal at all.
  EXPECT_EQ(m.vof.xnorm(2, 2), 0.0);
  EXPECT_EQ(m.vof.ynorm(2, 2), 0.0);
}

// Cell (3, 2) of a unit mesh spans x 1..2, y 0..1.
struct VolumeCase {
  double cyl;
  bool full;
  double expected;
};

TEST(Volume, PolygonAreaAndVolumeOfRevolution) {
  for (VolumeCase c : {VolumeCase{0.0, true, 1.0}, VolumeCase{1.0, true, 1.5},
                       VolumeCase{0.0, false, 0.125}, VolumeCase{1.0, false, 0.125 * 11.0 / 6.0}}) {
    SCOPED_TRACE(testing::Message() << "cyl " << c.cyl << " full " << c.full);
    YoungsModel t(5, 5, 1.0, 1.0);
    Model& m = t.m;
    CellCut cut;
    int start;
    double nx, ny;
    if (c.full) {
      // A level segment along the top: fluid below it fills the cell.
      cut.found[3] = cut.found[4] = 1;
      cut.xint[3] = 1.0, cut.yint[3] = 1.0;
      cut.xint[4] = 2.0, cut.yint[4] = 1.0;
      start = 3, nx = 0.0, ny = -1.0;
    } else {
      // The corner triangle (1.5, 0), (2, 0), (2, 0.5).
      cut.found[1] = cut.found[4] = 1;
      cut.xint[1] = 1.5, cut.yint[1] = 0.0;
      cut.xint[4] = 2.0, cut.yint[4] = 0.5;
      start = 1, nx = std::sqrt(0.5), ny = -std::sqrt(0.5);
    }
    cut.px[1] = cut.xint[start];
    cut.py[1] = cut.yint[start];
    const double V =
        cut_volume(m, 3, 2, 2, nx, ny, cell_box(m.g.x, m.g.y, 3, 2), cut, start, c.cyl);
    EXPECT_NEAR(V, c.expected, 1e-15);
    if (c.full) {
      // The cell volume of the advection: the mean radius times the area.
      const double cell = (c.cyl * 1.5 + 1.0 - c.cyl) * 1.0 * 1.0;
      EXPECT_NEAR(V, cell, 1e-15);
    }
  }
}

TEST(Volume, StartSideOutsideOneToThreeStopsTheRun) {
  YoungsModel t;
  Model& m = t.m;
  CellCut cut;
  cut.found[4] = 1;
  EXPECT_THROW(cut_volume(m, 3, 3, 2, 1.0, 0.0, cell_box(m.g.x, m.g.y, 3, 3), cut, 0, 0.0),
               StopExecution);
  EXPECT_NE(t.console.str().find(" Invalid value of ISTRT in routine VOLUME\n"), std::string::npos);
  // The record names the cell and the start side; the log is closed.
  EXPECT_NE(t.dir.read("Youngs.err").find("\n 5 3 3 0 0 0 0 1 2 "), std::string::npos);
  EXPECT_FALSE(m.out.youngs_err.is_open());
}

}  // namespace
}  // namespace tessola
