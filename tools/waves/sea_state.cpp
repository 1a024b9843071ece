#include "waves/sea_state.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "waves/theory_detail.hpp"

namespace tessola::waves {
namespace {

// Uniform numbers in (0, 1) from splitmix64, taken from its raw output so
// that a seed gives the same sea on every platform.
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : s_(seed) {}
  double next() {
    // splitmix64: small, well mixed, fully specified.
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
  }

 private:
  std::uint64_t s_;
};

void set_kinematics(ComponentSet& c, Current cur) {
  c.W.resize(c.E.size());
  c.k.resize(c.E.size());
  for (std::size_t n = 0; n < c.E.size(); ++n) {
    c.k[n] = linear_wave_number(c.omega[n], c.h);
    c.W[n] = c.E[n] * c.omega[n] / std::tanh(c.k[n] * c.h);
  }
  c.free.assign(c.E.size(), true);
  if (cur == Current::mass) c.u1 = -mean_component_flux(c) / c.h;
}

// Band of the sum: the spectra hold next to no energy below half the peak
// frequency; above three times it the f^-5 tail is cut.
void band(const SeaState& s, double& f0, double& f1) {
  const double fp = 1.0 / s.Tp;
  f0 = 0.5 * fp;
  f1 = 3.0 * fp;
}

}  // namespace

ComponentSet regular_components(const RegularWave& w) {
  ComponentSet c;
  c.h = w.h;
  c.u1 = w.u1;
  c.hold_above_swl = w.hold_above_swl;
  for (std::size_t j = 1; j < w.E.size(); ++j) {
    c.E.push_back(w.E[j]);
    c.W.push_back(w.W[j]);
    c.k.push_back(j * w.k);
    c.omega.push_back(j * w.omega);
    c.phase.push_back(0.0);
    c.free.push_back(j == 1);
  }
  return c;
}

double spectrum_shape(SpectrumKind kind, double f, double fp, double gamma, double h) {
  if (f <= 0.0) return 0.0;
  const double g = kGravity;
  double S =
      g * g / std::pow(2.0 * kPi, 4) * std::pow(f, -5.0) * std::exp(-1.25 * std::pow(fp / f, 4.0));
  if (kind != SpectrumKind::pm) {
    const double sigma = f <= fp ? 0.07 : 0.09;
    const double r = std::exp(-(f - fp) * (f - fp) / (2.0 * sigma * sigma * fp * fp));
    S *= std::pow(gamma, r);
  }
  if (kind == SpectrumKind::tma) {
    // Kitaigorodskii's depth function: the spectrum of a sea in finite depth.
    const double kh = linear_wave_number(2.0 * kPi * f, h) * h;
    const double t = std::tanh(kh);
    S *= t * t / (1.0 + 2.0 * kh / std::sinh(2.0 * kh));
  }
  return S;
}

ComponentSet irregular_components(const SeaState& s, Current cur) {
  ComponentSet c;
  c.h = s.h;
  double f0, f1;
  band(s, f0, f1);
  const double df = (f1 - f0) / s.n, fp = 1.0 / s.Tp;
  Uniform rng(s.seed);
  double m0 = 0.0;
  for (int n = 0; n < s.n; ++n) {
    double f = f0 + (n + 0.5) * df;
    // On the record's own harmonics the sum repeats exactly over the record,
    // and its spectrum analysed over the record shows each component whole.
    if (s.duration > 0.0 && df > 1.0 / s.duration)
      f = std::max(1.0, std::round(f * s.duration)) / s.duration;
    const double S = spectrum_shape(s.kind, f, fp, s.gamma, s.h);
    double a = std::sqrt(2.0 * S * df);
    const double phase = 2.0 * kPi * rng.next();
    if (s.random_amplitude) a *= std::sqrt(-std::log(rng.next()));
    c.E.push_back(a);
    c.omega.push_back(2.0 * kPi * f);
    c.phase.push_back(phase);
    m0 += 0.5 * a * a;
  }
  // Scale to the target Hm0 = 4 sqrt(m0) (random amplitudes keep their spread
  // about the target).
  if (!s.random_amplitude) {
    const double scale = s.Hm0 / 4.0 / std::sqrt(m0);
    for (double& a : c.E) a *= scale;
  } else {
    double shape_m0 = 0.0;
    for (int n = 0; n < s.n; ++n)
      shape_m0 += spectrum_shape(s.kind, c.omega[n] / (2.0 * kPi), fp, s.gamma, s.h) * df;
    const double scale = s.Hm0 / 4.0 / std::sqrt(shape_m0);
    for (double& a : c.E) a *= scale;
  }
  set_kinematics(c, cur);
  return c;
}

