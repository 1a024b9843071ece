// Wave theories of tessola-waves against known values: the linear dispersion
// relation, published steady-wave solutions (computed independently), the
// fifth-order Stokes expansion converging on the stream-function solution,
// the limits of cnoidal waves, solitary waves, mass balance of the series,
// spectra and the paddle transfer functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "waves/paddle.hpp"
#include "waves/sea_state.hpp"
#include "waves/series.hpp"
#include "waves/theory.hpp"

namespace w = tessola::waves;
using w::Current;

namespace {

constexpr double g = 9.81;

// Reference values are given to six decimals: the comparison allows 1e-5
// relative plus half a unit of the last printed digit.
void expect_ref(double got, double ref, const char* what) {
  EXPECT_NEAR(got, ref, 1e-5 * std::fabs(ref) + 5e-7) << what;
}

double u_mid_under_crest(const w::RegularWave& wave) {
  double u, v;
  w::velocity_at(wave, 0.0, -wave.h / 2.0, u, v);
  return u;
}

}  // namespace

TEST(WavesLinear, DispersionRelationHoldsToRoundOff) {
  for (double h : {0.05, 0.4, 1.0, 20.0})
    for (double T : {0.5, 1.5, 4.0, 20.0}) {
      const double omega = 2.0 * w::kPi / T;
      const double k = w::linear_wave_number(omega, h);
      EXPECT_NEAR(g * k * std::tanh(k * h) / (omega * omega), 1.0, 1e-10) << h << " " << T;
    }
  const w::RegularWave lin = w::linear_wave(0.4, 0.01, 1.5, Current::eulerian);
  expect_ref(lin.L, 2.615842, "L");
  expect_ref(lin.c, 1.743895, "c");
}

struct SteadyCase {
  double h, T, H;
  double c, L, crest, trough, umid;
};

TEST(WavesSteady, StreamFunctionMatchesReferenceSolutions) {
  const SteadyCase cases[] = {
      {0.4, 1.5, 0.05, 1.753980, 2.630970, 0.027228, -0.022772, 0.108523},
      {1.0, 2.0, 0.2, 2.650864, 5.301728, 0.112148, -0.087852, 0.251399},
  };
  for (const SteadyCase& s : cases) {
    const w::RegularWave st = w::stream_wave(s.h, s.H, s.T, Current::eulerian);
    expect_ref(st.c, s.c, "c");
    expect_ref(st.L, s.L, "L");
    expect_ref(st.crest, s.crest, "crest");
    expect_ref(st.trough, s.trough, "trough");
    expect_ref(u_mid_under_crest(st), s.umid, "u under the crest at mid-depth");
    EXPECT_NEAR(st.u1, 0.0, 1e-12);
    EXPECT_NEAR(st.crest - st.trough, s.H, 1e-12);
  }
}

TEST(WavesSteady, StokesFifthMatchesReferenceSolutions) {
  const w::RegularWave a = w::stokes5_wave(0.4, 0.05, 1.5, Current::eulerian);
  expect_ref(a.c, 1.753980, "c");
  expect_ref(a.L, 2.630970, "L");
  expect_ref(a.crest, 0.027228, "crest");
  expect_ref(a.trough, -0.022772, "trough");
  expect_ref(u_mid_under_crest(a), 0.108523, "u under the crest");
  const w::RegularWave b = w::stokes5_wave(1.0, 0.2, 2.0, Current::eulerian);
  expect_ref(b.crest, 0.112138, "crest");
}

// The fifth-order expansion differs from the exact (stream-function) wave by
// terms of sixth order in kH/2: halving the height must divide the
// difference by about 2^6. A wrong coefficient of order n would show as 2^n.
TEST(WavesSteady, StokesFifthConvergesToStreamFunctionAtSixthOrder) {
  double prev_u = 0, prev_c = 0;
  for (double H : {0.04, 0.02, 0.01}) {
    const w::RegularWave a = w::stokes5_wave(0.4, H, 1.5, Current::eulerian);
    const w::RegularWave b = w::stream_wave(0.4, H, 1.5, Current::eulerian);
    double ua, va, ub, vb;
    w::velocity_at(a, 0.7, -0.13, ua, va);
    w::velocity_at(b, 0.7, -0.13, ub, vb);
    const double du = std::fabs(ua - ub) + std::fabs(va - vb), dc = std::fabs(a.c - b.c);
    if (prev_u > 0) {
      EXPECT_GT(prev_u / du, 40.0) << H;
      EXPECT_GT(prev_c / dc, 40.0) << H;
    }
    prev_u = du, prev_c = dc;
  }
}

