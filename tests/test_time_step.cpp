#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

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

// In still fluid no stability limit binds: the step follows the pressure solver and the free
// surface. Each case is one choice of the step from 0.01 with the previous cycle's iterations
// already recorded.
TEST_F(TimeStepModel, StillFluidStepFollowsTheSolverAndTheSurface) {
  struct Case {
    const char* name;
    int iter, iter_prev;  // solver iterations of this cycle and of the one before
    double vof_margin;
    double factor;  // the step is multiplied by it
    const char* code;
  };
  // ITMXICCG, and iteration counts of an easy, an ordinary and a struggling solve.
  const int limit = kEasySolveIterations + 10;
  const int few = kEasySolveIterations - 1, ordinary = kEasySolveIterations + 5, over = limit + 1;
  const Case cases[] = {
      {"ordinary solve, surface near its limit", ordinary, ordinary, 0.5, kStepGrowth, "g "},
      {"ordinary solve, margin exactly 1", ordinary, ordinary, 1.0, kStepGrowth, "g "},
      {"ordinary solve, wide margin", ordinary, ordinary, 5.0, kStepGrowthWideMargin, "g "},
      {"easy solve whatever the margin", few, ordinary, 5.0, kStepGrowthEasySolve, "g "},
      {"easy solve, narrow margin", few, ordinary, 0.5, kStepGrowthEasySolve, "g "},
      {"a solve of just the easy count is not easy", kEasySolveIterations, ordinary, 0.5,
       kStepGrowth, "g "},
      {"one struggling cycle after an easy one", over, few, 0.5, kStepGrowth, "g "},
      {"an easy cycle after a struggling one", few, over, 0.5, kStepGrowthEasySolve, "g "},
      {"at the iteration limit is not struggling", limit, over, 0.5, kStepGrowth, "g "},
      {"two struggling cycles", over, over + 1, 5.0, kStepShrink, "d "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.p.ITMXICCG = limit;
    m.run.delt = 0.01;
    m.run.iter = c.iter, m.run.iter_prev = c.iter_prev;
    m.run.vof_margin = c.vof_margin;
    choose_time_step(m);
    EXPECT_EQ(m.run.delt, 0.01 * c.factor);
    EXPECT_EQ(m.run.dtcode, c.code);
    if (c.factor > 1.0)
      EXPECT_GT(m.run.delt, 0.01);
    else
      EXPECT_LT(m.run.delt, 0.01);
    EXPECT_EQ(m.run.iter_prev, c.iter);  // the next cycle sees this one's iterations
  }
}

// The solver's history is carried from cycle to cycle: one struggling cycle lets the step grow,
// the second in a row shrinks it.
TEST_F(TimeStepModel, TwoStrugglingCyclesInARowShrinkTheStep) {
  m.p.ITMXICCG = 30;
  m.run.iter = 10;
  choose_time_step(m);
  const double after_easy = m.run.delt;
  m.run.iter = 31;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, after_easy * kStepGrowth);
  EXPECT_EQ(m.run.dtcode, "g ");
  m.run.iter = 32;
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, after_easy * kStepGrowth * kStepShrink);
  EXPECT_EQ(m.run.dtcode, "d ");
}

// Growing cycle after cycle, the step reaches DTMAX exactly and stays there.
TEST_F(TimeStepModel, GrowthStopsAtDtmax) {
  m.p.DTMAX = 0.0123;
  m.run.iter = 3;
  double before = m.run.delt;
  int cycles = 0;
  for (; cycles < 100 && m.run.delt < m.p.DTMAX; ++cycles) {
    choose_time_step(m);
    EXPECT_GT(m.run.delt, before);
    EXPECT_LE(m.run.delt, m.p.DTMAX);
    before = m.run.delt;
  }
  EXPECT_GT(cycles, 1);  // it took several cycles of growth
  EXPECT_EQ(m.run.delt, m.p.DTMAX);
  EXPECT_EQ(m.run.dtcode, "m ");
  choose_time_step(m);
  EXPECT_EQ(m.run.delt, m.p.DTMAX);
  EXPECT_EQ(m.run.dtcode, "m ");
}

