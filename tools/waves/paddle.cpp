#include "waves/paddle.hpp"

#include <cmath>

namespace tessola::waves {

double biesel_height_to_stroke(double kh) {
  return 2.0 * (std::cosh(2.0 * kh) - 1.0) / (std::sinh(2.0 * kh) + 2.0 * kh);
}

double second_order_piston_amplitude(double kh, double H, double h) {
  const double sh = std::sinh(kh);
  return H * H / (32.0 * h) *
         (3.0 * std::cosh(kh) / (sh * sh * sh) - 2.0 / biesel_height_to_stroke(kh));
}

double absorbing_gain_factor(double kh, double omega, double h) {
  const double g = double(9.8f);
  return (1.0 + std::sqrt(g / h) * biesel_height_to_stroke(kh) / omega) / 2.0;
}

double ramp_factor(double t, double ramp) {
  if (ramp <= 0.0 || t >= ramp) return 1.0;
  if (t <= 0.0) return 0.0;
  return 0.5 * (1.0 - std::cos(kPi * t / ramp));
}

namespace {

std::size_t record_count(double duration, double dt) {
  return static_cast<std::size_t>(std::floor(duration / dt + 1e-9)) + 1;
}

// Integrates dx/dt = vel(t, x) from x = 0 with four RK4 sub-steps per record
// step.
template <class Vel>
PaddleRecord integrate(double duration, double dt, Vel vel) {
  PaddleRecord r;
  const std::size_t n = record_count(duration, dt);
  r.t.resize(n), r.x.resize(n), r.u.resize(n);
  double x = 0.0;
  constexpr int sub = 4;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = i * dt;
    r.t[i] = t;
    r.x[i] = x;
    r.u[i] = vel(t, x);
    const double h = dt / sub;
    for (int s = 0; s < sub; ++s) {
      const double ts = t + s * h;
      const double k1 = vel(ts, x), k2 = vel(ts + h / 2, x + h / 2 * k1);
      const double k3 = vel(ts + h / 2, x + h / 2 * k2), k4 = vel(ts + h, x + h * k3);
      x += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    }
  }
  return r;
}

}  // namespace

PaddleRecord paddle_components(const ComponentSet& c, double duration, double dt, double ramp,
                               int paddle_order, bool absorbing) {
  // Each free component eta_n = E_n cos(omega_n t - phase_n) at the paddle
  // needs a stroke amplitude X_n = E_n / (H/S)(k_n h), the paddle velocity in
  // phase with the elevation: x = X_n sin(omega_n t - phase_n).
  std::vector<double> X(c.E.size(), 0.0);
  for (std::size_t n = 0; n < c.E.size(); ++n)
    if (c.free[n]) X[n] = c.E[n] / biesel_height_to_stroke(c.k[n] * c.h);
  if (absorbing)
    for (std::size_t n = 0; n < c.E.size(); ++n)
      if (c.free[n]) X[n] = X[n] * absorbing_gain_factor(c.k[n] * c.h, c.omega[n], c.h);
  // The second harmonic of the motion, at twice the frequency and phase of the
  // first component.
  double X2 = 0.0, omega2 = 0.0, phase2 = 0.0;
  if (paddle_order == 2 && !c.E.empty() && c.free[0]) {
    X2 = second_order_piston_amplitude(c.k[0] * c.h, 2.0 * c.E[0], c.h);
    omega2 = 2.0 * c.omega[0], phase2 = 2.0 * c.phase[0];
  }
  PaddleRecord r;
  const std::size_t N = record_count(duration, dt);
  r.t.resize(N), r.x.resize(N), r.u.resize(N);
  for (std::size_t i = 0; i < N; ++i) {
    const double t = i * dt;
    double x = 0.0, u = 0.0;
    for (std::size_t n = 0; n < c.E.size(); ++n) {
      if (X[n] == 0.0) continue;
      const double th = c.omega[n] * t - c.phase[n];
      x += X[n] * std::sin(th);
      u += X[n] * c.omega[n] * std::cos(th);
    }
    if (X2 != 0.0) {
      const double th = omega2 * t - phase2;
      x += X2 * std::sin(th);
      u += X2 * omega2 * std::cos(th);
    }
    // The ramp multiplies the displacement; the velocity is its exact time
    // derivative, so the two stay consistent through the start.
    const double f = ramp_factor(t, ramp);
    double df = 0.0;
    if (ramp > 0.0 && t > 0.0 && t < ramp) df = 0.5 * kPi / ramp * std::sin(kPi * t / ramp);
    r.t[i] = t;
    r.x[i] = f * x;
    r.u[i] = f * u + df * x;
  }
  return r;
}

PaddleRecord paddle_solitary(const SolitaryWave& s, double duration, double dt) {
  return integrate(duration, dt, [&](double t, double x) {
    const double eta = solitary_eta(s, x - s.x0 - s.c * t);
    return s.c * eta / (s.h + eta);
  });
}

PaddleRecord paddle_cnoidal(const RegularWave& w, double duration, double dt, double ramp) {
  return integrate(duration, dt, [&](double t, double x) {
    const double th = w.k * x - w.omega * t;
    return ramp_factor(t, ramp) * flux_at(w, th) / (w.h + eta_at(w, th));
  });
}

}  // namespace tessola::waves