TEST(WavesSteady, StreamFunctionReachesNearBreakingAndRefusesBeyond) {
  // 95 % of the highest wave for h = 1 m, T = 2 s (about 0.53 m).
  const w::RegularWave st = w::stream_wave(1.0, 0.5, 2.0, Current::eulerian);
  EXPECT_GT(st.crest, 0.6 * 0.5);
  EXPECT_GT(st.steps, 1);
  EXPECT_THROW(w::stream_wave(1.0, 0.6, 2.0, Current::eulerian), std::runtime_error);
}

TEST(WavesSteady, CurrentDefinitionsDifferByTheStokesDrift) {
  for (auto make : {&w::stokes5_wave, &w::stream_wave}) {
    const w::RegularWave e = make(0.4, 0.05, 1.5, Current::eulerian);
    const w::RegularWave m = make(0.4, 0.05, 1.5, Current::mass);
    EXPECT_NEAR(e.u1, 0.0, 1e-12);
    // Exact for the stream function; the fifth-order definition of the
    // mass flux leaves a residue of sixth order.
    EXPECT_NEAR(m.u2, 0.0, 1e-3 * e.u2);
    // The return current of a closed flume cancels the drift of the waves.
    EXPECT_NEAR(m.u1, -e.u2, 0.01 * e.u2);
    EXPECT_LT(m.c, e.c);
  }
}

// Over one period the depth-integrated inflow of the written rows (each row
// carrying its value over its wet height) is zero with CURRENT = 'mass'.
TEST(WavesSeries, MassBalanceOverOnePeriod) {
  const double h = 0.4, T = 1.5, H = 0.05, dt = 0.005;
  w::GeneratingColumn col;
  const int rows = 600;
  const double dz = 0.6 / rows;  // rows from the bed to 0.2 m above the still-water level
  col.jmax = rows;
  col.z.assign(rows + 1, 0.0), col.dz.assign(rows + 1, dz), col.closed.assign(rows + 1, false);
  for (int j = 1; j <= rows; ++j) col.z[j] = -h + (j - 0.5) * dz;
  struct Case {
    const char* name;
    w::RegularWave wave;
  } cases[] = {{"linear", w::linear_wave(h, H, T, Current::mass)},
               {"stokes2", w::stokes2_wave(h, H, T, Current::mass)},
               {"stokes5", w::stokes5_wave(h, H, T, Current::mass)},
               {"stream", w::stream_wave(h, H, T, Current::mass)},
               {"cnoidal", w::cnoidal_wave(h, H, 4.0 * T, Current::mass)},
               {"cnoidal5", w::cnoidal_wave(h, H, 4.0 * T, Current::mass, 5)}};
  for (const Case& c : cases) {
    const w::ComponentSet comp = w::regular_components(c.wave);
    w::SeriesSource src;
    src.h = h;
    if (c.wave.kind == w::RegularKind::cnoidal)
      src.cnoidal = &c.wave;
    else
      src.components = &comp;
    const double period = c.wave.T;
    const w::SurfaceSeries s = w::surface_series(src, col, period - dt / 2, dt);
    double total = 0, positive = 0;
    for (std::size_t k = 0; k < s.n; ++k) {
      double q = 0;
      for (int j = 1; j <= rows; ++j) {
        const double bottom = -h + (j - 1) * dz;
        const double wet = std::clamp(s.eta[k] - bottom, 0.0, dz);
        q += s.u[(j - 1) * s.n + k] * wet;
      }
      total += q * dt;
      if (q > 0) positive += q * dt;
    }
    EXPECT_LT(std::fabs(total), 1e-3 * positive) << c.name;
    // With the Eulerian definition the crests carry the Stokes drift.
    if (c.wave.kind == w::RegularKind::stream) {
      const w::RegularWave e = w::stream_wave(h, H, T, Current::eulerian);
      EXPECT_GT(e.u2 * h * T, 0.01 * positive);
    }
  }
}

