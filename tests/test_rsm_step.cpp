// reynolds_stress_step on tiny models: the wall-function values and the log-law iteration, the
// floor values of a cell with nothing to transport, empty and closed cells, the return to isotropy
// of a uniform field, the surface cells' copies along their fluid side, the boundary ring;
// and the cycle running the step without a k-epsilon model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "boundary/boundary_conditions.hpp"
#include "driver/initialize.hpp"
#include "driver/run.hpp"
#include "model/field_table.hpp"
#include "model/options.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"
#include "time/new_cycle.hpp"
#include "turbulence/reynolds_stresses.hpp"

namespace tessola {
namespace {

constexpr double kDx = 0.1, kDy = 0.05, kNu = 1e-6;
const double kCmu = double(0.09f);

// A 7 x 7 patch of 1.43 mm cells (a dam break's splash at 40 cells per column width),
// periodic in x and open at top and bottom, so that no cell takes wall values.
void splash_patch(Model& m, double delt) {
  m.p.XNU = kNu;
  m.p.KL = m.p.KR = kSidePeriodic;
  m.p.KB = m.p.KT = kSideOutflow;
  m.p.DELT = delt;
  const double h = 1.43e-3;
  test::make_tiny_model(m, 7, 7, h, h);
}

// The stresses, k (half their trace) and eps of cell c, now and at the start of the cycle.
void set_turbulence(Fields& f, int c, double uu, double vv, double ww, double uv, double ep) {
  f.uu[c] = f.uun[c] = uu;
  f.vv[c] = f.vvn[c] = vv;
  f.ww[c] = f.wwn[c] = ww;
  f.uv[c] = f.uvn[c] = uv;
  f.k[c] = f.kn[c] = (uu + vv + ww) / 2.0;
  f.Ep[c] = f.Epn[c] = ep;
}

struct Six {
  double uu, vv, ww, uv, k, Ep;
};
Six six(const Model& m, int i, int j) {
  const Fields& f = m.f;
  return {f.uu(i, j), f.vv(i, j), f.ww(i, j), f.uv(i, j), f.k(i, j), f.Ep(i, j)};
}
void expect_same(const Six& a, const Six& b) {
  EXPECT_EQ(a.uu, b.uu);
  EXPECT_EQ(a.vv, b.vv);
  EXPECT_EQ(a.ww, b.ww);
  EXPECT_EQ(a.uv, b.uv);
  EXPECT_EQ(a.k, b.k);
  EXPECT_EQ(a.Ep, b.Ep);
}

// An interior of nx x ny cells full of still water with a uniform, slightly anisotropic
// start-of-cycle turbulence (k = 1e-4, eps = 1e-5).
struct RsmModel {
  Model m;
  explicit RsmModel(int nx = 5, int ny = 5, int kl = kSideFreeSlip, int kb = kSideFreeSlip) {
    m.p.XNU = kNu;
    m.p.KL = m.p.KR = kl;
    m.p.KB = m.p.KT = kb;
    m.p.DELT = 0.01;
    test::make_tiny_model(m, nx + 2, ny + 2, kDx, kDy);
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      Fields& f = m.f;
      f.F[ij] = f.Fn[ij] = 1.0;
      f.uu[ij] = f.uun[ij] = 0.8e-4;
      f.vv[ij] = f.vvn[ij] = 0.5e-4;
      f.ww[ij] = f.wwn[ij] = 0.7e-4;
      f.uv[ij] = f.uvn[ij] = -0.2e-4;
      f.k[ij] = f.kn[ij] = 1e-4;
      f.Ep[ij] = f.Epn[ij] = 1e-5;
    }
  }
  // The next cycle starts from this one's values.
  void new_cycle() { take_start_of_cycle_copies(m.f, m.g.ncells, m.light_pass_cells); }
};

// The log law u_t/u* = ln(E u* d/nu)/kappa solved by bisection, never below the sublayer.
double loglaw_friction_velocity(double ut, double d) {
  double lo = 1e-9, hi = std::fabs(ut);
  for (int n = 0; n < 200; ++n) {
    const double us = 0.5 * (lo + hi);
    if (us * std::log(9.0 * us * d / kNu) / 0.41 < std::fabs(ut))
      lo = us;
    else
      hi = us;
  }
  return std::max(lo, std::sqrt(kNu * std::fabs(ut) / d));
}

TEST(RsmWallFunction, FrictionVelocityFollowsTheLogLawWithinTheIterationTolerance) {
  for (double ut : {0.01, 0.1, 1.0, -0.5}) {
    SCOPED_TRACE(ut);
    const double d = 0.025;
    const double want = loglaw_friction_velocity(ut, d);
    EXPECT_NEAR(rsm_friction_velocity(ut, d, kNu), want, 2e-3 * want);
  }
  // Inside the viscous sublayer (E |u_t| d/nu <= 1) the linear profile holds, with no
  // iteration: the log-law root there would be a friction velocity far above u_t.
  int evaluations = -1;
  EXPECT_DOUBLE_EQ(rsm_friction_velocity(2e-6, 1e-3, kNu, &evaluations),
                   std::sqrt(kNu * 2e-6 / 1e-3));
  EXPECT_EQ(evaluations, 0);
  // Near the largest wall Reynolds number Newton's first step reaches (ln R = 20.3667 here)
  // the iteration creeps and stops after twelve updates, with a usable value.
  const double nu = 9.0 / std::exp(20.3667);
  const double us = rsm_friction_velocity(1.0, 1.0, nu, &evaluations);
  EXPECT_EQ(evaluations, rsm::max_loglaw_evaluations);
  EXPECT_GT(us, 0.02);
  EXPECT_LT(us, 0.05);
  // Beyond it the overshoot below zero is halved back, not taken into a logarithm.
  const double far = rsm_friction_velocity(1.0, 1.0, 9.0 / std::exp(30.0), &evaluations);
  EXPECT_NEAR(far * (30.0 + std::log(far)), 0.41, 1e-3);
}

// Cells on the bottom and on a side wall, with and without slip: k from the friction
// velocity (or the still-wall value), eps, the stress shares of k with the tangential normal
// stress along the wall; the eddy viscosity is left alone.
TEST(RsmWallFunction, WallCellsTakeTheEquilibriumLayerValues) {
  struct Case {
    const char* name;
    int i, j;
    bool side;
    double ut;
  };
  for (const Case& c :
       {Case{"bottom, flow", 4, 2, false, 0.2}, Case{"bottom, still", 4, 2, false, 0.0},
        Case{"left wall, flow", 2, 4, true, -0.3}, Case{"left wall, still", 2, 4, true, 5e-7}}) {
    SCOPED_TRACE(c.name);
    RsmModel r;
    Fields& f = r.m.f;
    for (int ij = 1; ij <= r.m.g.ncells; ++ij) (c.side ? f.V : f.U)[ij] = c.ut;
    f.NuT.fill(7e-5);
    reynolds_stress_step(r.m);
    const double d = c.side ? kDx / 2 : kDy / 2;
    double k, ep;
    if (std::fabs(c.ut) > 1e-6) {
      const double us = loglaw_friction_velocity(c.ut, d);
      k = us * us / std::sqrt(kCmu);
      ep = us * us * us / (0.41 * d * (1.0 - std::exp(-(us * d / 26.0) / kNu)));
    } else {
      k = double(1.25e-5f);
      ep = kCmu * k * k / 10.0 / kNu;
    }
    const Six s = six(r.m, c.i, c.j);
    EXPECT_NEAR(s.k, k, 5e-3 * k);
    EXPECT_NEAR(s.Ep, ep, 1e-2 * ep);
    EXPECT_DOUBLE_EQ((c.side ? s.vv : s.uu), double(1.214f) * s.k);
    EXPECT_DOUBLE_EQ((c.side ? s.uu : s.vv), double(0.238f) * s.k);
    EXPECT_DOUBLE_EQ(s.ww, double(0.548f) * s.k);
    EXPECT_DOUBLE_EQ(s.uv, double(0.238f) * s.k);
    EXPECT_EQ(f.NuT(c.i, c.j), 7e-5);
  }
}

// A cut cell leans to the wall its open faces show: narrower vertical faces than horizontal
// ones make it a side-wall cell, otherwise it lies on a bottom or roof.
TEST(RsmWallFunction, CutCellsChooseTheWallByTheirOpenFaces) {
  for (bool side : {true, false}) {
    SCOPED_TRACE(side);
    RsmModel r(5, 5, kSidePeriodic, kSideOutflow);  // no side of the box is a wall here
    Geometry& g = r.m.g;
    const int c = g.ij(4, 4);
    g.AC[c] = 0.5;
    RField& faces = side ? g.AT : g.AR;
    faces[c] = faces[side ? c - g.imax : c - 1] = 0.3;
    r.m.f.U.fill(0.2);  // along the bottom
    reynolds_stress_step(r.m);
    const Six s = six(r.m, 4, 4);
    if (side) {
      EXPECT_EQ(s.k, double(1.25e-5f));  // no flow along a side wall
    } else {
      const double us = loglaw_friction_velocity(0.2 * 0.3, kDy / 2);
      EXPECT_NEAR(s.k, us * us / std::sqrt(kCmu), 5e-3 * s.k);
    }
    EXPECT_DOUBLE_EQ(side ? s.vv : s.uu, double(1.214f) * s.k);
  }
}

// Empty cells lose their turbulence (eddy viscosity included), closed cells are not touched, and a
// cell whose start-of- cycle k is zero (the first cycle) takes isotropic floor values instead of
// dividing by it.
TEST(RsmStep, EmptyClosedAndUnstartedCells) {
  RsmModel r;
  Fields& f = r.m.f;
  Geometry& g = r.m.g;
  const int empty = g.ij(3, 4), closed = g.ij(5, 4), fresh = g.ij(4, 3);
  f.nf[empty] = kNfEmpty;
  g.AC[closed] = 0.0;
  f.uu[closed] = f.k[closed] = f.Ep[closed] = f.NuT[closed] = 42.0;
  f.NuT[empty] = 3e-5;
  f.kn[fresh] = 0.0;
  f.Epn[fresh] = 0.0;
  reynolds_stress_step(r.m);
  expect_same(six(r.m, 3, 4), Six{0, 0, 0, 0, 0, 0});
  EXPECT_EQ(f.NuT[empty], 0.0);  // a stale one would set the time step of the whole run
  EXPECT_EQ(f.uu[closed], 42.0);
  EXPECT_EQ(f.k[closed], 42.0);
  EXPECT_EQ(f.NuT[closed], 42.0);
  const double k = double(5.0e-7f), t = double(2.0f / 3.0f);
  expect_same(six(r.m, 4, 3), Six{t * k, t * k, t * k, 0.0, k, kCmu * k * k / kNu});
  EXPECT_DOUBLE_EQ(f.NuT[fresh], kNu);
  for (int ij = 1; ij <= g.ncells; ++ij) {
    ASSERT_TRUE(std::isfinite(f.uu[ij]) && std::isfinite(f.uv[ij]) && std::isfinite(f.Ep[ij]) &&
                std::isfinite(f.NuT[ij]))
        << ij;
  }
}

// Without mean strain a uniform field only relaxes: each step multiplies the anisotropy
// uiuj - 2/3 k dij by (1 - C1 eps/k dt), takes dt eps from k, and the stresses approach
// 2/3 k on the diagonal and 0 off it. A channel periodic in x with open top and bottom has
// no wall cells, so every cell is transported.
TEST(RsmStep, UniformFieldReturnsToIsotropy) {
  RsmModel r(4, 3, kSidePeriodic, kSideOutflow);
  Fields& f = r.m.f;
  f.Ep.fill(1e-3);
  f.Epn.fill(1e-3);
  const int c = r.m.g.ij(3, 3);
  const double dt = r.m.run.delt, t = double(2.0f / 3.0f);
  double aniso = 1.0;
  for (int n = 0; n < 2000; ++n) {
    const double kn = f.kn[c], en = f.Epn[c];
    const double decay = 1.0 - 1.5 * en / kn * dt;
    const std::array<double, 4> b0 = {f.uun[c] - t * kn, f.vvn[c] - t * kn, f.wwn[c] - t * kn,
                                      f.uvn[c]};
    reynolds_stress_step(r.m);
    const std::array<double, 4> b1 = {f.uu[c] - t * f.k[c], f.vv[c] - t * f.k[c],
                                      f.ww[c] - t * f.k[c], f.uv[c]};
    for (int q = 0; q < 4; ++q) ASSERT_NEAR(b1[q], decay * b0[q], 1e-8 * kn) << n << " " << q;
    ASSERT_NEAR(f.k[c], kn - dt * f.Ep[c], 1e-6 * kn) << n;
    // Every cell alike: nothing to diffuse or carry.
    for (int j = 2; j <= r.m.g.jm1; ++j)
      for (int i = 2; i <= r.m.g.im1; ++i) ASSERT_EQ(f.uu(i, j), f.uu[c]) << i << "," << j;
    aniso = std::fabs(f.uu[c] / f.k[c] - t);
    r.new_cycle();
  }
  EXPECT_LT(aniso, 0.01);                        // from 0.13
  EXPECT_LT(std::fabs(f.uv[c] / f.k[c]), 0.01);  // from 0.2
  EXPECT_DOUBLE_EQ(f.NuT[c], kCmu * (f.k[c] * f.k[c]) / f.Ep[c]);
}

// Normal stresses near their floor beside a strong shear stress, as at the collapsing front
// of a dam break: the explicit update alone would leave uv^2 many times uu vv; the step
// holds every transported cell to the bound of a covariance.
TEST(RsmStep, ShearStressStaysWithinTheNormalStresses) {
  RsmModel r(4, 3, kSidePeriodic, kSideOutflow);
  Fields& f = r.m.f;
  for (int ij = 1; ij <= r.m.g.ncells; ++ij) {
    f.uu[ij] = f.uun[ij] = 1e-10;
    f.vv[ij] = f.vvn[ij] = 1e-10;
    f.ww[ij] = f.wwn[ij] = 2e-4;
    f.uv[ij] = f.uvn[ij] = -0.5e-4;
  }
  reynolds_stress_step(r.m);
  for (int j = 2; j <= r.m.g.jm1; ++j)
    for (int i = 2; i <= r.m.g.im1; ++i) {
      const int c = r.m.g.ij(i, j);
      EXPECT_GT(f.uu[c], 1e-10) << i << "," << j;  // transported, not floored
      EXPECT_LE(f.uv[c] * f.uv[c], f.uu[c] * f.vv[c] * (1.0 + 1e-12)) << i << "," << j;
      EXPECT_LT(f.uv[c], 0.0) << i << "," << j;  // the sign of the shear is kept
    }
}

// Diffusion of eps cannot take a cell outside the values around it. Still water (no
// convection, no production) in cells of a fine mesh, the shear stress at its bound so that
// the cross terms of the diffusion are as strong as they get, and a rough eps about the
// middle cell as in a splash (the values are those of a dam break at 40 cells per column
// width): the cross terms drained a local minimum towards zero, beside an emptied corner
// (whose zero entered the tangential gradients) and without one, while k stayed, so that the
// eddy viscosity grew without bound; they also lifted a local maximum above its neighbours.
TEST(RsmStep, DiffusionKeepsEpsWithinItsNeighbours) {
  struct Case {
    const char* name;
    std::array<double, 9> eps;  // rows from the top: (i-1, j+1), (i, j+1), (i+1, j+1), ...
    bool empty_corner;          // (i+1, j-1) emptied
    bool minimum;               // the middle cell is the least of its block, else the greatest
  };
  for (const Case& c : {Case{"minimum beside an emptied corner",
                             {11.9, 37.2, 51.0, 11.9, 11.9, 11.9, 39.0, 39.0, 0.0},
                             true,
                             true},
                        Case{"minimum in the water",
                             {11.9, 37.2, 51.0, 11.9, 11.9, 11.9, 39.0, 39.0, 20.0},
                             false,
                             true},
                        Case{"maximum in the water",
                             {59.5, 59.0, 10.0, 59.0, 60.0, 59.0, 10.0, 59.0, 59.5},
                             false,
                             false}}) {
    SCOPED_TRACE(c.name);
    Model m;
    splash_patch(m, 1.27e-5);
    Fields& f = m.f;
    const double uu = 0.94, vv = 0.29, ww = 1.43, k = (uu + vv + ww) / 2.0;
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      f.F[ij] = f.Fn[ij] = 1.0;
      set_turbulence(f, ij, uu, vv, ww, -std::sqrt(uu * vv), 30.0);
    }
    const int i = 4, j = 4;
    for (int n = 0; n < 9; ++n) {
      const int q = m.g.ij(i - 1 + n % 3, j + 1 - n / 3);
      f.Ep[q] = f.Epn[q] = c.eps[n];
    }
    if (c.empty_corner) {
      const int q = m.g.ij(i + 1, j - 1);
      f.nf[q] = kNfEmpty;
      f.F[q] = f.Fn[q] = 0.0;
      f.uu[q] = f.uun[q] = f.vv[q] = f.vvn[q] = f.ww[q] = f.wwn[q] = f.uv[q] = f.uvn[q] = 0.0;
      f.k[q] = f.kn[q] = 0.0;
    }
    reynolds_stress_step(m);
    ASSERT_EQ(m.run.rsm_substeps, 1);
    const int mid = m.g.ij(i, j);
    const double en = f.Epn[mid], dt = m.run.delt;
    const double destruction = 1.0 + dt * double(1.92f) * en / k;  // implicit, no production
    double lo = en, hi = en;
    for (int n = 0; n < 9; ++n)
      if (!(c.empty_corner && n == 8)) lo = std::min(lo, c.eps[n]), hi = std::max(hi, c.eps[n]);
    if (c.minimum)
      EXPECT_GE(f.Ep[mid], lo / destruction * (1.0 - 1e-12));
    else
      EXPECT_LE(f.Ep[mid], hi / destruction * (1.0 + 1e-12));
  }
}

