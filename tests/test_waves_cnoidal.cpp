// Cnoidal theory of higher order against the exact steady wave (the
// stream-function solution of the same wave), its solitary limit (Grimshaw's
// expansion) and its continuity with the first-order form.
#include <gtest/gtest.h>

#include <cmath>

#include "waves/theory.hpp"

namespace w = tessola::waves;
using w::Current;

namespace {

struct LongWave {
  double h, H, T;
};

// Long shallow waves with Ursell numbers HL^2/h^3 of about 35, 39 and 77.
const LongWave kLongWaves[] = {{1.0, 0.1, 6.0}, {0.4, 0.04, 4.0}, {0.4, 0.06, 4.5}};

struct Misfit {
  double c, crest, trough, u, v;
};

// Differences from the stream function: celerity relative to c, crest and
// trough relative to H, u under the crest at mid-depth relative to itself, v
// at a quarter depth off the crest relative to itself.
Misfit misfit(const w::RegularWave& a, const w::RegularWave& s) {
  Misfit d;
  d.c = std::fabs(a.c / s.c - 1.0);
  d.crest = std::fabs(a.crest - s.crest) / s.H;
  d.trough = std::fabs(a.trough - s.trough) / s.H;
  double ua, va, us, vs;
  w::velocity_at(a, 0.0, -s.h / 2, ua, va);
  w::velocity_at(s, 0.0, -s.h / 2, us, vs);
  d.u = std::fabs(ua / us - 1.0);
  w::velocity_at(a, 0.6, -s.h / 4, ua, va);
  w::velocity_at(s, 0.6, -s.h / 4, us, vs);
  d.v = std::fabs(va / vs - 1.0);
  return d;
}

}  // namespace

// The tolerance tightens with the order: first order within a few parts in a
// thousand, third order within a few in ten thousand, fifth order within a
// few in a hundred thousand (velocities one order of magnitude looser: the
// series in the height above the bed converge more slowly than the surface).
TEST(WavesCnoidal, HigherOrdersApproachTheStreamFunctionSolution) {
  struct Tolerance {
    int order;
    double c, level, u;
  } tolerances[] = {{1, 5e-3, 1e-2, 1.5e-1}, {3, 3e-4, 1e-3, 3e-3}, {5, 2e-5, 5e-5, 5e-4}};
  for (Current cur : {Current::eulerian, Current::mass})
    for (const LongWave& lw : kLongWaves) {
      const w::RegularWave s = w::stream_wave(lw.h, lw.H, lw.T, cur);
      const double ursell = lw.H * s.L * s.L / (lw.h * lw.h * lw.h);
      EXPECT_GT(ursell, 30.0);
      EXPECT_LT(ursell, 100.0);
      double prev_c = 1.0, prev_crest = 1.0;
      for (const Tolerance& t : tolerances) {
        const w::RegularWave a = w::cnoidal_wave(lw.h, lw.H, lw.T, cur, t.order);
        const Misfit d = misfit(a, s);
        const std::string what = "order " + std::to_string(t.order) +
                                 ", T = " + std::to_string(lw.T) +
                                 ", U = " + std::to_string(ursell);
        EXPECT_LT(d.c, t.c) << what;
        EXPECT_LT(d.crest, t.level) << what;
        EXPECT_LT(d.trough, t.level) << what;
        EXPECT_LT(d.u, t.u) << what;
        EXPECT_LT(d.v, t.u) << what;
        EXPECT_NEAR(a.crest - a.trough, lw.H, 1e-12);
        // Each step in order improves on the last.
        EXPECT_LT(d.c, prev_c) << what;
        EXPECT_LT(d.crest, prev_crest) << what;
        prev_c = d.c, prev_crest = d.crest;
        // The current definitions hold exactly in the theory's own terms.
        if (cur == Current::mass) {
          EXPECT_NEAR(a.u2, 0.0, 1e-6 * a.c) << what;
        } else {
          EXPECT_NEAR(a.u1, 0.0, 1e-6 * a.c) << what;
        }
      }
    }
}