TEST(WavesSolitary, CelerityAndProfile) {
  for (double H : {0.02, 0.1, 0.2}) {
    const double h = 0.4;
    const w::SolitaryWave s1 = w::solitary_wave(h, H, 1);
    EXPECT_DOUBLE_EQ(s1.c, std::sqrt(g * (h + H)));
    const double kappa = std::sqrt(3.0 * H / (4.0 * h * h * h));
    for (double X : {0.0, 0.3, -1.0, 2.5}) {
      const double sech = 1.0 / std::cosh(kappa * X);
      EXPECT_NEAR(w::solitary_eta(s1, X), H * sech * sech, 1e-14);
    }
    // Third order: crest height H, celerity within O(eps^2) of the first.
    const w::SolitaryWave s3 = w::solitary_wave(h, H, 3);
    EXPECT_NEAR(w::solitary_eta(s3, 0.0), H, 1e-14);
    const double e = H / h;
    EXPECT_NEAR(s3.c / std::sqrt(g * h), std::sqrt(1 + e - e * e / 20 - 3 * e * e * e / 70), 1e-14);
    EXPECT_LT(w::solitary_eta(s3, 1.0), w::solitary_eta(s3, 0.5));
    // Flux of the depth-uniform velocity: u (h + eta) = c eta.
    double u, v;
    w::solitary_velocity(s3, 0.4, -0.1, u, v);
    const double eta = w::solitary_eta(s3, 0.4);
    EXPECT_NEAR(u * (h + eta), s3.c * eta, 1e-14);
  }
}

TEST(WavesCnoidal, TendsToLinearAndToSolitary) {
  // Small Ursell number: a cosine of the linear long wave.
  const double h = 0.5, H = 0.001, T = 3.0;
  const w::RegularWave c = w::cnoidal_wave(h, H, T, Current::eulerian);
  const w::RegularWave l = w::linear_wave(h, H, T, Current::eulerian);
  EXPECT_LT(c.m, 0.05);
  EXPECT_NEAR(c.c / l.c, 1.0, 0.01);
  for (double th : {0.0, 0.5, 1.5, 3.0})
    EXPECT_NEAR(w::eta_at(c, th), H / 2 * std::cos(th), 0.03 * H);
  // Long periods: a train of solitary waves. The trough approaches the
  // still-water level only like 1/K(m), and above it the crest takes the
  // first-order solitary profile.
  const w::SolitaryWave sol = w::solitary_wave(0.4, 0.05, 1);
  double prev_trough = 1.0;
  for (double period : {20.0, 40.0, 80.0}) {
    const w::RegularWave s = w::cnoidal_wave(0.4, 0.05, period, Current::eulerian);
    EXPECT_GT(s.m, 1.0 - 1e-6);
    EXPECT_LT(std::fabs(s.trough), prev_trough);
    prev_trough = std::fabs(s.trough);
    EXPECT_NEAR(s.trough, -0.05 * s.Ecn / s.K, 1e-3 * 0.05);
    for (double X : {0.0, 0.5, 1.0, 2.0})
      EXPECT_NEAR(w::eta_at(s, s.k * X) - s.trough, w::solitary_eta(sol, X), 2e-3 * 0.05) << X;
    // Celerity towards sqrt(g (h + H)) as the trough rises to the level.
    EXPECT_NEAR(s.c, sol.c, 0.01 * sol.c);
  }
  EXPECT_LT(prev_trough, 0.02 * 0.05);
}