// A still drop one cell big: a full cell whose four face neighbours are surface cells copying
// it, two opposite diagonal corners emptied, everything else void (the shape and the values of
// a splash of a dam break at 40 cells per column width). Nothing moves, so nothing produces
// turbulence. The tangential gradients of the cross-diffusion terms once read
// the zeros of the emptied corners; the shear stress at its bound then fed the normal ones by
// a fixed fraction per sub-step, whatever the step, and the eddy viscosity grew until the
// diffusive limit of the time step collapsed the run.
TEST(RsmStep, StillDropBesideEmptiedCornersDoesNotGainTurbulence) {
  Model m;
  splash_patch(m, 1.0e-5);
  Fields& f = m.f;
  for (int ij = 1; ij <= m.g.ncells; ++ij) f.nf[ij] = kNfEmpty;  // void, all zero
  const double uu = 22.1, vv = 24.5, ww = 0.376, k = (uu + vv + ww) / 2.0, ep = 34.5;
  const int i = 4, j = 4;
  struct Cell {
    int di, dj, flag;
  };
  // The middle is full; its face neighbours have their fluid towards it; the corners (-1, -1)
  // and (+1, +1) hold water with no full neighbour of their own.
  for (const Cell& q : {Cell{0, 0, kNfFull}, Cell{1, 0, kNfEmptyRight}, Cell{-1, 0, kNfEmptyLeft},
                        Cell{0, -1, kNfEmptyBelow}, Cell{0, 1, kNfEmptyAbove},
                        Cell{-1, -1, kNfIsolated}, Cell{1, 1, kNfIsolated}}) {
    const int c = m.g.ij(i + q.di, j + q.dj);
    f.nf[c] = q.flag;
    f.F[c] = f.Fn[c] = 0.5;
    set_turbulence(f, c, uu, vv, ww, std::sqrt(uu * vv), ep);  // uv at its bound, as in the splash
  }
  const int mid = m.g.ij(i, j);
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    reynolds_stress_step(m);
    ASSERT_GT(m.run.rsm_substeps, 1);  // the cross terms at their strongest: many sub-steps
    ASSERT_TRUE(std::isfinite(f.k[mid]));
    // The corners keep their start and feed the middle through the cross terms as it
    // decays, by a hundredth of a per cent or so over these cycles; the fault multiplied k
    // by 1e21 in the first cycle.
    EXPECT_LE(f.k[mid], k * 1.001);
    EXPECT_LE(f.uu[mid], uu * 1.001);
    EXPECT_LE(f.vv[mid], vv * 1.001);
    EXPECT_LE(f.NuT[mid], kCmu * (k * k) / ep * 1.002);
    take_start_of_cycle_copies(f, m.g.ncells, m.light_pass_cells);
  }
}

