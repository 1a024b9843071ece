#include "waves/theory.hpp"

#include <cmath>
#include <stdexcept>

#include "waves/theory_detail.hpp"

namespace tessola::waves {

double linear_wave_number(double omega, double h) {
  const double g = kGravity;
  // Start from the deep-water number, or the shallow-water one when the wave
  // is long, and polish with Newton's method on omega^2 = g k tanh(k h): the
  // function is convex in k, so the iteration from above converges
  // monotonically.
  const double k0 = omega * omega / g;
  double k = std::max(k0, omega / std::sqrt(g * h));
  for (int it = 0; it < 100; ++it) {
    const double t = std::tanh(k * h);
    const double f = g * k * t - omega * omega;
    const double df = g * t + g * k * h * (1.0 - t * t);
    const double dk = f / df;
    k -= dk;
    if (std::fabs(dk) <= 1e-16 * k) break;
  }
  return k;
}

namespace detail {

// cosh(a (z+h)) / cosh(a h) and sinh(a (z+h)) / cosh(a h) written with
// decaying exponentials only, so that short harmonics in deep water do not
// overflow.
void depth_ratios(double a, double z, double h, double& ch, double& sh) {
  const double Y = z + h;
  const double e1 = std::exp(a * (Y - h)), e2 = std::exp(-a * (Y + h));
  const double d = 1.0 + std::exp(-2.0 * a * h);
  ch = (e1 + e2) / d;
  sh = (e1 - e2) / d;
}

// Mean over a period of the flux carried by the waves alone (without u1).
double mean_wave_flux(const RegularWave& w) {
  RegularWave v = w;
  v.u1 = 0.0;
  constexpr int n = 720;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += flux_at(v, 2.0 * kPi * i / n);
  return s / n;
}

void finish_harmonic(RegularWave& w, Current cur) {
  w.crest = eta_at(w, 0.0);
  w.trough = eta_at(w, kPi);
  w.L = 2.0 * kPi / w.k;
  w.omega = 2.0 * kPi / w.T;
  if (w.c == 0.0) w.c = w.L / w.T;
  // Theories without their own definition of the mean flow get a uniform
  // return current that cancels the mean flux the kinematics deliver.
  const double q = mean_wave_flux(w);
  if (cur == Current::mass && w.kind != RegularKind::stokes5 && w.kind != RegularKind::stream)
    w.u1 = -q / w.h;
  w.u2 = w.u1 + q / w.h;
}

}  // namespace detail

using detail::depth_ratios;

RegularWave linear_wave(double h, double H, double T, Current cur) {
  RegularWave w;
  w.kind = RegularKind::linear;
  w.h = h, w.H = H, w.T = T;
  const double omega = 2.0 * kPi / T;
  w.k = linear_wave_number(omega, h);
  w.c = omega / w.k;
  w.E = {0.0, H / 2.0};
  w.W = {0.0, omega * H / 2.0 / std::tanh(w.k * h)};
  w.hold_above_swl = true;
  detail::finish_harmonic(w, cur);
  return w;
}

RegularWave stokes2_wave(double h, double H, double T, Current cur) {
  RegularWave w;
  w.kind = RegularKind::stokes2;
  w.h = h, w.H = H, w.T = T;
  const double omega = 2.0 * kPi / T;
  const double k = linear_wave_number(omega, h);
  w.k = k;
  w.c = omega / k;
  const double kh = k * h, sh = std::sinh(kh), ch = std::cosh(kh), c2 = std::cosh(2.0 * kh);
  const double eps = k * H / 2.0;
  w.E = {0.0, H / 2.0, k * H * H / 16.0 * ch * (2.0 + c2) / (sh * sh * sh)};
  w.W = {0.0, omega * H / 2.0 / std::tanh(kh), 0.75 * w.c * eps * eps * c2 / (sh * sh * sh * sh)};
  detail::finish_harmonic(w, cur);
  return w;
}

// Fenton's fifth-order Stokes theory: coefficients as functions of
// S = sech(2kh), expansion parameter eps = kH/2.
namespace {

struct Stokes5Coefficients {
  double A[6][6] = {};
  double B22, B31, B42, B44, B53, B55;
  double C0, C2, C4, D2, D4;
};

Stokes5Coefficients stokes5_coefficients(double kd) {
  Stokes5Coefficients s;
  const double S = 1.0 / std::cosh(2.0 * kd);
  const double Sh = std::sinh(kd), Th = std::tanh(kd), Ct = 1.0 / Th;
  const double S2 = S * S, S3 = S2 * S, S4 = S3 * S, S5 = S4 * S, S6 = S5 * S, S7 = S6 * S,
               S8 = S7 * S;
  const double m1 = 1.0 - S, m3 = m1 * m1 * m1, m4 = m3 * m1, m5 = m4 * m1, m6 = m5 * m1;
  const double p3 = 3.0 + 2.0 * S, p4 = 4.0 + S;
  auto& A = s.A;
  A[1][1] = 1.0 / Sh;
  A[2][2] = 3.0 * S2 / (2.0 * m1 * m1);
  A[3][1] = (-4.0 - 20.0 * S + 10.0 * S2 - 13.0 * S3) / (8.0 * Sh * m3);
  A[3][3] = (-2.0 * S2 + 11.0 * S3) / (8.0 * Sh * m3);
  A[4][2] = (12.0 * S - 14.0 * S2 - 264.0 * S3 - 45.0 * S4 - 13.0 * S5) / (24.0 * m5);
  A[4][4] = (10.0 * S3 - 174.0 * S4 + 291.0 * S5 + 278.0 * S6) / (48.0 * p3 * m5);
  A[5][1] = (-1184.0 + 32.0 * S + 13232.0 * S2 + 21712.0 * S3 + 20940.0 * S4 + 12554.0 * S5 -
             500.0 * S6 - 3341.0 * S7 - 670.0 * S8) /
            (64.0 * Sh * p3 * p4 * m6);
  A[5][3] =
      (4.0 * S + 105.0 * S2 + 198.0 * S3 - 1376.0 * S4 - 1302.0 * S5 - 117.0 * S6 + 58.0 * S7) /
      (32.0 * Sh * p3 * m6);
  A[5][5] = (-6.0 * S3 + 272.0 * S4 - 1552.0 * S5 + 852.0 * S6 + 2029.0 * S7 + 430.0 * S8) /
            (64.0 * Sh * p3 * p4 * m6);
  s.B22 = Ct * (1.0 + 2.0 * S) / (2.0 * m1);
  s.B31 = -3.0 * (1.0 + 3.0 * S + 3.0 * S2 + 2.0 * S3) / (8.0 * m3);
  s.B42 = Ct * (6.0 - 26.0 * S - 182.0 * S2 - 204.0 * S3 - 25.0 * S4 + 26.0 * S5) / (6.0 * p3 * m4);
  s.B44 =
      Ct * (24.0 + 92.0 * S + 122.0 * S2 + 66.0 * S3 + 67.0 * S4 + 34.0 * S5) / (24.0 * p3 * m4);
  s.B53 = 9.0 *
          (132.0 + 17.0 * S - 2216.0 * S2 - 5897.0 * S3 - 6292.0 * S4 - 2687.0 * S5 + 194.0 * S6 +
           467.0 * S7 + 82.0 * S8) /
          (128.0 * p3 * p4 * m6);
  s.B55 = 5.0 *
          (300.0 + 1579.0 * S + 3176.0 * S2 + 2949.0 * S3 + 1188.0 * S4 + 675.0 * S5 + 1326.0 * S6 +
           827.0 * S7 + 130.0 * S8) /
          (384.0 * p3 * p4 * m6);
  const double rt = std::sqrt(Th), rc = std::sqrt(Ct);
  s.C0 = rt;
  s.C2 = rt * (2.0 + 7.0 * S2) / (4.0 * m1 * m1);
  s.C4 = rt * (4.0 + 32.0 * S - 116.0 * S2 - 400.0 * S3 - 71.0 * S4 + 146.0 * S5) / (32.0 * m5);
  s.D2 = -rc / 2.0;
  s.D4 = rc * (2.0 + 4.0 * S + S2 + 2.0 * S3) / (8.0 * m3);
  return s;
}

// Celerity of the fifth-order wave of number k for the chosen current.
double stokes5_celerity(double k, double h, double H, Current cur) {
  const Stokes5Coefficients s = stokes5_coefficients(k * h);
  const double e = k * H / 2.0, e2 = e * e, e4 = e2 * e2, kd = k * h;
  const double scale = std::sqrt(kGravity / k);
  if (cur == Current::eulerian) return scale * (s.C0 + e2 * s.C2 + e4 * s.C4);
  return scale * (s.C0 + e2 * (s.C2 + s.D2 / kd) + e4 * (s.C4 + s.D4 / kd));
}

}  // namespace

RegularWave stokes5_wave(double h, double H, double T, Current cur) {
  RegularWave w;
  w.kind = RegularKind::stokes5;
  w.h = h, w.H = H, w.T = T;
  const double omega = 2.0 * kPi / T;
  // k c(k) = omega, solved by the secant method from the linear number.
  double ka = linear_wave_number(omega, h), kb = ka * 0.98;
  double fa = ka * stokes5_celerity(ka, h, H, cur) - omega;
  double fb = kb * stokes5_celerity(kb, h, H, cur) - omega;
  for (int it = 0; it < 100 && fb != fa; ++it) {
    const double kc = kb - fb * (kb - ka) / (fb - fa);
    ka = kb, fa = fb;
    kb = kc, fb = kb * stokes5_celerity(kb, h, H, cur) - omega;
    if (std::fabs(kb - ka) <= 1e-15 * kb) break;
  }
  const double k = kb;
  if (!(k > 0.0) || !std::isfinite(k))
    throw std::runtime_error("the fifth-order Stokes dispersion relation has no solution");
  w.k = k;
  w.c = stokes5_celerity(k, h, H, cur);
  const Stokes5Coefficients s = stokes5_coefficients(k * h);
  const double e = k * H / 2.0;
  double ep[6] = {1.0, e, e * e, e * e * e, e * e * e * e, e * e * e * e * e};
  w.E = {0.0,
         (ep[1] + ep[3] * s.B31 - ep[5] * (s.B53 + s.B55)) / k,
         (ep[2] * s.B22 + ep[4] * s.B42) / k,
         (-ep[3] * s.B31 + ep[5] * s.B53) / k,
         ep[4] * s.B44 / k,
         ep[5] * s.B55 / k};
  const double scale = std::sqrt(kGravity / k);
  w.W.assign(6, 0.0);
  for (int j = 1; j <= 5; ++j) {
    double a = 0.0;
    for (int i = j; i <= 5; ++i) a += ep[i] * s.A[i][j];
    w.W[j] = scale * s.C0 * j * std::cosh(j * k * h) * a;
  }
  const double ubar = scale * (s.C0 + ep[2] * s.C2 + ep[4] * s.C4);
  w.u1 = w.c - ubar;
  detail::finish_harmonic(w, cur);
  return w;
}

double eta_at(const RegularWave& w, double theta) {
  if (w.kind == RegularKind::cnoidal) return detail::cnoidal_eta(w, theta);
  double e = 0.0;
  for (std::size_t j = 1; j < w.E.size(); ++j) e += w.E[j] * std::cos(j * theta);
  return e;
}

void velocity_at(const RegularWave& w, double theta, double z, double& u, double& v) {
  if (w.kind == RegularKind::cnoidal) {
    detail::cnoidal_velocity(w, theta, z, u, v);
    return;
  }
  if (w.hold_above_swl && z > 0.0) z = 0.0;
  u = w.u1, v = 0.0;
  for (std::size_t j = 1; j < w.W.size(); ++j) {
    double ch, sh;
    depth_ratios(j * w.k, z, w.h, ch, sh);
    u += w.W[j] * ch * std::cos(j * theta);
    v += w.W[j] * sh * std::sin(j * theta);
  }
}

double flux_at(const RegularWave& w, double theta) {
  if (w.kind == RegularKind::cnoidal) return detail::cnoidal_flux(w, theta);
  const double eta = eta_at(w, theta);
  const double top = w.hold_above_swl ? std::min(eta, 0.0) : eta;
  double q = w.u1 * (w.h + eta);
  for (std::size_t j = 1; j < w.W.size(); ++j) {
    double ch, sh;
    depth_ratios(j * w.k, top, w.h, ch, sh);
    q += w.W[j] * sh / (j * w.k) * std::cos(j * theta);
  }
  if (w.hold_above_swl && eta > 0.0) {
    double u, v;
    velocity_at(w, theta, 0.0, u, v);
    q += eta * (u - w.u1);
  }
  return q;
}

}  // namespace tessola::waves
