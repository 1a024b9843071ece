// Wave generation at the boundary: the target elevation and the row
// velocities from the input series, the static paddle's absorption, the
// moving paddle's motion, histories, drift fit and its geometry in the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "boundary/boundary_conditions.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "waves/paddle_geometry.hpp"
#include "waves/paddle_motion.hpp"
#include "waves/wave_generation.hpp"

namespace tessola {
namespace {

using test::fill_rows;
using test::Gravity;
using test::kGravities;
using test::make_tiny_model;

// Surface series of three records at t = 0, 1, 2 with distinct values per row.
void set_series(Model& m, std::vector<double> t, std::vector<double> eta) {
  BoundaryState& b = m.boundary;
  b.nser = static_cast<int>(t.size());
  b.nlev = m.g.jmax;
  b.ser_t.assign(1, 0.0);
  b.ser_eta.assign(1, 0.0);
  b.ser_t.insert(b.ser_t.end(), t.begin(), t.end());
  b.ser_eta.insert(b.ser_eta.end(), eta.begin(), eta.end());
  b.ser_u.assign(b.nser * b.nlev + 1, 0.0);
  b.ser_v.assign(b.nser * b.nlev + 1, 0.0);
  for (int k = 1; k <= b.nser; ++k)
    for (int j = 1; j <= b.nlev; ++j) {
      b.ser_u[(k - 1) * b.nlev + j] = 0.1 * k + 0.01 * j;
      b.ser_v[(k - 1) * b.nlev + j] = -0.05 * k * k + 0.001 * j;
    }
  b.ser_tend = b.ser_t[b.nser];
  b.ser_on = true;
}

void set_paddle_series(Model& m, std::vector<double> t, std::vector<double> x,
                       std::vector<double> u) {
  BoundaryState& b = m.boundary;
  b.npad = static_cast<int>(t.size());
  b.pad_t = {0.0}, b.pad_x = {0.0}, b.pad_u = {0.0};
  b.pad_t.insert(b.pad_t.end(), t.begin(), t.end());
  b.pad_x.insert(b.pad_x.end(), x.begin(), x.end());
  b.pad_u.insert(b.pad_u.end(), u.begin(), u.end());
}

TEST(EtaTarget, InterpolatesAndEndsWithTheSeries) {
  Model m;
  make_tiny_model(m, 6, 6);
  set_series(m, {0.0, 1.0, 2.0, 3.0}, {0.0, 0.02, -0.01, 0.03});
  struct Case {
    double t;
    int kser;
    double eta;
    bool on_after;
  };
  // A time on a record uses the interval after it and so returns that record.
  for (Case c :
       {Case{0.0, 2, 0.0, true}, Case{0.25, 2, 0.02 * 0.25, true}, Case{1.0, 3, 0.02, true},
        Case{1.5, 3, 0.02 + (-0.03) * 0.5 / 1.0, true}, Case{2.0, 4, -0.01, false}}) {
    SCOPED_TRACE(c.t);
    m.boundary.ser_on = true;
    m.run.t = c.t;
    eta_target(m);
    EXPECT_EQ(m.boundary.kser, c.kser);
    EXPECT_EQ(m.boundary.eta_t, c.eta);
    EXPECT_EQ(m.boundary.eta_b, c.eta);
    EXPECT_EQ(m.boundary.ser_on, c.on_after);
  }
  // A repeated cycle steps back in time: the search starts over.
  m.boundary.ser_on = true;
  m.run.t = 0.5;
  eta_target(m);
  EXPECT_EQ(m.boundary.kser, 2);
  EXPECT_EQ(m.boundary.eta_t, 0.02 * 0.5);
  m.run.t = 2.0;
  eta_target(m);
  // Once the series has ended the target drops to the still water at once.
  m.run.t = 2.5;
  eta_target(m);
  EXPECT_EQ(m.boundary.eta_t, 0.0);
  EXPECT_EQ(m.boundary.eta_b, 0.0);
  EXPECT_EQ(series_u(m, 3), 0.0);
}

TEST(EtaTarget, BeforeTheFirstRecordAndSingleRecordHoldTheFirstValue) {
  Model m;
  make_tiny_model(m, 6, 6);
  set_series(m, {0.5, 1.0}, {0.01, 0.02});
  m.run.t = 0.1;
  eta_target(m);
  EXPECT_EQ(m.boundary.eta_t, 0.01);
  EXPECT_EQ(series_u(m, 2), m.boundary.ser_u_at(2, 1));
  set_series(m, {0.5}, {0.04});
  eta_target(m);
  EXPECT_EQ(m.boundary.eta_t, 0.04);
  EXPECT_FALSE(m.boundary.ser_on);
}

class StaticPaddle : public ::testing::Test {
 protected:
  void SetUp() override {
    m.p.WAVE_TYPE = "static-paddle";
    parse_options(m.p);
    m.p.KL = kSideInflow, m.p.KR = kSideFreeSlip, m.p.KB = kSideFreeSlip, m.p.KT = kSideFreeSlip;
    make_tiny_model(m, 8, 8);
    fill_rows(m, 5);
    set_series(m, {0.0, 1.0, 2.0}, {0.0, 0.05, 0.0});
    apply_boundary_conditions(m, kBcPlain);  // t = 0: reference heights
  }
  Model m;
};

// Above the generated level the boundary cell carries no flow on either
// generating side: the series holds its surface velocity in the rows above
// the crest, and on the right side (whose rule lacked this) that velocity
// drove the empty rows next to the generator.
TEST(StaticGeneration, RowsAboveTheGeneratedLevelCarryNoFlowOnEitherSide) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "left");
    Model m;
    m.p.WAVE_TYPE = "static-paddle";
    if (right) m.p.WAVE_GENERATION_SIDE = "right";
    parse_options(m.p);
    m.p.KL = right ? kSideFreeSlip : kSideInflow, m.p.KR = right ? kSideInflow : kSideFreeSlip,
    m.p.KB = kSideFreeSlip, m.p.KT = kSideFreeSlip;
    m.p.AA = 0.0;
    make_tiny_model(m, 8, 8);
    fill_rows(m, 4);  // 0.3 m of water: rows 2..4
    set_series(m, {0.0, 1.0, 2.0}, {0.0, 0.05, 0.0});
    // Generation on the right runs the paddle stages with a paddle at rest
    // outside the mesh.
    set_paddle_series(m, {0.0, 2.0}, {0.0, 0.0}, {0.0, 0.0});
    m.f.ACn = m.g.AC;
    apply_boundary_conditions(m, kBcPlain);
    m.run.t = 0.5;  // target 0.025 m above still water: row 5 a quarter full
    for (int ij = 1; ij <= m.g.ncells; ++ij) m.f.p[ij] = 100.0 + ij;
    m.f.F(right ? m.g.im1 : 2, 5) = 0.2;  // the interior column reaches into row 5 only
    apply_boundary_conditions(m, kBcPlain);
    const int ib = right ? m.g.imax : 1;  // boundary column
    const int iu = right ? m.g.im1 : 1;   // generating face
    EXPECT_DOUBLE_EQ(m.f.F(ib, 5), 0.25);
    // Row 5 holds water: it takes the series.
    EXPECT_NE(m.f.U(iu, 5), 0.0);
    EXPECT_NE(m.f.V(ib, 5), 0.0);
    for (int j = 6; j <= 7; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(m.f.F(ib, j), 0.0);
      EXPECT_EQ(m.f.U(iu, j), 0.0);
      EXPECT_EQ(m.f.V(ib, j), 0.0);
      EXPECT_EQ(m.f.p(ib, j), 0.0);
    }
  }
}