// A step far longer than the explicit update bears (the return to isotropy alone would
// overshoot fourfold) is taken in sub-steps: the anisotropy still only decays, and the
// start-of-cycle copies, which a repeated cycle restores from, are left as they were.
TEST(RsmStep, LongStepsAreTakenInSubSteps) {
  RsmModel r(4, 3, kSidePeriodic, kSideOutflow);
  Fields& f = r.m.f;
  f.Ep.fill(1e-3);
  f.Epn.fill(1e-3);
  r.m.run.delt = 0.5;  // C1 eps/k dt = 7.5
  const int c = r.m.g.ij(3, 3);
  const double t = double(2.0f / 3.0f);
  const double b0 = f.uun[c] - t * f.kn[c], uvn = f.uvn[c], kn = f.kn[c];
  reynolds_stress_step(r.m);
  EXPECT_GE(r.m.run.rsm_substeps, 8);
  const double b1 = f.uu[c] - t * f.k[c];
  EXPECT_GT(b1, 0.0);
  EXPECT_LT(b1, 0.1 * b0);
  EXPECT_GT(f.uv[c] / uvn, 0.0);
  EXPECT_LT(f.uv[c] / uvn, 0.1);
  EXPECT_LT(f.k[c], kn);
  EXPECT_GT(f.k[c], 0.0);
  EXPECT_EQ(f.uun[c], 0.8e-4);
  EXPECT_EQ(f.kn[c], 1e-4);
  EXPECT_EQ(f.Epn[c], 1e-3);
}

