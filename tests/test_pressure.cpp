// The pressure step on tiny models: the rows the assembly kernels write, the boundary-cell
// pressures, the extrapolated guess, the closure of a periodic channel, and the stage as a
// whole (divergence-free result, iteration limit).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_conditions.hpp"
#include "model/face_materials.hpp"
#include "pressure/assembly.hpp"
#include "pressure/pressure_step.hpp"
#include "pressure/velocity_correction.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

constexpr double kRho = 1000.0;
// Coupling of two full cells on the 0.1 m mesh: 2*dy/((dx + dx)*RHOF).
constexpr double kA = 0.001;

// A 6 x 5 mesh (interior i = 2..5, j = 2..4) full of water, boundary ring included, free-slip
// walls all round, one porous material (matid 2, inertia divisor 3.775).
void full_tank(Model& m) {
  m.p.RHOF = kRho;
  test::make_tiny_model(m, 6, 5);
  m.f.F.fill(1.0);
  m.run.delt = 0.01;
  m.run.t = 0.5;
  Geometry& g = m.g;
  for (RLine* l : {&g.por_n, &g.por_alpha, &g.por_beta, &g.por_gamma, &g.por_d50, &g.por_a,
                   &g.por_b, &g.por_c})
    l->allocate(2);
  g.por_n[1] = g.por_d50[1] = g.por_a[1] = g.por_b[1] = g.por_c[1] = 1.0;
  g.por_c[2] = 3.775;
}

struct Row {
  double diag, east, west, north, south, rhs;
};

Row row_of(const Model& m, const PressureSystem& ps, int i, int j) {
  const int k = (j - 2) * m.g.im2 + (i - 1);
  return {ps.pdiag[k], ps.peast[k], ps.pwest[k], ps.pnorth[k], ps.psouth[k], ps.prhs[k]};
}

void expect_row(const Row& got, const Row& want) {
  const double tol = 1e-12 * (std::fabs(want.diag) + std::fabs(want.rhs) + 1.0);
  EXPECT_NEAR(got.diag, want.diag, tol);
  EXPECT_NEAR(got.east, want.east, tol);
  EXPECT_NEAR(got.west, want.west, tol);
  EXPECT_NEAR(got.north, want.north, tol);
  EXPECT_NEAR(got.south, want.south, tol);
  EXPECT_NEAR(got.rhs, want.rhs, tol);
}

struct RowCase {
  const char* name;
  std::function<void(Model&)> setup;
  int i, j;
  Row want;
};

void check_rows(const std::vector<RowCase>& cases,
                const std::function<void(Model&, PressureSystem&)>& assemble) {
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    full_tank(m);
    c.setup(m);
    PressureSystem ps;
    ps.allocate(m.g.imax, m.g.jmax);
    assemble(m, ps);
    expect_row(row_of(m, ps, c.i, c.j), c.want);
  }
}