// The Courant limit CON over the largest start-of-cycle velocity-to-spacing ratio decides over
// the growth, and names the face that set it; of faces with equal ratios (equal speeds over the
// same spacing) the last in the scan, rows from the bottom, each from the left.
TEST_F(TimeStepModel, CourantLimitDecidesWithItsCell) {
  struct Face {
    int i, j;
    double velocity;
  };
  struct Case {
    const char* name;
    std::vector<Face> u, v;  // start-of-cycle velocities set
    bool by_u;               // the limit comes from a U face (else a V face)
    int i, j;                // the face named
  };
  const Case cases[] = {
      {"u decides", {{3, 2, 10.0}}, {{4, 3, -5.0}}, true, 3, 2},
      {"v decides", {{3, 2, 2.0}}, {{4, 3, -50.0}}, false, 4, 3},
      {"tie goes to the later u face", {{3, 2, -10.0}, {3, 3, 10.0}, {5, 2, 4.0}}, {}, true, 3, 3},
      {"tie goes to the later v face", {}, {{2, 3, 10.0}, {4, 3, -10.0}, {5, 2, 4.0}}, false, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::at_rest_after_new_cycle(m);
    m.run.delt = 0.01;
    m.run.iter = 50;
    double ratio = 0.0;
    for (const Face& u : c.u) {
      m.f.Un(u.i, u.j) = u.velocity;
      ratio = std::max(ratio, std::abs(u.velocity) / (m.g.xi[u.i + 1] - m.g.xi[u.i]));
    }
    for (const Face& v : c.v) {
      m.f.Vn(v.i, v.j) = v.velocity;
      ratio = std::max(ratio, std::abs(v.velocity) / (m.g.yj[v.j + 1] - m.g.yj[v.j]));
    }
    choose_time_step(m);
    EXPECT_EQ(m.run.delt, m.p.CON / ratio);
    EXPECT_LT(m.run.delt, 0.01 * kStepGrowth);  // the limit, not the growth, decided
    EXPECT_EQ(m.run.dtcode, c.by_u ? "cx" : "cy");
    EXPECT_EQ(m.run.dt_i, c.i);
    EXPECT_EQ(m.run.dt_j, c.j);
  }
}

// A cycle the free surface asked to repeat is undone: time and cycle count go back, the fields
// return to their start-of-cycle copies, and the step is cut before the usual rules apply.
TEST_F(TimeStepModel, RepeatedCycleRestoresTheStartOfCycleFieldsAndCutsTheStep) {
  m.run.iter = 50;
  m.run.t = 1.0;
  m.run.ncyc = 7;
  m.run.repeat_cycle = true;
  m.f.F(3, 3) = 0.2, m.f.Fn(3, 3) = 0.7;
  m.f.p(3, 3) = 9.0, m.f.pn(3, 3) = 4.0;
  m.f.U(3, 3) = 1.0, m.f.k(3, 3) = 1.0, m.f.kn(3, 3) = 2.0;
  m.f.nf(3, 3) = kNfEmpty, m.f.nfn(3, 3) = kNfEmptyAbove;
  choose_time_step(m);
  EXPECT_EQ(m.run.t, 1.0 - 0.01);
  EXPECT_EQ(m.run.ncyc, 6);
  EXPECT_EQ(m.run.nrepeat, 1);
  EXPECT_FALSE(m.run.repeat_cycle);
  EXPECT_EQ(m.f.F(3, 3), 0.7);
  EXPECT_EQ(m.f.p(3, 3), 4.0);
  EXPECT_EQ(m.f.U(3, 3), 0.0);
  EXPECT_EQ(m.f.k(3, 3), 2.0);
  EXPECT_EQ(m.f.nf(3, 3), kNfEmptyAbove);
  // The cut step then grows as any other: smaller than the undone one, by the cut and one growth.
  EXPECT_LT(m.run.delt, 0.01);
  EXPECT_EQ(m.run.delt, 0.01 * kRepeatStepCut * kStepGrowth);
  EXPECT_EQ(m.run.dtcode, "g ");
  // Only a repetition cuts: the next cycle grows from there.
  const double cut = m.run.delt;
  choose_time_step(m);
  EXPECT_EQ(m.run.nrepeat, 1);
  EXPECT_EQ(m.run.delt, cut * kStepGrowth);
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

// A step at the floor itself is still allowed.
TEST_F(TimeStepModel, StepAtTheFloorGoesOn) {
  m.p.DTMAX = 1.0;
  m.run.iter = 50;
  m.run.delt = m.p.DTMAX * kStepFloorOfDtmax;
  choose_time_step(m);
  EXPECT_FALSE(m.run.stop_run);
  EXPECT_EQ(m.run.delt, m.p.DTMAX * kStepFloorOfDtmax * kStepGrowth);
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