// A surface cell takes all six quantities from the first full neighbour along its fluid
// side, searching -x, +x, +y, -y from the side its flag names; the neighbour maxima when
// none is full; the start of the cycle when it is isolated. A solid neighbour ends the
// search and the cell keeps what the transport gave it.
TEST(RsmSurfaceCells, CopyAlongTheFluidSide) {
  enum Nb { kFull, kEmpty, kIsolated, kSolid };
  struct Case {
    const char* name;
    int flag;
    std::array<Nb, 4> nb;  // -x, +x, +y, -y
    int source;            // 0..3 the neighbour copied, 4 maxima, 5 own start, 6 unchanged
  };
  const Case cases[] = {
      {"fluid to -x", kNfEmptyRight, {kFull, kEmpty, kEmpty, kEmpty}, 0},
      {"-x empty, +x full", kNfEmptyRight, {kEmpty, kFull, kEmpty, kEmpty}, 1},
      {"-x, +x empty, +y full", kNfEmptyRight, {kEmpty, kEmpty, kFull, kFull}, 2},
      {"fluid to +x, then +y, then -y", kNfEmptyLeft, {kFull, kEmpty, kEmpty, kFull}, 3},
      {"fluid to +y", kNfEmptyBelow, {kFull, kFull, kFull, kEmpty}, 2},
      {"fluid to -y", kNfEmptyAbove, {kFull, kFull, kEmpty, kFull}, 3},
      {"no full neighbour", kNfEmptyAbove, {kIsolated, kEmpty, kEmpty, kIsolated}, 4},
      {"isolated", kNfIsolated, {kFull, kFull, kFull, kFull}, 5},
      {"solid on the fluid side", kNfEmptyRight, {kSolid, kFull, kFull, kFull}, 6},
  };
  const int ci = 4, cj = 4;
  const int di[4] = {-1, 1, 0, 0}, dj[4] = {0, 0, 1, -1};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    RsmModel a, b;  // b: the same with the cell counted as full, to see the transport value
    for (RsmModel* r : {&a, &b}) {
      Fields& f = r->m.f;
      // Shear, so that neighbours differ after the transport.
      for (int j = 1; j <= r->m.g.jmax; ++j)
        for (int i = 1; i <= r->m.g.imax; ++i) f.U(i, j) = 0.05 * j;
      for (int n = 0; n < 4; ++n) {
        const int nb = r->m.g.ij(ci + di[n], cj + dj[n]);
        if (cs.nb[n] == kEmpty) f.nf[nb] = kNfEmpty;
        if (cs.nb[n] == kIsolated) {
          f.nf[nb] = kNfIsolated;
          f.uun[nb] = 1e-4 * (n + 1), f.vvn[nb] = 2e-4 / (n + 1), f.wwn[nb] = 1e-4;
          f.uvn[nb] = -1e-5 * (n + 1), f.kn[nb] = 2e-4, f.Epn[nb] = 3e-5 * (n + 1);
        }
        if (cs.nb[n] == kSolid) r->m.g.AC[nb] = 0.0;
      }
    }
    a.m.f.nf(ci, cj) = cs.flag;
    reynolds_stress_step(a.m);
    reynolds_stress_step(b.m);
    const Six got = six(a.m, ci, cj);
    if (cs.source < 4) {
      expect_same(got, six(a.m, ci + di[cs.source], cj + dj[cs.source]));
    } else if (cs.source == 4) {
      // The largest start-of-cycle values of the four neighbours: the isolated ones on -x
      // and -y hold their own, the empty ones the uniform start.
      const Fields& f = a.m.f;
      Six mx{0, 0, 0, -1, 0, 0};
      for (int n = 0; n < 4; ++n) {
        const int q = a.m.g.ij(ci + di[n], cj + dj[n]);
        mx = Six{std::max(mx.uu, f.uun[q]), std::max(mx.vv, f.vvn[q]), std::max(mx.ww, f.wwn[q]),
                 std::max(mx.uv, f.uvn[q]), std::max(mx.k, f.kn[q]),   std::max(mx.Ep, f.Epn[q])};
      }
      EXPECT_EQ(mx.k, 2e-4);
      EXPECT_EQ(mx.Ep, 3e-5 * 4);
      expect_same(got, mx);
    } else if (cs.source == 5) {
      const Fields& f = a.m.f;
      expect_same(got, Six{f.uun(ci, cj), f.vvn(ci, cj), f.wwn(ci, cj), f.uvn(ci, cj), f.kn(ci, cj),
                           f.Epn(ci, cj)});
    } else {
      expect_same(got, six(b.m, ci, cj));
    }
  }
}