// JONSWAP, TMA and Pierson-Moskowitz (the fully developed sea, no peak
// enhancement) records.
TEST(WavesSpectra, RecordHasTargetHeightPeakAndShape) {
  w::SeaState ss;
  ss.Hm0 = 0.1, ss.Tp = 2.0, ss.h = 0.6, ss.duration = 600.0, ss.n = 256;
  for (w::SpectrumKind kind :
       {w::SpectrumKind::jonswap, w::SpectrumKind::tma, w::SpectrumKind::pm}) {
    ss.kind = kind;
    const w::ComponentSet c = w::irregular_components(ss, Current::mass);
    const double dt = 0.05, D = ss.duration;
    const int n = static_cast<int>(D / dt);
    std::vector<double> eta(n);
    double m0 = 0;
    for (int i = 0; i < n; ++i) {
      eta[i] = w::component_eta(c, i * dt);
      m0 += eta[i] * eta[i] / n;
    }
    EXPECT_NEAR(4.0 * std::sqrt(m0), ss.Hm0, 0.03 * ss.Hm0) << int(kind);
    // Periodogram on the record's harmonics (energy of each line).
    const int mmax = static_cast<int>(1.5 * D);
    std::vector<double> P(mmax + 1, 0.0);
    for (int m = 1; m <= mmax; ++m) {
      double re = 0, im = 0;
      for (int i = 0; i < n; ++i) {
        re += eta[i] * std::cos(2 * w::kPi * m * i / n);
        im += eta[i] * std::sin(2 * w::kPi * m * i / n);
      }
      P[m] = 2.0 * (re * re + im * im) / (double(n) * n);
    }
    // Peak of the spectrum smoothed over 0.02 Hz.
    const int half = 6;
    double best = 0, fpeak = 0;
    for (int m = half + 1; m + half <= mmax; ++m) {
      double e = 0;
      for (int q = -half; q <= half; ++q) e += P[m + q];
      if (e > best) best = e, fpeak = m / D;
    }
    EXPECT_NEAR(1.0 / fpeak, ss.Tp, 0.03 * ss.Tp) << int(kind);
    // Shape: energy per band of 0.05 Hz against the target scaled to the
    // same m0, within 10 % where the band holds a tenth of the peak band.
    auto target_band = [&](double f0, double f1) {
      double e = 0;
      for (double x = f0 + 5e-5; x < f1; x += 1e-4)
        e += w::spectrum_shape(kind, x, 0.5, ss.gamma, ss.h) * 1e-4;
      return e;
    };
    const double scale = ss.Hm0 * ss.Hm0 / 16.0 / target_band(0.25, 1.5);
    std::vector<double> got, want;
    for (double f0 = 0.25; f0 < 1.49; f0 += 0.05) {
      double e = 0;
      for (int m = static_cast<int>(std::lround(f0 * D)); m < std::lround((f0 + 0.05) * D); ++m)
        e += P[m];
      got.push_back(e);
      want.push_back(scale * target_band(f0, f0 + 0.05));
    }
    const double peak_band = *std::max_element(want.begin(), want.end());
    for (std::size_t b = 0; b < got.size(); ++b)
      if (want[b] > 0.1 * peak_band) {
        EXPECT_NEAR(got[b], want[b], 0.1 * want[b]) << b;
      }
  }
}

// Random amplitudes: each component's energy is the spectrum's times an
// exponentially distributed factor (amplitude Rayleigh distributed), so that
// the sea's Hm0 scatters about the target from seed to seed and is right on
// average. Over 40 seeds of 256 components the factor has mean 1 (standard
// error 0.01) and falls below 1 with probability 1 - 1/e (0.005).
TEST(WavesSpectra, RandomAmplitudesScatterExponentiallyAboutTheSpectrum) {
  w::SeaState ss;
  ss.Hm0 = 0.1, ss.Tp = 2.0, ss.h = 0.6, ss.duration = 600.0, ss.n = 256;
  double sum = 0, below = 0, count = 0, hm0_min = 1, hm0_max = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    ss.seed = static_cast<std::uint64_t>(seed);
    ss.random_amplitude = false;
    const w::ComponentSet det = w::irregular_components(ss, Current::eulerian);
    ss.random_amplitude = true;
    const w::ComponentSet ran = w::irregular_components(ss, Current::eulerian);
    ASSERT_EQ(ran.E.size(), det.E.size());
    double m0 = 0;
    for (std::size_t n = 0; n < det.E.size(); ++n) {
      ASSERT_EQ(ran.omega[n], det.omega[n]);
      const double r = (ran.E[n] / det.E[n]) * (ran.E[n] / det.E[n]);
      sum += r, below += r < 1.0, count += 1;
      m0 += 0.5 * ran.E[n] * ran.E[n];
    }
    hm0_min = std::min(hm0_min, 4.0 * std::sqrt(m0));
    hm0_max = std::max(hm0_max, 4.0 * std::sqrt(m0));
  }
  EXPECT_NEAR(sum / count, 1.0, 0.03);
  EXPECT_NEAR(below / count, 1.0 - std::exp(-1.0), 0.015);
  // The seeds differ, and none strays far from the target.
  EXPECT_GT(hm0_max - hm0_min, 0.01 * ss.Hm0);
  EXPECT_GT(hm0_min, 0.8 * ss.Hm0);
  EXPECT_LT(hm0_max, 1.2 * ss.Hm0);
}