TEST_F(StaticPaddle, WithoutAbsorptionTheRowTakesTheSeries) {
  m.p.AA = 0.0;
  m.run.t = 0.75;
  m.f.F(2, 5) = 0.3;  // the column has moved away from the target
  apply_boundary_conditions(m, kBcPlain);
  const double w = 0.75;
  for (int j = 2; j <= 6; ++j) {
    SCOPED_TRACE(j);
    const double u0 = m.boundary.ser_u_at(j, 1), u1 = m.boundary.ser_u_at(j, 2);
    const double v0 = m.boundary.ser_v_at(j, 1), v1 = m.boundary.ser_v_at(j, 2);
    EXPECT_EQ(m.f.U(1, j), u0 + w * (u1 - u0));
    EXPECT_EQ(m.f.V(1, j), v0 + w * (v1 - v0));
  }
}

// The surplus goes out at the long-wave velocity of the case's gravity.
TEST_F(StaticPaddle, AbsorptionPushesBackTheSurplusHeight) {
  m.p.AA = 1.0;
  EXPECT_DOUBLE_EQ(m.boundary.H0, 0.4);  // the generating column's water replaces H0
  m.run.t = 0.5;
  m.f.F(2, 6) = 0.5;  // 0.05 m above still water
  m.boundary.hl0 = m.boundary.eta_b + m.boundary.hgen0;
  for (const Gravity c : kGravities) {
    SCOPED_TRACE(c.GY);
    m.p.GY = c.GY;
    apply_boundary_conditions(m, kBcPlain);
    const double hl = 0.45;
    EXPECT_DOUBLE_EQ(m.boundary.hl, hl);
    const double target = 0.025;  // eta at t = 0.5
    EXPECT_DOUBLE_EQ(m.boundary.eta_b, target);
    const double w = 0.5;
    const double u =
        m.boundary.ser_u_at(3, 1) + w * (m.boundary.ser_u_at(3, 2) - m.boundary.ser_u_at(3, 1));
    EXPECT_EQ(m.f.U(1, 3),
              u - 1.0 * (m.boundary.hl - m.boundary.hl0) * std::sqrt(c.g / m.boundary.hl));
    EXPECT_LT(m.f.U(1, 3), u);  // a surplus is pushed back out
    // The boundary column is filled to the target level.
    EXPECT_EQ(m.f.F(1, 5), 1.0);
    EXPECT_NEAR(m.f.F(1, 6), 0.25, 1e-12);
    EXPECT_EQ(m.f.F(1, 7), 0.0);
  }
}