TEST(assemble_pressure, RowsOfTheSystem) {
  const double a = kA;
  const std::vector<RowCase> cases = {
      {"full cell", [](Model&) {}, 3, 3, {4 * a, -a, -a, -a, -a, 0}},
      // Half the density on the face to an empty cell doubles that coupling, and the empty
      // cell's pressure (zero gauge) keeps it in the diagonal.
      {"empty east neighbour",
       [](Model& m) { m.f.F(4, 3) = 0.0; },
       3,
       3,
       {5 * a, 0, -a, -a, -a, 0}},
      {"closed east neighbour",
       [](Model& m) { m.g.AC(4, 3) = 0.0; },
       3,
       3,
       {3 * a, 0, -a, -a, -a, 0}},
      {"empty cell",
       [](Model& m) {
         m.f.F(3, 3) = 0.0;
         m.f.U(3, 3) = 1.0;
       },
       3,
       3,
       {1, 0, 0, 0, 0, 0}},
      {"closed cell", [](Model& m) { m.g.AC(3, 3) = 0.0; }, 3, 3, {1, 0, 0, 0, 0, 0}},
      {"porous right face",
       [](Model& m) { m.f.face_materials(3, 3) = pack_face_materials(0, 1, 0, 0); },
       3,
       3,
       {3 * a + a / 3.775, -a / 3.775, -a, -a, -a, 0}},
      // div = (0.2 - 0)/0.1 + (0 - 0.05)/0.1 = 1.5; prhs = -cellvol*div/delt.
      {"divergence source",
       [](Model& m) {
         m.f.U(3, 3) = 0.2;
         m.f.V(3, 2) = 0.05;
       },
       3,
       3,
       {4 * a, -a, -a, -a, -a, -0.01 * 1.5 / 0.01}},
      // First and last interior rows and columns follow the side rules only.
      {"closed neighbour in the first row",
       [](Model& m) { m.g.AC(4, 2) = 0.0; },
       3,
       2,
       {3 * a, -a, -a, -a, 0, 0}},
      {"left wall", [](Model& m) { m.p.KL = kSideFreeSlip; }, 2, 3, {3 * a, -a, 0, -a, -a, 0}},
      {"left periodic", [](Model& m) { m.p.KL = kSidePeriodic; }, 2, 3, {4 * a, -a, -a, -a, -a, 0}},
      {"left pressure",
       [](Model& m) {
         m.p.KL = kSidePressure;
         m.f.p(1, 3) = 250.0;
       },
       2,
       3,
       {4 * a, -a, 0, -a, -a, 250 * a}},
      {"right periodic",
       [](Model& m) { m.p.KR = kSidePeriodic; },
       5,
       3,
       {4 * a, -a, -a, -a, -a, 0}},
      // The right and top sides of fixed pressure use the cell's own gauge pressure.
      {"right pressure",
       [](Model& m) {
         m.p.KR = kSidePressure;
         m.p.PSAT = 20.0;
         m.f.pn(5, 3) = 320.0;
       },
       5,
       3,
       {4 * a, 0, -a, -a, -a, 300 * a}},
      {"top pressure",
       [](Model& m) {
         m.p.KT = kSidePressure;
         start_run_values(m);
         m.f.pn(3, 4) = 100.0;
       },
       3,
       4,
       {4 * a, -a, -a, 0, -a, 100 * a}},
      {"bottom pressure",
       [](Model& m) {
         m.p.KB = kSidePressure;
         m.f.p(3, 1) = 40.0;
       },
       3,
       2,
       {4 * a, -a, -a, -a, 0, 40 * a}},
      {"corner with walls", [](Model&) {}, 2, 2, {2 * a, -a, 0, -a, 0, 0}},
  };
  check_rows(cases, [](Model& m, PressureSystem& ps) { assemble_pressure(m, ps); });
}

TEST(assemble_pressure, SetsTheGaugePressureOfInteriorCells) {
  Model m;
  full_tank(m);
  m.p.PSAT = 5.0;
  m.f.pn.fill(105.0);
  m.f.p.fill(-1.0);
  PressureSystem ps;
  ps.allocate(m.g.imax, m.g.jmax);
  assemble_pressure(m, ps);
  for (int j = 1; j <= m.g.jmax; ++j)
    for (int i = 1; i <= m.g.imax; ++i) {
      const bool interior = i >= 2 && i <= m.g.im1 && j >= 2 && j <= m.g.jm1;
      EXPECT_EQ(m.f.p(i, j), interior ? 100.0 : -1.0) << i << "," << j;
    }
}

TEST(assemble_pressure_soil, StorageAndHeadInSoilRows) {
  const double a = kA;
  // KW = 1e-4, half saturated, pn = 2000: beta = 1/KW + 0.5/2000.
  auto soil = [](Model& m) {
    m.p.ZONESOILON = true;
    m.p.KW = 1e-4;
    m.p.SATURATION = 0.5;
    m.p.PERMEABILITY = 1e-3;
    m.p.PORO = 0.4;
    m.p.Z_SOIL = 3.0;
    m.f.pn.fill(2000.0);
  };
  const double beta = 1.0 / 1e-4 + 0.5 / 2000.0;
  const double store = 9.8 * 0.4 * beta * 0.01 / (0.01 * 1e-3);
  const double head = 9.8 * 0.01 / 0.1;
  const std::vector<RowCase> cases = {
      {"first row over the bottom wall",
       soil,
       3,
       2,
       {3 * a + store, -a, -a, -a, 0, 2000.0 * store + head}},
      {"under a closed cell",
       [&](Model& m) {
         soil(m);
         m.g.AC(3, 4) = 0.0;
       },
       3,
       3,
       {3 * a + store, -a, -a, 0, -a, 2000.0 * store - head}},
      {"above the soil level", soil, 3, 4, {3 * a, -a, -a, 0, -a, 0}},
      // The first step of a run (t = delt) has no storage yet.
      {"first step",
       [&](Model& m) {
         soil(m);
         m.run.t = m.run.delt;
       },
       3,
       2,
       {3 * a, -a, -a, -a, 0, 0}},
      {"empty soil cell",
       [&](Model& m) {
         soil(m);
         m.f.F(3, 2) = 0.0;
       },
       3,
       2,
       {1, 0, 0, 0, 0, 0}},
  };
  check_rows(cases, [](Model& m, PressureSystem& ps) { assemble_pressure_soil(m, ps); });
}