// The orders in between fit the same picture: the misfit in the celerity
// falls with every order.
TEST(WavesCnoidal, EveryOrderImprovesOnTheLast) {
  const LongWave lw = kLongWaves[1];
  const w::RegularWave s = w::stream_wave(lw.h, lw.H, lw.T, Current::eulerian);
  double prev = 1.0;
  for (int order = 2; order <= 5; ++order) {
    const Misfit d = misfit(w::cnoidal_wave(lw.h, lw.H, lw.T, Current::eulerian, order), s);
    EXPECT_LT(d.c, prev) << order;
    EXPECT_LT(d.crest, 10.0 * std::pow(lw.H / lw.h, order)) << order;
    prev = d.c;
  }
}

// Long periods: the cnoidal expansion becomes the expansion of the solitary
// wave in H over the undisturbed depth, which to third order is Grimshaw's:
//   eta / h = eps C - 3/4 eps^2 C (1 - C) + eps^3 (5/8 C (1 - C) - 101/80 C^2 (1 - C))
// with C = sech^2, and alpha h = sqrt(3 eps / 4) (1 - 5/8 eps + 71/128 eps^2).
TEST(WavesCnoidal, ThirdOrderTendsToGrimshawsSolitaryWave) {
  for (double H : {0.05, 0.1, 0.2}) {
    const w::RegularWave a = w::cnoidal_wave(1.0, H, 80.0, Current::eulerian, 3);
    ASSERT_LT(a.m1, 1e-12);
    const double e = H / a.ht;
    ASSERT_EQ(a.eta_c.size(), 4u);
    EXPECT_NEAR(a.eta_c[0], 1.0, 1e-12);
    EXPECT_NEAR(a.eta_c[1], e - 0.75 * e * e + 0.625 * e * e * e, 1e-10);
    EXPECT_NEAR(a.eta_c[2], 0.75 * e * e - (0.625 + 101.0 / 80.0) * e * e * e, 1e-10);
    EXPECT_NEAR(a.eta_c[3], 101.0 / 80.0 * e * e * e, 1e-10);
    const double grimshaw = std::sqrt(0.75 * e) * (1.0 - 0.625 * e + 71.0 / 128.0 * e * e);
    EXPECT_NEAR(a.alpha / grimshaw, 1.0, 2.0 * e * e * e);
  }
}

// Continuity with the first-order (Korteweg-de Vries) form: at a fixed Ursell
// number (T grows like H^-1/2) the higher orders differ from the first by
// terms one order smaller in H/h, so halving the height halves the relative
// difference in crest and divides the one in celerity by about four.
TEST(WavesCnoidal, HigherOrdersContinueTheFirstOrderForm) {
  const double h = 1.0;
  double prev_c = 0, prev_crest = 0;
  for (double H : {0.04, 0.02, 0.01, 0.005}) {
    const double T = 5.0 * std::sqrt(0.04 / H);
    const w::RegularWave one = w::cnoidal_wave(h, H, T, Current::eulerian, 1);
    const w::RegularWave five = w::cnoidal_wave(h, H, T, Current::eulerian, 5);
    const double dc = std::fabs(five.c / one.c - 1.0);
    const double dcrest = std::fabs(five.crest - one.crest) / H;
    if (prev_c > 0) {
      EXPECT_NEAR(prev_c / dc, 4.0, 0.6) << H;
      EXPECT_NEAR(prev_crest / dcrest, 2.0, 0.3) << H;
    }
    prev_c = dc, prev_crest = dcrest;
  }
}

// The series reproduce the elevation's own definition: the mean level is the
// still-water level, the trough is the lowest point and the crest the highest.
TEST(WavesCnoidal, MeanLevelIsTheStillWaterLevel) {
  for (int order : {2, 3, 5}) {
    const w::RegularWave a = w::cnoidal_wave(0.4, 0.06, 4.5, Current::mass, order);
    const int n = 20000;
    double mean = 0, lo = 1, hi = -1;
    for (int i = 0; i < n; ++i) {
      const double e = w::eta_at(a, 2.0 * w::kPi * i / n);
      mean += e / n, lo = std::min(lo, e), hi = std::max(hi, e);
    }
    EXPECT_NEAR(mean, 0.0, 1e-9) << order;
    EXPECT_NEAR(hi, a.crest, 1e-9) << order;
    EXPECT_NEAR(lo, a.trough, 1e-9) << order;
  }
}