// Generating on the right, the last column's rise above its still water adds
// AA times its long-wave velocity under the case's gravity to the series.
TEST(StaticGeneration, RightSideAbsorbsUnderTheCaseGravity) {
  for (const Gravity c : kGravities) {
    SCOPED_TRACE(c.GY);
    Model m;
    m.p.WAVE_TYPE = "static-paddle";
    m.p.WAVE_GENERATION_SIDE = "right";
    parse_options(m.p);
    m.p.KL = 1, m.p.KR = 6, m.p.KB = 1, m.p.KT = 1;
    m.p.AA = 0.5;
    m.p.GY = c.GY;
    make_tiny_model(m, 8, 8);
    fill_rows(m, 5);  // 0.4 m of water
    set_series(m, {0.0, 1.0, 2.0}, {0.0, 0.05, 0.0});
    set_paddle_series(m, {0.0, 2.0}, {0.0, 0.0}, {0.0, 0.0});
    m.f.ACn = m.g.AC;
    apply_boundary_conditions(m, kBcPlain);  // t = 0: reference heights
    m.run.t = 0.5;
    m.f.F(m.g.im1, 6) = 0.5;  // 0.05 m above still water
    apply_boundary_conditions(m, kBcPlain);
    const BoundaryState& b = m.boundary;
    EXPECT_DOUBLE_EQ(b.vr0, 0.4);
    EXPECT_DOUBLE_EQ(b.hr - b.hl0, 0.05);
    const double u = series_u(m, 3) + 0.5 * (b.hr - b.hl0) / b.vr0 * std::sqrt(c.g * b.vr0);
    EXPECT_EQ(m.f.U(m.g.im1, 3), u);
    EXPECT_EQ(m.f.U(m.g.imax, 3), u);
  }
}