// A tank with some variety: water up to row 3 with a partly filled row 4, a closed cell, a
// porous cell, flow through the faces.
void varied_tank(Model& m) {
  full_tank(m);
  for (int i = 1; i <= m.g.imax; ++i) m.f.F(i, 4) = 0.1 * i;
  m.f.F(5, 4) = 0.0;
  m.g.AC(4, 3) = 0.0;
  m.f.face_materials(3, 2) = pack_face_materials(1, 1, 1, 0);
  for (int ij = 1; ij <= m.g.ncells; ++ij) {
    m.f.U[ij] = 0.01 * (ij % 7) - 0.03;
    m.f.V[ij] = 0.02 * (ij % 5) - 0.04;
  }
  m.f.ACn.allocate(m.g.imax, m.g.jmax);
  for (int ij = 1; ij <= m.g.ncells; ++ij) m.f.ACn[ij] = m.g.AC[ij];
}

TEST(assemble_pressure_paddle, EqualsThePlainSystemWhenNothingMoves) {
  Model plain, paddle;
  varied_tank(plain);
  varied_tank(paddle);
  paddle.run.upaddle = 0.3;
  paddle.run.vpaddle = -0.1;
  PressureSystem a, b;
  a.allocate(6, 5);
  b.allocate(6, 5);
  assemble_pressure(plain, a);
  assemble_pressure_paddle(paddle, b);
  for (int k = 1; k <= plain.g.im2 * plain.g.jm2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a.pdiag[k], b.pdiag[k]);
    EXPECT_EQ(a.peast[k], b.peast[k]);
    EXPECT_EQ(a.pwest[k], b.pwest[k]);
    EXPECT_EQ(a.pnorth[k], b.pnorth[k]);
    EXPECT_EQ(a.psouth[k], b.psouth[k]);
    EXPECT_EQ(a.prhs[k], b.prhs[k]);
  }
}

TEST(assemble_pressure_paddle, SweptVolumeOfACellThePaddleFaceCrosses) {
  Model m;
  full_tank(m);
  m.f.ACn.allocate(6, 5, 1.0);
  m.run.upaddle = 0.4;
  m.g.AC(3, 3) = 0.5;  // the paddle front is inside the cell
  m.g.AR(2, 3) = 0.0;  // its left face is the paddle, closed
  m.g.AC(2, 3) = 0.0;
  m.g.AC(4, 2) = 1.5;  // a cell the paddle has left: no divergence at all
  m.f.U(4, 2) = 1.0;
  PressureSystem ps;
  ps.allocate(6, 5);
  assemble_pressure_paddle(m, ps);
  // div = (1*0 - 0*0)/0.1 - (1 - 0)/0.1*0.4 = -4; prhs = -0.01*div/0.01.
  EXPECT_DOUBLE_EQ(row_of(m, ps, 3, 3).rhs, 4.0);
  EXPECT_EQ(row_of(m, ps, 4, 2).rhs, 0.0);
}

TEST(PressureGhosts, SidesOfFixedPressureAndZeroGradient) {
  Model m;
  full_tank(m);
  RField& p = m.f.p;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) p(i, j) = 10.0 * i + j;
  const SideTable pbc = {0.0, 1.0, 2.0, 3.0, 4.0};

  pressure_ghosts(5, 4, 1.0, 1.0, 1.0, 1.0, pbc, p);
  for (int i = 2; i <= 5; ++i) {
    EXPECT_EQ(p(i, 1), 1.0);
    EXPECT_EQ(p(i, 5), 2.0);
  }
  for (int j = 1; j <= 5; ++j) {  // corners take the left and right values
    EXPECT_EQ(p(1, j), 3.0);
    EXPECT_EQ(p(6, j), 4.0);
  }
  EXPECT_EQ(p(3, 3), 33.0);

  pressure_ghosts(5, 4, 0.0, 0.0, 0.0, 0.0, pbc, p);
  EXPECT_EQ(p(3, 1), 32.0);
  EXPECT_EQ(p(3, 5), 34.0);
  EXPECT_EQ(p(1, 3), 23.0);
  EXPECT_EQ(p(6, 3), 53.0);
  EXPECT_EQ(p(1, 1), p(2, 1));  // after the bottom row was set
  EXPECT_EQ(p(6, 5), p(5, 5));
}

