#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/tiny_model.hpp"
#include "time/time_step.hpp"

namespace tessola {
namespace {

struct TimeStepModel : ::testing::Test {
  Model m;
  std::ostringstream out;
  void SetUp() override {
    m.console = &out;
    m.p.DELT = 0.01;
    test::make_tiny_model(m, 6, 5, 0.1, 0.1);
    m.run.delt = 0.01;
  }
};

TEST_F(TimeStepModel, StillFluidGrowsByTheGrowthFactorUpToDtmax) {
  m.run.iter = 50;  // no easy-convergence bonus
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, 0.01 * 1.005);
  EXPECT_EQ(m.run.dtcode, "g ");
  m.run.iter = 3;  // fewer than 20 iterations: 5 % whatever the VOF margin says
  m.run.vof_margin = 5.0;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, 0.01 * 1.005 * 1.05);
  m.p.DTMAX = 0.0106;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, 0.0106);
  EXPECT_EQ(m.run.dtcode, "m ");
}

TEST_F(TimeStepModel, CourantLimitDecidesWithItsCell) {
  m.run.iter = 50;
  m.f.Un(3, 2) = 10.0;  // ur = 100 per second
  m.f.Vn(4, 3) = -5.0;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, m.p.CON / (10.0 / (m.g.xi[4] - m.g.xi[3])));
  EXPECT_EQ(m.run.dtcode, "cx");
  EXPECT_EQ(m.run.dt_i, 3);
  EXPECT_EQ(m.run.dt_j, 2);
}

TEST_F(TimeStepModel, TwoStrugglingCyclesShrinkTheStep) {
  m.p.ITMXICCG = 30;
  m.run.iter = 31;
  choose_time_step(m);  // the previous cycle was fine: no shrink yet
  EXPECT_EQ(m.run.delt, 0.01 * 1.005);
  m.run.iter = 32;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, 0.01 * 1.005 * 0.99);
  EXPECT_EQ(m.run.dtcode, "d ");
}

TEST_F(TimeStepModel, RepeatedCycleRestoresTheStartOfCycleFields) {
  m.run.iter = 50;
  m.run.t = 1.0;
  m.run.ncyc = 7;
  m.run.repeat_cycle = true;
  m.f.F(3, 3) = 0.2, m.f.Fn(3, 3) = 0.7;
  m.f.p(3, 3) = 9.0, m.f.pn(3, 3) = 4.0;
  m.f.U(3, 3) = 1.0, m.f.k(3, 3) = 1.0, m.f.kn(3, 3) = 2.0;
  m.f.nf(3, 3) = 6, m.f.nfn(3, 3) = 3;
  choose_time_step(m);
  EXPECT_EQ(m.run.t, 1.0 - 0.01);
  EXPECT_EQ(m.run.ncyc, 6);
  EXPECT_EQ(m.run.nrepeat, 1);
  EXPECT_FALSE(m.run.repeat_cycle);
  EXPECT_EQ(m.f.F(3, 3), 0.7);
  EXPECT_EQ(m.f.p(3, 3), 4.0);
  EXPECT_EQ(m.f.U(3, 3), 0.0);
  EXPECT_EQ(m.f.k(3, 3), 2.0);
  EXPECT_EQ(m.f.nf(3, 3), 3);
  // The limits still apply after the 80 % cut.
  EXPECT_EQ(m.run.delt, 0.01 * double(0.8f) * 1.005);
}

TEST_F(TimeStepModel, CollapsedStepStopsTheRun) {
  m.p.DTMAX = 1.0;
  m.run.delt = 1.0e-7;
  m.out.log.open("/dev/null");
  choose_time_step(m);
  EXPECT_TRUE(m.run.stop_run);
  EXPECT_EQ(m.run.delt, 1.0e-7);
  EXPECT_NE(out.str().find(" delt 1e-07 is less than 1.0e-6*dtmax "), std::string::npos)
      << out.str();
}

// The viscous limit is the least over the cells of the area term dx²dy²/(dx²+dy²) over
// 3 (XNU + numax), numax the largest eddy viscosity met so far in the scan (rows from the
// bottom, each from the left). Uneven spacings and eddy viscosities that rise, fall and tie
// along the scan put the least value in different places; the step must be the cell-by-cell
// minimum to the last bit, and its cell the one where numax was last raised.
TEST_F(TimeStepModel, ViscousLimitIsTheCellByCellMinimum) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  for (int i = 1; i <= imax; ++i) m.g.delx[i] = 0.1 / (1.0 + 0.37 * ((i * 5) % 7));
  for (int j = 1; j <= jmax; ++j) m.g.dely[j] = 0.1 / (1.0 + 0.53 * ((j * 3) % 5));
  struct Case {
    const char* name;
    double (*nut)(int i, int j);
  };
  const Case cases[] = {
      {"laminar", [](int, int) { return 0.0; }},
      {"rising", [](int i, int j) { return 0.1 * (i + 7 * j); }},
      {"falling", [](int i, int j) { return 5.0 / (i + 7 * j); }},
      {"ties and steps", [](int i, int j) { return 0.5 * ((i + j) % 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.run.iter = 50;
    m.run.delt = 0.01;
    m.p.DTMAX = 1.0;
    m.run.XNU = 0.05;
    for (int j = 1; j <= jmax; ++j)
      for (int i = 1; i <= imax; ++i) m.f.NuT(i, j) = c.nut(i, j);
    double numax = m.derived.division_floor, dtvis = 1.0e10;
    int ni = 0, nj = 0;
    for (int j = 2; j <= jmax - 1; ++j)
      for (int i = 1; i <= imax - 1; ++i) {
        if (m.f.NuT(i, j) >= numax) numax = m.f.NuT(i, j), ni = i, nj = j;
        const double dx2 = m.g.delx[i] * m.g.delx[i], dy2 = m.g.dely[j] * m.g.dely[j];
        dtvis = std::min(dtvis, (dx2 * dy2 / (dx2 + dy2)) / (3.0 * (m.run.XNU + numax) + 1e-60));
      }
    ASSERT_LT(dtvis, 0.01);  // the viscous limit decides
    choose_time_step(m);
    EXPECT_EQ(m.run.delt, dtvis);
    EXPECT_EQ(m.run.dtcode, "v ");
    EXPECT_EQ(m.run.dt_i, ni);
    EXPECT_EQ(m.run.dt_j, nj);
  }
}

TEST_F(TimeStepModel, FixedStepKeepsDelt) {
  m.p.AUTOT = 0.0;
  m.f.Un(3, 2) = 100.0;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, 0.01);
  EXPECT_EQ(m.run.dtcode, "f ");
}

TEST_F(TimeStepModel, PorousFrictionLimit) {
  m.run.iter = 50;
  m.g.porous_model = 2;
  for (RLine* l : {&m.g.por_n, &m.g.por_alpha, &m.g.por_beta, &m.g.por_gamma, &m.g.por_d50,
                   &m.g.por_a, &m.g.por_b, &m.g.por_c})
    l->allocate(2, 1.0);
  m.g.por_a[2] = 500.0, m.g.por_b[2] = 0.0, m.g.por_c[2] = 2.0, m.g.por_d50[2] = 0.01;
  m.g.matid(3, 3) = 2;
  m.g.Porosity(3, 3) = 0.4;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, 1.0 / 250.0);
  EXPECT_EQ(m.run.dtcode, "ps");
}

}  // namespace
}  // namespace tessola