// A moving paddle in a 12 x 8 tank, water 0.4 m deep, paddle series given.
class MovingPaddle : public ::testing::Test {
 protected:
  void SetUp() override {
    m.p.WAVE_TYPE = "dynamic-paddle";
    parse_options(m.p);
    m.p.KL = kSideFreeSlip, m.p.KR = kSideFreeSlip, m.p.KB = kSideFreeSlip, m.p.KT = kSideFreeSlip;
    m.p.H0 = 0.4;
    m.p.PADDLE_BEGIN = 0.05;  // at rest in column 2
    m.p.PADDLE_MAX = 0.6;
    make_tiny_model(m, 12, 8);
    fill_rows(m, 5);
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      m.f.ACn[ij] = m.f.ACnn[ij] = m.g.AC[ij];
      m.f.ARn[ij] = m.f.ARnn[ij] = m.g.AR[ij];
      m.f.ATn[ij] = m.f.ATnn[ij] = m.g.AT[ij];
    }
    set_paddle_series(m, {0.0, 1.0, 2.0}, {0.0, 0.04, 0.02}, {0.04, 0.01, -0.02});
    m.run.ipaddle = 2.0;  // the elevation is measured in column 5
  }
  Model m;
  test::WorkDir dir;
};

// The absorbing paddle measures three columns in front of its rest column,
// wherever it swings; only a paddle within two columns of that column pushes
// it on, and near the far end it is the last interior column. A column that
// followed the paddle would jump with every face the front crosses.
TEST_F(MovingPaddle, MeasuresInAColumnThatStaysPutWhileThePaddleSwings) {
  std::filesystem::create_directory("DynamicPaddle");
  m.p.AA1 = 1.0;
  m.f.F(5, 5) = 0.5;  // 5 cm lower in column 5 than in columns 4 and 6
  struct Case {
    double ipaddle;
    int column;
  };
  const Case cases[] = {{1.0, 5}, {2.0, 5}, {3.0, 5}, {4.0, 6}, {9.0, 11}, {11.0, 11}};
  double t = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ipaddle);
    EXPECT_EQ(paddle_measuring_column(m.g, m.p.PADDLE_BEGIN, c.ipaddle), c.column);
    m.run.ipaddle = c.ipaddle;
    m.run.t = t;
    t += 0.01;
    move_paddle(m);
    EXPECT_DOUBLE_EQ(m.pad.hist_eta[m.pad.nhist], c.column == 5 ? -0.05 : 0.0);
  }
  // The rest column comes from the faces: a paddle resting on a face x(i)
  // rests in column i + 1.
  EXPECT_EQ(paddle_measuring_column(m.g, m.g.x[3], 0.0), 7);
  EXPECT_EQ(paddle_measuring_column(m.g, 0.34, 0.0), 8);
}

TEST_F(MovingPaddle, WithoutAbsorptionFollowsTheTargetExactly) {
  m.p.AA1 = 0.0;
  struct Case {
    double t, x, u;
  };
  for (Case c : {Case{0.0, 0.0, 0.04}, Case{0.5, 0.02, 0.025}, Case{1.0, 0.04, 0.01},
                 Case{1.25, 0.04 + (0.02 - 0.04) * 0.25 / 1.0, 0.01 + (-0.03) * 0.25 / 1.0},
                 Case{2.0, 0.02, 0.0}, Case{7.0, 0.02, 0.0}, Case{0.5, 0.02, 0.025}}) {
    SCOPED_TRACE(c.t);
    m.run.t = c.t;
    move_paddle(m);
    // After the last record the paddle rests at its last position.
    EXPECT_EQ(m.run.xpaddle, m.p.PADDLE_BEGIN + c.x);
    EXPECT_EQ(m.run.upaddle, c.u);
    EXPECT_EQ(m.run.vpaddle, 0.0);
  }
}