TEST(PressureGuess, ParabolaThroughTheLastThreeSolutions) {
  PressureSystem ps;
  ps.allocate(3, 3);
  RunState s;

  // Zero history: zero guess.
  s.delt = s.deltn = s.deltnn = 0.01;
  extrapolate_pressure_guess(s, ps, 1);
  EXPECT_EQ(ps.psol[1], 0.0);

  // A constant step: 3A - 3B + C, exactly with steps and values exact in binary.
  ps.psol[1] = 5.0, ps.psol1[1] = 2.0, ps.psol2[1] = -1.0;
  s.delt = s.deltn = s.deltnn = 0.25;
  extrapolate_pressure_guess(s, ps, 1);
  EXPECT_EQ(ps.psol[1], 8.0);
  EXPECT_EQ(ps.psol1[1], 5.0);
  EXPECT_EQ(ps.psol2[1], 2.0);

  // Unequal steps: the value of a quadratic in time one step ahead.
  auto f = [](double t) { return 1.0 + 2.0 * t + 3.0 * t * t; };
  ps.psol[1] = f(0.0), ps.psol1[1] = f(-0.2), ps.psol2[1] = f(-0.5);
  s.delt = 0.1, s.deltn = 0.2, s.deltnn = 0.3;
  extrapolate_pressure_guess(s, ps, 1);
  EXPECT_NEAR(ps.psol[1], f(0.1), 1e-13);
  EXPECT_EQ(s.deltn, 0.1);
  EXPECT_EQ(s.deltnn, 0.2);
}

// A channel periodic in x, 8 interior columns by 4 rows, water in rows 2..4 under an empty
// row, walls at the bottom and top.
void periodic_channel(Model& m) {
  m.p.RHOF = kRho;
  m.p.KL = m.p.KR = kSidePeriodic;
  m.p.KB = m.p.KT = kSideFreeSlip;
  m.p.ERRICCG = 1e-12;
  test::make_tiny_model(m, 10, 6);
  m.run.delt = 0.01;
  m.run.t = 0.01;
  test::fill_rows(m, 4);
  m.run.iter = 0;
  apply_boundary_conditions(m, kBcPlain);
}

// Net outflow of cell (i, j) through its four faces.
double divergence(const Model& m, int i, int j) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  return (g.AR(i, j) * f.U(i, j) - g.AR(i - 1, j) * f.U(i - 1, j)) / g.delx[i] +
         (g.AT(i, j) * f.V(i, j) - g.AT(i, j - 1) * f.V(i, j - 1)) / g.dely[j];
}

TEST(PeriodicChannel, SystemWrapsAroundAndCouplesTheCopyColumn) {
  Model m;
  periodic_channel(m);
  PressureSystem ps;
  ps.allocate(m.g.imax, m.g.jmax);
  assemble_pressure(m, ps);
  const RowWrap wrap = fold_periodic_columns(m, ps);
  const int nx = m.g.im2;  // 8: columns 2..9, column 9 is the copy of column 2
  ASSERT_NE(wrap.c, nullptr);
  EXPECT_EQ(wrap.col, nx - 1);
  for (int j = 2; j <= 4; ++j) {
    SCOPED_TRACE(j);
    const int k0 = (j - 2) * nx;
    EXPECT_DOUBLE_EQ(wrap.c[j - 2], -kA);  // the face between columns 8 and 2
    EXPECT_EQ(ps.pwest[k0 + 1], 0.0);      // taken over by the wrap
    EXPECT_EQ(ps.peast[k0 + nx - 1], 0.0);
    EXPECT_EQ(ps.peast[k0 + nx], 0.0);  // no link from a row end to the next row
    EXPECT_EQ(ps.pdiag[k0 + nx], 1.0);  // the copy column is an identity
    EXPECT_EQ(ps.pnorth[k0 + nx], 0.0);
    EXPECT_EQ(ps.prhs[k0 + nx], 0.0);
  }
  // The empty row above the water has no periodic coupling: no water either side of the face.
  EXPECT_EQ(wrap.c[3], 0.0);

  // The wrapped system solves for a pressure that is periodic in x.
  const int n = nx * m.g.jm2;
  std::vector<double> want(n, 0.0), b(n), x(n, 0.0);
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 8; ++i)
      want[(j - 2) * nx + (i - 2)] = std::cos(2.0 * std::numbers::pi * (i - 2) / 7.0) + 0.5 * j;
  const FivePointMatrix A{
      ps.pdiag.cells(), ps.peast.cells(), ps.pnorth.cells(), nx, m.g.jm2, &wrap};
  matvec5(A, want.data(), b.data());
  std::vector<double> D(n), r(n), z(n), pd(n);
  ps.pfill.fill(0.0);  // the pressure step clears the fill-in before every solve
  int nit = 1000;
  CgMeasures mz;
  std::ostringstream out;
  solve_iccg(A, {D.data(), ps.pwest.cells(), ps.pfill.cells(), ps.psouth.cells()}, x.data(),
             b.data(), {r.data(), z.data(), pd.data()}, nit, 1e-13, mz, out);
  EXPECT_LT(nit, 1000);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(x[k], want[k], 1e-9) << k;
}

