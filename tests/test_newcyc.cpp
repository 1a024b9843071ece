#include <gtest/gtest.h>

#include <sstream>

#include "support/tiny_model.hpp"
#include "time/new_cycle.hpp"

namespace tessola {
namespace {

struct NewcycModel : ::testing::Test {
  Model m;
  std::ostringstream out;
  void SetUp() override {
    m.console = &out;
    m.p.DELT = 0.25;
    m.p.AUTOT = 0.0;  // a fixed step: the bookkeeping alone
    test::make_tiny_model(m, 5, 4);
    m.run.delt = 0.25;
    m.derived.dtmin = double(1.0e-4f) * 0.25;
  }
  // Runs new-cycle steps until stop_run, as the main loop does.
  int run() {
    int calls = 0;
    while (!m.run.stop_run && calls < 1000) {
      new_cycle(m);
      ++calls;
    }
    return calls;
  }
};

TEST_F(NewcycModel, ZeroFinalTimeEndsInTheFirstStep) {
  m.run.TWFIN = 0.0;
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(m.run.ncyc, 0);
  EXPECT_EQ(m.run.t, 0.25);  // the final time is advanced by one step
}

TEST_F(NewcycModel, AdvancesByDeltUntilTheFinalTime) {
  m.run.TWFIN = 1.0;
  m.run.iter = 7;
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(m.run.t, 1.0);
  EXPECT_EQ(m.run.ncyc, 3);  // the step that reaches TWFIN does not count
  EXPECT_EQ(m.run.iter, 0);
}

// The velocities keep their values: the momentum step sets every face from Un, Vn itself
// (BothSchemes.StageStartsFromUnAndAddsGravity starts it from left-over U, V).
TEST_F(NewcycModel, StartOfCycleCopiesKeepTheVelocities) {
  m.run.TWFIN = 10.0;
  m.f.U[7] = 1.5, m.f.V[7] = -2.0, m.f.p[7] = 3.0, m.f.F[7] = 0.5, m.f.nf[7] = kNfEmptyAbove,
  m.f.k[7] = 0.1;
  new_cycle(m);
  EXPECT_EQ(m.f.Un[7], 1.5);
  EXPECT_EQ(m.f.Vn[7], -2.0);
  EXPECT_EQ(m.f.U[7], 1.5);
  EXPECT_EQ(m.f.V[7], -2.0);
  EXPECT_EQ(m.f.pn[7], 3.0);
  EXPECT_EQ(m.f.Fn[7], 0.5);
  EXPECT_EQ(m.f.nfn[7], kNfEmptyAbove);
  EXPECT_EQ(m.f.kn[7], 0.1);
  EXPECT_EQ(m.run.ncyc, 1);
}

TEST_F(NewcycModel, RepeatedCycleTakesNoCopies) {
  m.run.TWFIN = 10.0;
  m.p.AUTOT = 1.0;
  m.run.t = 1.0;
  m.run.ncyc = 4;
  m.run.repeat_cycle = true;
  m.f.U[7] = 1.5;
  m.f.Un[7] = 0.5;
  m.f.F[7] = 0.3;
  m.f.Fn[7] = 0.9;
  new_cycle(m);
  EXPECT_EQ(m.f.Un[7], 0.5);  // no copy taken
  EXPECT_EQ(m.f.U[7], 0.0);   // the undone cycle's fields are restored
  EXPECT_EQ(m.f.F[7], 0.9);
  EXPECT_EQ(m.run.ncyc, 4);  // stepped back, then forward again
  EXPECT_EQ(m.run.t, 0.75 + m.run.delt);
  EXPECT_LT(m.run.delt, 0.25);
}

TEST_F(NewcycModel, StepAtDtminEndsTheRunAtTheNextStep) {
  m.p.TWFIN = 10.0;
  start_run_values(m);
  m.run.delt = m.derived.dtmin;
  new_cycle(m);
  EXPECT_FALSE(m.run.stop_run);
  const double t = m.run.t;
  EXPECT_EQ(m.run.TWFIN, double(0.999f) * t);
  EXPECT_EQ(m.p.TWFIN, 10.0);  // the case key is not rewritten
  new_cycle(m);
  EXPECT_TRUE(m.run.stop_run);
  EXPECT_EQ(m.run.t, t);
  EXPECT_EQ(m.run.ncyc, 1);
}

TEST_F(NewcycModel, RepeatedNonConvergenceKillsTheRun) {
  m.run.TWFIN = 10.0;
  m.run.nonconv_count = 5;
  new_cycle(m);
  EXPECT_TRUE(m.run.stop_run);
  EXPECT_EQ(m.run.ncyc, 1);
  EXPECT_NE(out.str().find("Kill TESSOLA terminated prematurely in NEWCYC on "), std::string::npos);
}

TEST_F(NewcycModel, TopOfTypeSevenSwitchesViscosityAndWall) {
  m.p.TWFIN = 10.0;
  m.p.KT = kSideSpecial;
  m.p.AA = 0.1;
  m.p.H0 = 0.3;
  start_run_values(m);
  m.run.t = 0.2;
  new_cycle(m);
  EXPECT_EQ(m.run.XNU, 0.0);
  EXPECT_EQ(m.derived.xmu, 0.0);
  EXPECT_EQ(m.run.KT, 7);
  new_cycle(m);  // t = 0.45 > H0
  EXPECT_EQ(m.run.KT, 1);
  // The case keys keep the values read from the case.
  EXPECT_EQ(m.p.KT, 7);
  EXPECT_EQ(m.p.XNU, double(1.0e-6f));
}

}  // namespace
}  // namespace tessola