// The ring follows the cells next to it; a generating left side keeps its own; a periodic
// channel wraps as its velocities do (column im1 repeats 2, the ring 1 and imax repeat im2
// and 3).
TEST(RsmStep, BoundaryRingCopies) {
  struct Case {
    int kl, kr;
  };
  for (const Case& c : {Case{kSideFreeSlip, kSideFreeSlip}, Case{kSideInflow, kSideOutflow},
                        Case{kSidePeriodic, kSidePeriodic}}) {
    SCOPED_TRACE(c.kl);
    RsmModel r(5, 4, c.kl, kSideNoSlip);
    r.m.p.KR = c.kr;
    Fields& f = r.m.f;
    const Geometry& g = r.m.g;
    for (int j = 1; j <= g.jmax; ++j)
      for (int i = 1; i <= g.imax; ++i) f.U(i, j) = 0.02 * j + 0.01 * i;
    for (int j = 1; j <= g.jmax; ++j) f.k(1, j) = 99.0;  // the generating side's own
    reynolds_stress_step(r.m);
    for (int j = 2; j <= g.jm1; ++j) {
      SCOPED_TRACE(j);
      if (c.kl == kSidePeriodic) {
        expect_same(six(r.m, g.im1, j), six(r.m, 2, j));
        expect_same(six(r.m, 1, j), six(r.m, g.im2, j));
        expect_same(six(r.m, g.imax, j), six(r.m, 3, j));
      } else {
        if (c.kl == kSideInflow)
          EXPECT_EQ(f.k(1, j), 99.0);
        else
          expect_same(six(r.m, 1, j), six(r.m, 2, j));
        expect_same(six(r.m, g.imax, j), six(r.m, g.im1, j));
      }
    }
    for (int i = 1; i <= g.imax; ++i) {
      expect_same(six(r.m, i, 1), six(r.m, i, 2));
      expect_same(six(r.m, i, g.jmax), six(r.m, i, g.jm1));
    }
  }
}

