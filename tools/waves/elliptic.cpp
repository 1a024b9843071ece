#include "waves/elliptic.hpp"

#include <cmath>
#include <limits>

namespace tessola::waves {
namespace {
constexpr int kMaxAgm = 40;
// The mean converges quadratically; once a and b agree to within a unit in
// the last place, c = (a - b) / 2 stays at round-off and can never fall
// below a tolerance tighter than that, so the test is against the epsilon.
constexpr double kAgmTol = std::numeric_limits<double>::epsilon();
}  // namespace

void elliptic_KE(double m, double m1, double& K, double& E) {
  double a = 1.0, b = std::sqrt(m1), c = std::sqrt(m);
  double sum = 0.5 * c * c, pow2 = 0.5;
  for (int n = 0; n < kMaxAgm && std::fabs(c) > kAgmTol * a; ++n) {
    const double an = 0.5 * (a + b);
    c = 0.5 * (a - b);
    b = std::sqrt(a * b);
    a = an;
    pow2 *= 2.0;
    sum += pow2 * c * c;
  }
  K = 0.5 * 3.14159265358979323846 / a;
  E = K * (1.0 - sum);
}

void jacobi_sncndn(double u, double m, double m1, double& sn, double& cn, double& dn) {
  double a[kMaxAgm + 1], c[kMaxAgm + 1];
  a[0] = 1.0;
  double b = std::sqrt(m1);
  c[0] = std::sqrt(m);
  int n = 0;
  while (n < kMaxAgm && std::fabs(c[n]) > kAgmTol * a[n]) {
    a[n + 1] = 0.5 * (a[n] + b);
    c[n + 1] = 0.5 * (a[n] - b);
    b = std::sqrt(a[n] * b);
    ++n;
  }
  double phi = std::ldexp(a[n] * u, n);
  double phi_next = phi;
  for (int i = n; i > 0; --i) {
    phi_next = phi;
    phi = 0.5 * (phi + std::asin(c[i] / a[i] * std::sin(phi)));
  }
  sn = std::sin(phi);
  cn = std::cos(phi);
  // dn = cn / cos(phi_1 - phi_0); with no AGM step (m = 0) dn = 1.
  dn = n > 0 ? cn / std::cos(phi_next - phi) : 1.0;
}

}  // namespace tessola::waves