class PeriodicChannelSolver : public ::testing::TestWithParam<const char*> {};

TEST_P(PeriodicChannelSolver, PressureStepLeavesEveryWaterCellDivergenceFree) {
  Model m;
  periodic_channel(m);
  m.p.PRESSURE_SOLVER = GetParam();
  parse_options(m.p);
  std::ostringstream out;
  m.console = &out;
  // A velocity field periodic in x but far from divergence-free, plus a gravity kick.
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 8; ++i) {
      m.f.U(i, j) = 0.3 * std::sin(2.0 * std::numbers::pi * (i - 2) / 7.0 + j);
      m.f.V(i, j) = m.run.delt * m.p.GY;
    }
  apply_boundary_conditions(m, kBcPlain);
  PressureSystem ps;
  pressure_step(m, ps);
  velocity_correction(m);
  apply_boundary_conditions(m, kBcPlain);

  EXPECT_GT(m.run.iter, 0);
  EXPECT_FALSE(m.run.stop_run);
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 9; ++i) EXPECT_NEAR(divergence(m, i, j), 0.0, 1e-7) << i << "," << j;
  // The copy column and the boundary cells carry the periodic values.
  for (int j = 2; j <= 4; ++j) {
    EXPECT_EQ(m.f.p(9, j), m.f.p(2, j));
    EXPECT_EQ(m.f.U(1, j), m.f.U(8, j));
    EXPECT_EQ(m.f.U(9, j), m.f.U(2, j));
  }
  EXPECT_NE(out.str().find("Solver Iterations"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, PeriodicChannelSolver,
                         ::testing::Values("iccg", "multigrid"));

// A closed tank, water in rows 2..3, dropped by one gravity kick.
void kicked_tank(Model& m) {
  m.p.RHOF = kRho;
  test::make_tiny_model(m, 6, 6);
  m.run.delt = 0.01;
  m.run.t = 0.01;
  test::fill_rows(m, 3);
  for (int j = 2; j <= 3; ++j)
    for (int i = 2; i <= 5; ++i) m.f.V(i, j) = m.run.delt * m.p.GY;
  apply_boundary_conditions(m, kBcPlain);
}

TEST(PressureStep, IterationLimitOfTheCase) {
  test::WorkDir dir;
  int needed = 0;
  {
    Model m;
    kicked_tank(m);
    std::ostringstream out;
    m.console = &out;
    PressureSystem ps;
    pressure_step(m, ps);
    needed = m.run.iter;
  }
  ASSERT_GT(needed, 1);
  for (int limit : {needed, needed - 1}) {
    SCOPED_TRACE(limit);
    Model m;
    kicked_tank(m);
    m.p.ITMXICCG = limit;
    std::ostringstream out;
    m.console = &out;
    PressureSystem ps;
    const PressureSolve solve = pressure_step(m, ps);
    velocity_correction(m);
    apply_boundary_conditions(m, kBcPlain);
    const bool over = needed > limit;
    EXPECT_EQ(solve.over_limit, over);
    EXPECT_EQ(solve.nit, m.run.iter);
    EXPECT_EQ(m.run.stop_run, over);
    EXPECT_EQ(m.run.nonconv_count, over ? 1 : 0);
    EXPECT_EQ(out.str().find("IMPLCTP pressure solution for cycle") != std::string::npos, over);
    EXPECT_EQ(out.str().find("\ndid not converge after") != std::string::npos, over);
    // The pressure is stored and the velocities corrected either way.
    EXPECT_GT(m.f.p(3, 2), 0.0);
    EXPECT_NEAR(m.f.V(3, 2), 0.0, 1e-6);
  }
}

}  // namespace
}  // namespace tessola