TEST_F(MovingPaddle, OneEntryPerTimeAndARepeatedCycleRecordsAgain) {
  std::filesystem::create_directory("DynamicPaddle");
  m.p.AA1 = 1.0;
  m.run.t = 0.0;
  move_paddle(m);
  move_paddle(m);
  EXPECT_EQ(m.pad.nhist, 1);
  EXPECT_TRUE(std::filesystem::exists("DynamicPaddle/hle.dat"));
  m.run.t = 0.1;
  move_paddle(m);
  m.f.F(5, 5) = 0.5;  // the surface moves between two calls of the same time
  move_paddle(m);
  EXPECT_EQ(m.pad.nhist, 2);
  EXPECT_EQ(m.pad.hist_eta[2], 0.0);
  // The undone cycle comes back with an earlier time: the entry is replaced.
  m.run.t = 0.08;
  move_paddle(m);
  EXPECT_EQ(m.pad.nhist, 2);
  EXPECT_EQ(m.pad.hist_t[2], 0.08);
  EXPECT_DOUBLE_EQ(m.pad.hist_eta[2], -0.05);
}

TEST_F(MovingPaddle, AbsorptionLawAndRunningIntegral) {
  std::filesystem::create_directory("DynamicPaddle");
  m.p.AA1 = 1.0;
  const double H0 = 0.4;
  for (const Gravity c : kGravities) {
    SCOPED_TRACE(c.GY);
    m.p.GY = c.GY;
    // Thousands of entries from t = 0 (which starts the histories afresh),
    // with a repeated cycle now and then, and a varying surface in front of
    // the paddle.
    double t = 0.0;
    for (int n = 0; n < 3000; ++n) {
      m.run.t = t;
      m.f.F(5, 5) = 0.5 + 0.4 * std::sin(0.37 * n);
      const bool plain = m.pad.drift_on < 0;  // no drift correction in this call
      move_paddle(m);
      const int k = m.pad.nhist;
      const double ut = m.pad.hist_ut[k], eta = m.pad.hist_eta[k];
      const double u = ut + std::sqrt(c.g / H0) * (std::sqrt(H0 / c.g) * ut - eta);
      ASSERT_EQ(m.pad.abs_int, paddle_absorption_integral(m, k)) << n;
      if (plain && m.pad.drift_on < 0) {
        ASSERT_EQ(m.run.upaddle, u) << n;
        ASSERT_EQ(m.run.xpaddle, m.pad.abs_int + m.pad.hist_xt[k] + m.p.PADDLE_BEGIN) << n;
      }
      t = n % 97 == 5 ? t - 0.0004 : t + 0.001;
    }
    EXPECT_GT(m.pad.nhist, 2900);
  }
}

// The fit window follows the last two entries until a long wave of the
// case's gravity has crossed the flume.
TEST_F(MovingPaddle, FirstCrossingRestartsTheFitWindow) {
  std::filesystem::create_directory("DynamicPaddle");
  m.p.AA1 = 1.0;
  for (const Gravity c : kGravities) {
    SCOPED_TRACE(c.GY);
    m.p.GY = c.GY;
    const double crossing = m.g.xi[m.g.imax] / std::sqrt(c.g * 0.4);
    for (int n = 0; n < 10; ++n) {
      m.run.t = 0.1 * crossing * n;
      move_paddle(m);
      EXPECT_EQ(m.pad.n_fit, std::max(1, m.pad.nhist - 1));
    }
    m.run.t = 1.5 * crossing;
    move_paddle(m);
    EXPECT_EQ(m.pad.n_fit, 9);  // frozen once the wave has crossed
  }
}