TEST(WavesSpectra, FocusedGroupPeaksAtTheFocus) {
  w::SeaState ss;
  ss.Tp = 1.5, ss.h = 0.5, ss.n = 128;
  const w::ComponentSet c = w::focused_components(ss, 0.04, 20.0, 0.0, Current::eulerian);
  EXPECT_NEAR(w::component_eta(c, 20.0), 0.04, 1e-12);
  for (double t : {0.0, 10.0, 19.5, 20.5, 30.0}) EXPECT_LT(w::component_eta(c, t), 0.04);
}

TEST(WavesPaddle, BieselStrokeForGivenDepth) {
  for (double kh : {0.05, 0.3, 1.0, 2.0, 5.0}) {
    const double HS = w::biesel_height_to_stroke(kh);
    const double closed = 2.0 * (std::cosh(2 * kh) - 1.0) / (std::sinh(2 * kh) + 2 * kh);
    EXPECT_DOUBLE_EQ(HS, closed);
    // Shallow water: S/H = 1/(kh); deep water: S/H = 1/2.
    if (kh < 0.1) {
      EXPECT_NEAR(HS / kh, 1.0, 0.01);
    }
    if (kh > 4.0) {
      EXPECT_NEAR(HS, 2.0, 0.01);
    }
  }
  // The paddle record of a linear wave has the stroke S = H / (H/S).
  const w::RegularWave lin = w::linear_wave(0.4, 0.05, 1.5, Current::eulerian);
  const w::PaddleRecord r = w::paddle_components(w::regular_components(lin), 15.0, 0.001, 0.0);
  double lo = 0, hi = 0;
  for (double x : r.x) lo = std::min(lo, x), hi = std::max(hi, x);
  EXPECT_NEAR(hi - lo, 0.05 / w::biesel_height_to_stroke(lin.k * 0.4), 1e-6);
}

// An absorbing paddle settles at 2 / (1 + G) of its target, G the ratio of the
// paddle's own wave to the long-wave elevation of its velocity; with omega from
// the dispersion relation G = (H/S) / sqrt(kh tanh kh). Its drive is the target
// times (1 + G) / 2: no change for long waves, about 6 % more at kh = 1.
TEST(WavesPaddle, AbsorbingPaddleIsDrivenAboveItsTargetByTheLongWaveGain) {
  struct Case {
    double period, factor;
  };
  // h = 0.4 m: kh = 0.08, 0.96, 2.5.
  for (Case c : {Case{15.0, 1.0003}, Case{1.5, 1.0587}, Case{0.8, 1.0859}}) {
    SCOPED_TRACE(c.period);
    const w::RegularWave lin = w::linear_wave(0.4, 0.02, c.period, Current::eulerian);
    const double kh = lin.k * 0.4;
    const double G = w::biesel_height_to_stroke(kh) / std::sqrt(kh * std::tanh(kh));
    const double f = w::absorbing_gain_factor(kh, lin.omega, 0.4);
    EXPECT_NEAR(f, (1.0 + G) / 2.0, 1e-3);
    EXPECT_NEAR(f, c.factor, 1e-3);
    const auto comp = w::regular_components(lin);
    const w::PaddleRecord plain = w::paddle_components(comp, 20.0, 0.001, 0.0);
    const w::PaddleRecord driven = w::paddle_components(comp, 20.0, 0.001, 0.0, 1, true);
    for (std::size_t i = 0; i < plain.x.size(); i += 997) {
      EXPECT_NEAR(driven.x[i], f * plain.x[i], 1e-12);
      EXPECT_NEAR(driven.u[i], f * plain.u[i], 1e-12);
    }
  }
}

