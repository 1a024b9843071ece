// Invariants of the projection over many cycles of the main loop (the new-cycle step, then
// the cycle's stages as the driver runs them, with the geometric surface advection): still
// water stays still with a hydrostatic pressure and a level surface, in a closed tank and in
// a channel periodic in x, and a uniform flow along a periodic channel stays uniform. The
// donor-acceptor and surface-elevation methods keep still water still and level too.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "boundary/boundary_conditions.hpp"
#include "driver/initialize.hpp"
#include "driver/run.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"
#include "time/new_cycle.hpp"

namespace tessola {
namespace {

constexpr int kCols = 12, kRows = 10;  // interior cells
constexpr int kWaterRows = 5;          // rows 2..6 full, the rest empty
constexpr double kDx = 0.1, kDy = 0.05;

struct Tank {
  test::WorkDir dir;  // the surface step keeps its log in the working directory
  Model m;
  std::ostringstream console;

  // A tank of kCols x kRows cells half full of water, side types left/right and bottom/top,
  // run with a fixed step of 0.01 s up to twfin.
  Tank(int kx, int ky, double twfin, const std::string& method = "young") {
    m.p.RHOF = 1000.0;
    m.p.KL = m.p.KR = kx;
    m.p.KB = m.p.KT = ky;
    m.p.AUTOT = 0.0;
    m.p.DELT = 0.01;
    m.p.DTMAX = 0.01;
    m.p.TWFIN = twfin;
    m.p.FREESURFACE_METHOD = method;
    parse_options(m.p);
    if (method != "young") m.p.H0 = kWaterRows * kDy;  // the level of the elevation method
    test::make_tiny_model(m, kCols + 2, kRows + 2, kDx, kDy);
    if (method == "young") {
      youngs_allocate(m);
      youngs_setup(m);
    }
    m.console = &console;
    test::fill_rows(m, kWaterRows + 1);
    set_surface_flags(m);
    apply_boundary_conditions(m, kBcPlain);
    choose_methods(m);
  }

  // Runs the cycles and watches the velocities at the end of each (the new-cycle step that
  // ends the run has already moved them into their start-of-cycle copies):
  //   du      largest |U - u0| in the water above the first row, |U| above the water;
  //   spread  largest difference of U along a row, in any row;
  //   dv      largest |V|;
  //   dF      largest change of the fluid fraction of an interior cell (the level surface
  //           stays where it is).
  // The first row is left out of du: the momentum step's wall law makes the bottom, a rigid
  // wall even when free-slip, slow that row (evenly along it).
  void run(double u0 = 0.0) {
    for (;;) {
      new_cycle(m);
      if (m.run.stop_run) break;
      if (!run_cycle(m)) break;
      for (int j = 2; j <= m.g.jm1; ++j) {  // the ring rows copy their neighbour
        double lo = m.f.U(1, j), hi = lo;
        for (int i = 1; i <= m.g.imax; ++i) {
          const double u = m.f.U(i, j);
          lo = std::min(lo, u), hi = std::max(hi, u);
          if (j >= 3) du = std::max(du, std::fabs(u - (j <= kWaterRows + 1 ? u0 : 0.0)));
        }
        spread = std::max(spread, hi - lo);
      }
      for (int ij = 1; ij <= m.g.ncells; ++ij) dv = std::max(dv, std::fabs(m.f.V[ij]));
      for (int j = 2; j <= m.g.jm1; ++j)
        for (int i = 2; i <= m.g.im1; ++i)
          dF = std::max(dF, std::fabs(m.f.F(i, j) - (j <= kWaterRows + 1 ? 1.0 : 0.0)));
    }
  }
  double du = 0.0, spread = 0.0, dv = 0.0, dF = 0.0;

  // Hydrostatic pressure at the centre of cell (i, j): the surface lies on the top face of
  // the last water row.
  double hydrostatic(int j) const {
    const double surface = m.g.y[kWaterRows + 1];
    return m.p.RHOF * std::fabs(m.p.GY) * (surface - m.g.yj[j]);
  }
};

void expect_hydrostatic(const Tank& tank) {
  const Geometry& g = tank.m.g;
  for (int j = 2; j <= kWaterRows + 1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const double want = tank.hydrostatic(j);
      EXPECT_NEAR(tank.m.f.p(i, j), want, 1e-3 * want) << i << "," << j;
    }
}

TEST(StillWater, ClosedTankStaysStillAndHydrostatic) {
  Tank tank(1, 1, 2.0);
  tank.run();
  EXPECT_GE(tank.m.run.ncyc, 199);
  EXPECT_LT(tank.du, 1e-8);
  EXPECT_LT(tank.spread, 1e-8);
  EXPECT_LT(tank.dv, 1e-8);
  EXPECT_LT(tank.dF, 1e-12);
  expect_hydrostatic(tank);
  EXPECT_EQ(tank.m.run.nonconv_count, 0);
}

// The elevation method rebuilds the surface row from an elevation that the
// round-off of the velocities moves by a few 1e-11 m, so its F follows by
// that over the row height.
TEST(StillWater, DonorAcceptorMethodsKeepStillWaterStillAndLevel) {
  struct Case {
    const char* method;
    double dF;
  };
  for (const Case& c : {Case{"vof", 1e-12}, Case{"vof-eta", 1e-8}}) {
    SCOPED_TRACE(c.method);
    Tank tank(1, 1, 2.0, c.method);
    tank.run();
    EXPECT_GE(tank.m.run.ncyc, 199);
    EXPECT_LT(tank.du, 1e-8);
    EXPECT_LT(tank.spread, 1e-8);
    EXPECT_LT(tank.dv, 1e-8);
    EXPECT_LT(tank.dF, c.dF);
    expect_hydrostatic(tank);
    EXPECT_LT(std::fabs(tank.m.run.vchgt), 1e-9);
    for (int i = 2; i <= tank.m.g.im1; ++i)
      EXPECT_LT(std::fabs(tank.m.boundary.eta[i]), 1e-10) << i;
    EXPECT_EQ(tank.m.run.nrepeat, 0);
  }
}

TEST(StillWater, PeriodicChannelStaysStillAndHydrostatic) {
  Tank tank(4, 1, 2.0);
  tank.run();
  EXPECT_GE(tank.m.run.ncyc, 199);
  EXPECT_LT(tank.du, 1e-8);
  EXPECT_LT(tank.spread, 1e-8);
  EXPECT_LT(tank.dv, 1e-8);
  EXPECT_LT(tank.dF, 1e-12);
  expect_hydrostatic(tank);
}

TEST(StillWater, UniformFlowAlongAPeriodicChannelStaysUniform) {
  const double u0 = 0.25;
  Tank tank(4, 1, 2.0);
  for (int j = 2; j <= kWaterRows + 1; ++j)
    for (int i = 1; i <= tank.m.g.imax; ++i) tank.m.f.U(i, j) = u0;
  apply_boundary_conditions(tank.m, kBcPlain);
  // A tight solver tolerance, so that what is left along a row is round-off and not the
  // solver's tolerance.
  tank.m.p.ERRICCG = 1e-13;
  tank.run(u0);
  EXPECT_GE(tank.m.run.ncyc, 199);
  // The wall law holds the first row back, and the molecular viscosity carries a little of
  // that into the row above (2.6e-6 m/s in 2 s): no more than that.
  EXPECT_LT(tank.du, 2e-5 * u0);
  EXPECT_LT(tank.spread, 1e-12);
  EXPECT_LT(tank.dv, 1e-8);
  EXPECT_LT(tank.dF, 1e-12);
  expect_hydrostatic(tank);
}

}  // namespace
}  // namespace tessola