// Without a k-epsilon model the cycle runs the Reynolds-stress step: after a few cycles of a
// sheared flow every water cell has turbulence and an eddy viscosity. Without a molecular
// viscosity the step cannot form its wall functions and is left out.
TEST(RsmInTheCycle, RunsWithoutAKEpsilonModelAndNeedsAViscosity) {
  for (double xnu : {1e-6, 0.0}) {
    SCOPED_TRACE(xnu);
    test::WorkDir dir;
    Model m;
    std::ostringstream console;
    m.console = &console;
    m.p.XNU = xnu;
    m.p.RHOF = 1000.0;
    m.p.KL = m.p.KR = kSidePeriodic;
    m.p.KB = kSideNoSlip, m.p.KT = kSideFreeSlip;
    m.p.DELT = 0.005, m.p.DTMAX = 0.005, m.p.TWFIN = 0.1;
    m.p.UI = 0.2;
    m.p.FREESURFACE_METHOD = "young";
    parse_options(m.p);
    test::make_tiny_model(m, 6, 8, kDx, kDy);
    youngs_allocate(m);
    youngs_setup(m);
    test::fill_rows(m, 5);
    for (int ij = 1; ij <= m.g.ncells; ++ij)
      if (m.f.F[ij] > 0) m.f.U[ij] = m.f.Un[ij] = 0.2;
    set_surface_flags(m);
    apply_boundary_conditions(m, kBcPlain);
    choose_methods(m);
    for (;;) {
      new_cycle(m);
      if (m.run.stop_run) break;
      ASSERT_TRUE(run_cycle(m));
    }
    for (int j = 2; j <= 5; ++j)
      for (int i = 2; i <= m.g.im1; ++i) {
        if (xnu > 0.0) {
          EXPECT_GT(m.f.k(i, j), 0.0) << i << "," << j;
          EXPECT_GT(m.f.Ep(i, j), 0.0) << i << "," << j;
          EXPECT_TRUE(std::isfinite(m.f.NuT(i, j)));
        } else {
          EXPECT_EQ(m.f.k(i, j), 0.0);
          EXPECT_EQ(m.f.NuT(i, j), 0.0);
        }
      }
  }
}

}  // namespace
}  // namespace tessola