ComponentSet focused_components(const SeaState& s, double A, double t_focus, double x_focus,
                                Current cur) {
  ComponentSet c;
  c.h = s.h;
  double f0, f1;
  band(s, f0, f1);
  const double df = (f1 - f0) / s.n, fp = 1.0 / s.Tp;
  double sum = 0.0;
  for (int n = 0; n < s.n; ++n) {
    const double f = f0 + (n + 0.5) * df;
    const double S = spectrum_shape(s.kind, f, fp, s.gamma, s.h);
    c.E.push_back(S);
    c.omega.push_back(2.0 * kPi * f);
    sum += S;
  }
  for (double& a : c.E) a *= A / sum;
  set_kinematics(c, cur);
  c.phase.resize(c.E.size());
  for (std::size_t n = 0; n < c.E.size(); ++n)
    c.phase[n] = -c.k[n] * x_focus + c.omega[n] * t_focus;
  return c;
}

ComponentSet record_components(const std::vector<double>& t, const std::vector<double>& eta,
                               double h, double fmax, Current cur) {
  const std::size_t N = eta.size();
  const double dt = (t.back() - t.front()) / (N - 1);
  double mean = 0.0;
  for (double e : eta) mean += e;
  mean /= N;
  ComponentSet c;
  c.h = h;
  const double D = N * dt;
  const std::size_t nmax = std::min<std::size_t>((N - 1) / 2, static_cast<std::size_t>(fmax * D));
  for (std::size_t n = 1; n <= nmax; ++n) {
    // Discrete Fourier coefficient by a rotating phasor.
    const double w = 2.0 * kPi * n / D;
    const double cr = std::cos(w * dt), ci = -std::sin(w * dt);
    double pr = 1.0, pi = 0.0, sr = 0.0, si = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
      sr += (eta[i] - mean) * pr;
      si += (eta[i] - mean) * pi;
      const double r = pr * cr - pi * ci;
      pi = pr * ci + pi * cr;
      pr = r;
      if ((i & 1023) == 1023) {  // keep the phasor on the unit circle
        const double ph = -w * dt * (i + 1);
        pr = std::cos(ph), pi = std::sin(ph);
      }
    }
    const double a = 2.0 * std::hypot(sr, si) / N;
    // eta_n(t) = a cos(w (t - t0) + arg): as a wave at x = 0,
    // cos(-w t + phase) with phase = -(arg - w t0).
    const double arg = std::atan2(si, sr);
    c.E.push_back(a);
    c.omega.push_back(w);
    c.phase.push_back(w * t.front() - arg);
  }
  set_kinematics(c, cur);
  return c;
}

double component_eta(const ComponentSet& c, double t) {
  double e = 0.0;
  for (std::size_t n = 0; n < c.E.size(); ++n) e += c.E[n] * std::cos(-c.omega[n] * t + c.phase[n]);
  return e;
}

void component_velocity(const ComponentSet& c, double t, double z, double& u, double& v) {
  if (c.hold_above_swl && z > 0.0) z = 0.0;
  u = c.u1, v = 0.0;
  for (std::size_t n = 0; n < c.E.size(); ++n) {
    double ch, sh;
    detail::depth_ratios(c.k[n], z, c.h, ch, sh);
    const double th = -c.omega[n] * t + c.phase[n];
    u += c.W[n] * ch * std::cos(th);
    v += c.W[n] * sh * std::sin(th);
  }
}

double mean_component_flux(const ComponentSet& c) {
  // Linear kinematics held at their still-water value above it: the mean
  // flux is that of the crests, sum over components of E W / 2 (the pairs of
  // different frequencies average out over a long record).
  double q = 0.0;
  for (std::size_t n = 0; n < c.E.size(); ++n) q += 0.5 * c.E[n] * c.W[n];
  return q;
}

}  // namespace tessola::waves
