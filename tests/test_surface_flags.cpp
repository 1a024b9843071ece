#include <gtest/gtest.h>

#include "boundary/boundary_conditions.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"

namespace tessola {
namespace {

using test::make_tiny_model;

// Sets F of every cell of row j (boundary columns included).
void set_row(Model& m, int j, double value) {
  for (int i = 1; i <= m.g.imax; ++i) m.f.F(i, j) = value;
}

TEST(SurfaceFlags, HalfFullClosedTankHasAFlatSurface) {
  Model m;
  make_tiny_model(m, 7, 6);
  set_row(m, 2, 1.0);
  set_row(m, 3, 1.0);
  set_row(m, 4, 0.5);
  // Walls all round, as at start-up: the ring takes its values first.
  apply_boundary_conditions(m, kBcPlain);
  set_surface_flags(m);
  for (int i = 2; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.f.nf(i, 2), kNfFull);
    EXPECT_EQ(m.f.nf(i, 3), kNfFull);
    EXPECT_EQ(m.f.nf(i, 4), kNfEmptyAbove);
    EXPECT_EQ(m.f.nf(i, 5), kNfEmpty);
    EXPECT_EQ(m.f.nfside(i, 5), kNfEmpty);
  }
  // The ring is left for the boundary conditions.
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(m.f.nf(1, j), kNfFull);
}

TEST(SurfaceFlags, LoneDropIsIsolatedAndItsNeighboursEmpty) {
  Model m;
  make_tiny_model(m, 5, 5);
  m.f.F(3, 3) = 0.4;
  set_surface_flags(m);
  EXPECT_EQ(m.f.nf(3, 3), kNfIsolated);
  EXPECT_EQ(m.f.nfside(3, 3), kNfIsolated);
  for (auto [i, j] : {std::pair{2, 3}, {4, 3}, {3, 2}, {3, 4}}) EXPECT_EQ(m.f.nf(i, j), kNfEmpty);
}

// The trace threshold is the single-precision 1e-10, slightly above the
// double 1e-10.
TEST(SurfaceFlags, TracesOfFluidAreRemoved) {
  struct Case {
    double F;
    bool emptied;
  };
  for (Case c : {Case{5.0e-11, true}, Case{1.0e-10, true}, Case{1.0000000133e-10, true},
                 Case{1.0000000134e-10, false}}) {
    SCOPED_TRACE(c.F);
    Model m;
    make_tiny_model(m, 5, 5);
    m.f.F(3, 3) = c.F;
    set_surface_flags(m);
    if (c.emptied) {
      EXPECT_EQ(m.f.F(3, 3), 0.0);
      EXPECT_EQ(m.f.nf(3, 3), kNfEmpty);
      EXPECT_EQ(m.f.nfside(3, 3), kNfEmpty);
    } else {
      EXPECT_EQ(m.f.F(3, 3), c.F);
      EXPECT_EQ(m.f.nf(3, 3), kNfIsolated);
    }
  }
}

TEST(SurfaceFlags, FullCellAtSaturationPressureIsFlaggedIsolated) {
  struct Case {
    double psat, p;
    int nf;
  };
  for (Case c : {Case{0.0, -1.0, kNfFull}, Case{2.0, 2.0, kNfIsolated},
                 Case{2.0, 2.0 * 1.000001, kNfIsolated}, Case{2.0, 2.0 * 1.00001, kNfFull}}) {
    SCOPED_TRACE(c.p);
    Model m;
    make_tiny_model(m, 5, 5);
    for (int j = 1; j <= 5; ++j) set_row(m, j, 1.0);
    m.p.PSAT = c.psat;
    m.f.p(3, 3) = c.p;
    m.f.p(2, 2) = 100.0;
    set_surface_flags(m);
    EXPECT_EQ(m.f.nf(3, 3), c.nf);
    EXPECT_EQ(m.f.nf(2, 2), kNfFull);
  }
}

// A 3x3 block whose left column is all fluid while neither the top nor the
// bottom row is uniform: the x gradient, though the smaller, must win.
TEST(SurfaceFlags, UniformSideColumnSharpensTheXGradient) {
  const double block[3][3] = {{1.0, 0.0, 0.8},   // row j+1
                              {1.0, 0.5, 1.0},   // row j
                              {1.0, 0.9, 1.0}};  // row j-1
  for (bool uniform_left : {true, false}) {
    SCOPED_TRACE(uniform_left);
    Model m;
    make_tiny_model(m, 5, 5);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m.f.F(2 + c, 4 - r) = block[r][c];
    if (!uniform_left) m.f.F(2, 2) = 0.95;  // breaks the full left column
    set_surface_flags(m);
    if (uniform_left) {
      EXPECT_EQ(m.f.nf(3, 3), kNfEmptyRight);
      EXPECT_EQ(m.f.nfside(3, 3), kNfEmptyAbove);
    } else {
      EXPECT_EQ(m.f.nf(3, 3), kNfEmptyAbove);
      EXPECT_EQ(m.f.nfside(3, 3), kNfEmptyRight);
    }
  }
}

TEST(SurfaceFlags, FullCellBesideEmptyCellBecomesSurfaceCell) {
  Model m;
  make_tiny_model(m, 6, 5);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 3; ++i) m.f.F(i, j) = 1.0;
  set_surface_flags(m);
  for (int j = 2; j <= 4; ++j) {
    EXPECT_EQ(m.f.nf(3, j), kNfEmptyRight);  // fluid towards -x, empty column on the right
    EXPECT_EQ(m.f.nf(2, j), kNfFull);
    EXPECT_EQ(m.f.nf(4, j), kNfEmpty);
  }
}

TEST(SurfaceFlags, ClosedCellIsNeverEmptied) {
  Model m;
  make_tiny_model(m, 5, 5);
  for (int j = 1; j <= 5; ++j) set_row(m, j, 1.0);
  m.g.AC(3, 3) = 0.0;
  m.f.F(3, 3) = 5.0e-11;
  set_surface_flags(m);
  EXPECT_EQ(m.f.nf(3, 3), kNfFull);
  EXPECT_EQ(m.f.F(3, 3), 5.0e-11);
}

}  // namespace
}  // namespace tessola