TEST(LineFit, ExactLineAndWeights) {
  std::vector<double> x{0.0, 1.0, 2.0, 3.0, 4.0}, y, sig{1.0, 2.0, 1.0, 0.5, 1.0};
  for (double v : x) y.push_back(1.5 - 0.25 * v);
  for (bool w : {false, true}) {
    const LineFit f = line_fit(x.data(), y.data(), 5, sig.data(), w);
    EXPECT_NEAR(f.a, 1.5, 1e-14);
    EXPECT_NEAR(f.b, -0.25, 1e-14);
    EXPECT_NEAR(f.chi2, 0.0, 1e-25);
  }
  // Scatter: the unweighted errors scale with the residuals.
  y[2] += 0.1;
  const LineFit f = line_fit(x.data(), y.data(), 5, sig.data(), false);
  EXPECT_NEAR(f.b, -0.25, 1e-14);
  EXPECT_NEAR(f.a, 1.5 + 0.1 / 5, 1e-14);
  EXPECT_NEAR(f.sigb, std::sqrt(1.0 / 10.0) * std::sqrt(f.chi2 / 3.0), 1e-14);
}

// The drift fit of the running sums against a pass of line_fit over the
// window, late in a long run.
TEST_F(MovingPaddle, DriftFitMatchesTheFullFit) {
  std::filesystem::create_directory("DynamicPaddle");
  m.p.AA1 = 1.0;
  m.p.PADDLE_MAX = 100.0;  // keep the drift mode off
  for (int n = 0; n < 4000; ++n) {
    m.run.t = 1.0 + 0.01 * n;
    m.f.F(5, 5) = 0.5 + 0.3 * std::sin(0.05 * n);
    move_paddle(m);
  }
  const PaddleState& d = m.pad;
  ASSERT_EQ(d.drift_on, -1);
  const int n = d.nhist, n0 = d.n_fit, cnt = n - n0 + 1;
  ASSERT_GT(cnt, 3000);
  const LineFit f = line_fit(&d.hist_t[n0], &d.hist_xp[n0], cnt, nullptr, false);
  EXPECT_NEAR(d.x_fit, f.a + f.b * d.hist_t[n], 1e-9);
}

TEST_F(MovingPaddle, DriftTowardsTheEndSwitchesTheCorrectionOn) {
  std::filesystem::create_directory("DynamicPaddle");
  m.p.AA1 = 1.0;
  // A paddle resting in column 4, far enough from the mesh's left end for its
  // drift to come within 30 % of it before the fit is back within 10 % of the
  // travel; it measures in column 7. Water piled up there walks it backwards.
  m.p.PADDLE_BEGIN = 0.25;
  m.f.F(7, 6) = 1.0;
  int switched = -1;
  for (int n = 0; n < 2000 && switched < 0; ++n) {
    m.run.t = 0.01 * n;
    move_paddle(m);
    if (m.pad.drift_on > 0) switched = n;
  }
  ASSERT_GE(switched, 0);
  EXPECT_LE(m.pad.x_fit, double(0.3f) * m.p.PADDLE_BEGIN);
  EXPECT_LT(m.pad.drift_slope, 0.0);
  // While the mode is on, the paddle position and face velocity get four
  // times the fitted drift rate on top of the absorbing motion.
  m.run.t = m.run.t + 0.01;
  move_paddle(m);
  const int n = m.pad.nhist;
  EXPECT_EQ(m.pad.drift_on, 1);
  EXPECT_NEAR(m.run.xpaddle, m.pad.hist_xp[n] + 4.0 * m.pad.drift_slope * 0.01, 1e-15);
  m.pad.hle.flush();
  EXPECT_FALSE(dir.read("DynamicPaddle/hle.dat").empty());
}

