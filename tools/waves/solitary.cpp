// Solitary waves. First order (Boussinesq): eta = H sech^2(alpha X) with
// alpha h = sqrt(3 eps / 4) and c = sqrt(g (h + H)). Third order (Grimshaw
// 1971), with s = sech(alpha X), q = tanh(alpha X), eps = H / h:
//   eta / h = eps s^2 - 3/4 eps^2 s^2 q^2 + eps^3 (5/8 s^2 q^2 - 101/80 s^4 q^2),
//   alpha h = sqrt(3 eps / 4) (1 - 5/8 eps + 71/128 eps^2),
//   c^2 / (g h) = 1 + eps - eps^2 / 20 - 3/70 eps^3.
#include <cmath>

#include "waves/theory.hpp"

namespace tessola::waves {

SolitaryWave solitary_wave(double h, double H, int order) {
  SolitaryWave s;
  s.order = order;
  s.h = h, s.H = H;
  const double e = H / h;
  if (order == 1) {
    s.alpha = std::sqrt(3.0 * e / 4.0) / h;
    s.c = std::sqrt(kGravity * (h + H));
  } else {
    s.alpha = std::sqrt(3.0 * e / 4.0) * (1.0 - 5.0 / 8.0 * e + 71.0 / 128.0 * e * e) / h;
    s.c = std::sqrt(kGravity * h * (1.0 + e - e * e / 20.0 - 3.0 / 70.0 * e * e * e));
  }
  return s;
}

double solitary_eta(const SolitaryWave& w, double X) {
  const double a = std::fabs(w.alpha * X);
  // Far from the crest sech^2 underflows gracefully; cosh would overflow.
  const double s = a > 350.0 ? 0.0 : 1.0 / std::cosh(a);
  const double s2 = s * s, q2 = 1.0 - s2, e = w.H / w.h;
  if (w.order == 1) return w.H * s2;
  return w.h * (e * s2 - 0.75 * e * e * s2 * q2 +
                e * e * e * (5.0 / 8.0 * s2 * q2 - 101.0 / 80.0 * s2 * s2 * q2));
}

void solitary_velocity(const SolitaryWave& w, double X, double z, double& u, double& v) {
  const double eta = solitary_eta(w, X);
  u = w.c * eta / (w.h + eta);
  // du/dX by a centred difference on the scale of the wave, then
  // v = -(z + h) du/dx.
  const double d = 1e-5 / w.alpha;
  const double ep = solitary_eta(w, X + d), em = solitary_eta(w, X - d);
  const double dudx = (w.c * ep / (w.h + ep) - w.c * em / (w.h + em)) / (2.0 * d);
  v = -(z + w.h) * dudx;
}

double solitary_half_length(const SolitaryWave& s, double fraction) {
  // sech^2(alpha X) = fraction, refined on the full profile by bisection.
  double hi = std::acosh(1.0 / std::sqrt(fraction)) / s.alpha * 2.0, lo = 0.0;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (solitary_eta(s, mid) > fraction * s.H)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace tessola::waves