// The second-order piston motion against an independent evaluation. The
// paddle must shed no free wave at twice the frequency: at the paddle the
// double-frequency velocity the free modes carry is the paddle's own second-
// order velocity, minus the first-order velocity carried to the displaced
// paddle (X1 d2phi1/dx2), minus the bound harmonic of Stokes' second order.
// Projected on the progressive mode cosh(k2 (z+h)) of the double-frequency
// problem (the modes are orthogonal over the depth) it must vanish; the
// projection is integrated here by Simpson's rule. Both leave out the
// evanescent modes of the first-order motion and agree to order (kh)^4.
TEST(WavesPaddle, SecondOrderStrokeSuppressesTheFreeSecondHarmonic) {
  const double h = 0.5, H = 0.02;
  for (double kh : {0.05, 0.1, 0.2, 0.3, 0.5}) {
    const double k = kh / h, omega = std::sqrt(g * k * std::tanh(kh));
    const double S = H / w::biesel_height_to_stroke(kh);
    const double k2 = w::linear_wave_number(2.0 * omega, h);
    const int n = 2000;
    double num = 0, den = 0;
    for (int i = 0; i <= n; ++i) {
      const double Y = h * i / n;  // height above the bed
      const double wgt = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
      const double F = std::cosh(k2 * Y);
      const double bound =
          3.0 / 16.0 * H * H * omega * k * std::cosh(2.0 * k * Y) / std::pow(std::sinh(kh), 4);
      const double carried = S * k * k * g * H / (8.0 * omega) * std::cosh(k * Y) / std::cosh(kh);
      num += wgt * (bound - carried) * F;
      den += wgt * F;
    }
    const double X2 = num / (2.0 * omega * den);
    EXPECT_NEAR(w::second_order_piston_amplitude(kh, H, h) / X2, 1.0, 0.5 * std::pow(kh, 4)) << kh;
  }
  // The record carries the second harmonic at twice the phase of the first:
  // over whole periods after the ramp its Fourier coefficient is X2 sin.
  const w::RegularWave s2 = w::stokes2_wave(0.4, 0.03, 2.5, Current::mass);
  const double dt = 0.0025, T = 2.5;
  const w::PaddleRecord r1 = w::paddle_components(w::regular_components(s2), 20, dt, 2.5, 1);
  const w::PaddleRecord r2 = w::paddle_components(w::regular_components(s2), 20, dt, 2.5, 2);
  const int per = static_cast<int>(std::lround(T / dt)), k0 = 2 * per;
  double a2 = 0, b2 = 0, a1 = 0;
  for (int i = k0; i < k0 + 4 * per; ++i) {
    const double th = 2.0 * w::kPi * (i - k0) / per;
    a2 += (r2.x[i] - r1.x[i]) * std::sin(2.0 * th) * 2.0 / (4 * per);
    b2 += (r2.x[i] - r1.x[i]) * std::cos(2.0 * th) * 2.0 / (4 * per);
    a1 += (r2.x[i] - r1.x[i]) * std::sin(th) * 2.0 / (4 * per);
  }
  const double X2 = w::second_order_piston_amplitude(s2.k * 0.4, 2.0 * s2.E[1], 0.4);
  EXPECT_GT(X2, 0.0);
  EXPECT_NEAR(a2, X2, 1e-9);
  EXPECT_NEAR(b2, 0.0, 1e-9);
  EXPECT_NEAR(a1, 0.0, 1e-9);
}

TEST(WavesPaddle, VelocityIsTheDerivativeOfTheDisplacement) {
  const double dt = 0.005;
  const w::RegularWave s5 = w::stokes5_wave(0.4, 0.05, 1.5, Current::mass);
  const w::RegularWave cn = w::cnoidal_wave(0.4, 0.05, 6.0, Current::mass);
  w::SeaState ss;
  ss.Hm0 = 0.05, ss.Tp = 1.5, ss.h = 0.4, ss.duration = 30;
  w::SolitaryWave sol = w::solitary_wave(0.4, 0.1, 3);
  sol.x0 = -w::solitary_half_length(sol, 1e-3);
  const w::PaddleRecord recs[] = {
      w::paddle_components(w::regular_components(s5), 30, dt, 3.0),
      w::paddle_components(w::regular_components(s5), 30, dt, 3.0, 2),
      w::paddle_components(w::irregular_components(ss, Current::mass), 30, dt, 3.0),
      w::paddle_cnoidal(cn, 30, dt, 3.0), w::paddle_solitary(sol, 30, dt)};
  for (const w::PaddleRecord& r : recs) {
    double umax = 0, err = 0;
    for (std::size_t k = 1; k + 1 < r.t.size(); ++k) {
      umax = std::max(umax, std::fabs(r.u[k]));
      err = std::max(err, std::fabs((r.x[k + 1] - r.x[k - 1]) / (2 * dt) - r.u[k]));
    }
    EXPECT_GT(umax, 0.0);
    EXPECT_LT(err, 2e-3 * umax);
  }
}