// Paddle geometry on a 12 x 8 mesh with faces at x = 0.1 (i - 1).
TEST_F(MovingPaddle, FrontOnAFaceAndInsideAColumn) {
  // Front exactly on x(4): column 4 is behind the paddle, 5 in front.
  m.run.xpaddle = m.g.x[4];
  paddle_geometry(m);
  EXPECT_EQ(m.g.AC(4, 3), 0.0);
  EXPECT_EQ(m.g.AR(4, 3), 0.0);
  EXPECT_EQ(m.g.AC(5, 3), 1.0);
  EXPECT_EQ(m.g.AC(7, 3), 1.0);
  // Behind the paddle the fluid is cleared only where the column to the left
  // was closed already: column 2 (next to the ring) now, 3 and 4 a cycle later.
  EXPECT_EQ(m.f.F(2, 3), 0.0);
  EXPECT_EQ(m.f.nfn(2, 3), kNfEmpty);
  set_surface_flags(m);              // as the cycle does after the paddle geometry
  EXPECT_EQ(m.f.nf(2, 3), kNfFull);  // the flags count every closed cell as full
  EXPECT_EQ(m.f.F(4, 3), 1.0);
  // Front inside column 5, 40 % of it in front of the face.
  m.run.xpaddle = 0.36;
  paddle_geometry(m);
  EXPECT_EQ(m.run.ipaddle, 5.0);
  EXPECT_NEAR(m.g.AT(5, 3), 0.4, 1e-12);
  EXPECT_EQ(m.g.AT(5, 2), m.g.AT(5, 3));
  EXPECT_EQ(m.g.AR(5, 3), 1.0);
  EXPECT_EQ(m.g.AR(4, 3), 0.0);
  EXPECT_NEAR(m.g.AC(5, 3), 0.4, 1e-12);
  EXPECT_EQ(m.f.F(4, 3), 0.0);
  EXPECT_EQ(m.f.nfn(4, 3), kNfEmpty);
  // The history copies hold the previous geometry.
  EXPECT_EQ(m.f.ACn(5, 3), 1.0);
  EXPECT_EQ(m.f.ACnn(4, 3), 1.0);
  EXPECT_EQ(m.f.ACn(4, 3), 0.0);
  // Columns beyond PADDLE_MAX keep their geometry.
  m.g.AC(9, 3) = 0.5;
  paddle_geometry(m);
  EXPECT_EQ(m.g.AC(9, 3), 0.5);
}

TEST_F(MovingPaddle, ShrinkingCellKeepsItsWaterAndUncoveredCellIsFilled) {
  m.run.xpaddle = 0.35;  // column 5 half open
  paddle_geometry(m);
  m.f.F(6, 5) = 0.3;     // surface row in front
  m.run.xpaddle = 0.38;  // 20 % open: the same volume needs a larger fraction
  paddle_geometry(m);
  EXPECT_NEAR(m.f.F(5, 5), std::min(1.0, 0.3 * 0.5 / 0.2), 1e-12);
  EXPECT_EQ(m.f.F(5, 4), 1.0);
  // Back the other way into the closed column 4: it is uncovered and takes
  // the fraction of its neighbour in front, full below the surface.
  m.run.xpaddle = 0.28;
  paddle_geometry(m);
  EXPECT_EQ(m.run.ipaddle, 4.0);
  EXPECT_NEAR(m.g.AC(4, 3), 0.2, 1e-12);
  EXPECT_EQ(m.f.F(4, 3), 1.0);
  EXPECT_EQ(m.f.F(4, 5), m.f.F(5, 5));
  EXPECT_EQ(m.f.nf(4, 3), m.f.nf(5, 3));
  EXPECT_EQ(m.g.AC(5, 3), 1.0);
}

TEST_F(MovingPaddle, FaceForceAndPower) {
  m.run.xpaddle = 0.35;
  paddle_geometry(m);
  m.run.upaddle = 0.2;
  m.run.vpaddle = 0.0;
  double force = 0.0;
  for (int j = 2; j <= m.g.jm1; ++j) {
    m.f.p(5, j) = 1000.0 * (8 - j);
    force += m.f.p(5, j) * (m.g.yj[j + 1] - m.g.yj[j]);
  }
  compute_paddle_force(m);
  EXPECT_DOUBLE_EQ(m.run.paddle_force, force);
  EXPECT_DOUBLE_EQ(m.run.paddle_power, force * 0.2);
  EXPECT_EQ(m.f.U(4, 3), 0.2);
  EXPECT_EQ(m.f.V(4, 3), 0.0);
}

}  // namespace
}  // namespace tessola
