// Cnoidal waves.
//
// First order (Korteweg-de Vries): eta = eta_t + H cn^2, with
// L = h sqrt(16 m h / (3 H)) K(m) and c = sqrt(g h) (1 + H/h (-1 + 2/m -
// 3E/(mK)) / 2), h the mean depth.
//
// Higher orders follow Fenton's cnoidal theory: lengths are scaled by the
// depth under the trough h_t, velocities by sqrt(g h_t), and everything is a
// series in eps = H / h_t whose coefficients are polynomials in C = cn^2(xi|m),
// xi = alpha x / h_t. In the frame moving with the wave the flow is steady;
// with f(x) the velocity along the bed the stream function is
//   psi = sum_n (-1)^n y^(2n+1) / (2n+1)! f^(2n)(x),
// and the surface eta(x) is the streamline psi = -Q on which Bernoulli's
// constant R holds. Because (dC/dxi)^2 and d2C/dxi2 are polynomials in C,
// every even derivative of a polynomial in C is again one, and both surface
// conditions become polynomial identities in C at each power of eps.
//
// The coefficients depend on m only and are found here numerically, order by
// order, instead of being tabulated: at order s the kinematic condition gives
// the bed velocity F_s explicitly, the constant term of Bernoulli's equation
// gives R_s, and the remaining s coefficients of Bernoulli's equation fix the
// quantities one order lower that the condition at order s - 1 left free:
// alpha^2 (a_(s-1)), the flux Q_(s-1) and the shape of the elevation term
// P_(s-1) (zero at the trough C = 0 and at the crest C = 1, so that h_t stays
// the trough depth and H the height). A theory of order N needs the
// conditions up to order N + 1. At m = 1 the series is the expansion of the
// solitary wave in H/h (Grimshaw's to third order).
#include <cmath>
#include <stdexcept>

#include "waves/elliptic.hpp"
#include "waves/theory.hpp"
#include "waves/theory_detail.hpp"

namespace tessola::waves {
namespace {

using Poly = std::vector<double>;  // coefficients of 1, C, C^2, ...
using Series = std::vector<Poly>;  // index: power of eps

void add_to(Poly& a, const Poly& b, double s) {
  if (a.size() < b.size()) a.resize(b.size(), 0.0);
  for (std::size_t i = 0; i < b.size(); ++i) a[i] += s * b[i];
}

Poly mul(const Poly& a, const Poly& b) {
  if (a.empty() || b.empty()) return {};
  Poly r(a.size() + b.size() - 1, 0.0);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != 0.0)
      for (std::size_t j = 0; j < b.size(); ++j) r[i + j] += a[i] * b[j];
  return r;
}

Poly derivative(const Poly& p) {
  Poly r;
  for (std::size_t i = 1; i < p.size(); ++i) r.push_back(i * p[i]);
  return r;
}

double value(const Poly& p, double C) {
  double s = 0.0;
  for (std::size_t i = p.size(); i-- > 0;) s = s * C + p[i];
  return s;
}

// Order-j coefficient of the product of two series.
Poly product_at(const Series& a, const Series& b, int j) {
  Poly r;
  for (int i = 0; i <= j; ++i)
    if (i < static_cast<int>(a.size()) && j - i < static_cast<int>(b.size()))
      add_to(r, mul(a[i], b[j - i]), 1.0);
  return r;
}

Series product(const Series& a, const Series& b, int order) {
  Series r(order + 1);
  for (int j = 0; j <= order; ++j) r[j] = product_at(a, b, j);
  return r;
}

// (dC/dxi)^2 = 4 C (1 - C) (m1 + m C) and d2C/dxi2 = 2 (m1 + (2 - 4 m1) C
// - 3 m C^2), written with m1 = 1 - m kept separately so that waves next to
// the solitary limit lose nothing.
struct Modulus {
  double m, m1;
  Poly slope2, curvature;
  Modulus(double m_, double m1_) : m(m_), m1(m1_) {
    slope2 = {0.0, 4.0 * m1, 4.0 * (m - m1), -4.0 * m};
    curvature = {2.0 * m1, 2.0 * (2.0 - 4.0 * m1), -6.0 * m};
  }
  // d2/dxi2 of p(C).
  Poly d2(const Poly& p) const {
    const Poly dp = derivative(p);
    Poly r = mul(derivative(dp), slope2);
    add_to(r, mul(dp, curvature), 1.0);
    return r;
  }
};

double factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// The unknowns of the expansion and the quantities that follow from them.
struct Expansion {
  int N = 0;              // order of the theory
  std::vector<double> Q;  // flux in the frame of the wave, Q[i] at eps^i
  std::vector<double> a;  // alpha^2 = sum a[i] eps^i, a[0] = 0
  Series P;               // eta / h_t = sum P[i] eps^i
  Series F;               // velocity along the bed
  std::vector<double> R;  // Bernoulli constant
};

// Series of x^p for p = 0..pmax, truncated at `order`.
std::vector<Series> powers(const Series& x, int pmax, int order) {
  std::vector<Series> r(pmax + 1);
  r[0] = Series(order + 1);
  r[0][0] = {1.0};
  for (int p = 1; p <= pmax; ++p) r[p] = product(r[p - 1], x, order);
  return r;
}

// Works through the surface conditions up to order s with the current
// unknowns: sets F[0..s] from the kinematic condition and R[0..s] from the
// constant term of Bernoulli's, and returns Bernoulli's equation at order s.
Poly surface_conditions(Expansion& e, const Modulus& md, int s) {
  const int nmax = std::max(0, s - 1);
  Series eta(s + 1), alpha2(s + 1);
  for (int i = 0; i <= s; ++i) {
    eta[i] = e.P[i];
    alpha2[i] = {e.a[i]};
  }
  const std::vector<Series> etap = powers(eta, 2 * nmax + 2, s);
  const std::vector<Series> ap = powers(alpha2, nmax, s);
  // DF[n][c] = d^(2n)/dxi^(2n) of F[c].
  std::vector<Series> DF(nmax + 1, Series(s + 1));
  for (int j = 0; j <= s; ++j) {
    // Kinematic condition at order j: psi(eta) + Q = 0, in which F[j] appears
    // only as F[j] itself.
    Poly K = {e.Q[j]};
    for (int n = 0; n <= nmax; ++n) {
      const double coef = (n % 2 ? -1.0 : 1.0) / factorial(2 * n + 1);
      for (int a = 0; a <= j; ++a)
        for (int b = 0; a + b <= j; ++b) {
          const int c = j - a - b;
          if (c == j || ap[n][b].empty() || ap[n][b][0] == 0.0) continue;
          if (n > 0 && c == 0) continue;  // F[0] is a constant
          add_to(K, mul(mul(etap[2 * n + 1][a], ap[n][b]), DF[n][c]), coef);
        }
    }
    e.F[j] = Poly(K.size());
    add_to(e.F[j], K, -1.0);
    DF[0][j] = e.F[j];
    for (int n = 1; n <= nmax; ++n) DF[n][j] = md.d2(DF[n - 1][j]);
  }
  // u = sum (-1)^n y^2n/(2n)! alpha^2n D^2n f and v = -alpha C' w with
  // w = sum (-1)^n y^(2n+1)/(2n+1)! alpha^2n d/dC D^2n f, at y = eta.
  Series u(s + 1), w(s + 1);
  for (int n = 0; n <= nmax; ++n) {
    Series dn(s + 1), dnc(s + 1);
    for (int c = 0; c <= s; ++c) dn[c] = DF[n][c], dnc[c] = derivative(DF[n][c]);
    const Series t = product(ap[n], dn, s), tc = product(ap[n], dnc, s);
    const Series tu = product(etap[2 * n], t, s), tw = product(etap[2 * n + 1], tc, s);
    for (int j = 0; j <= s; ++j) {
      add_to(u[j], tu[j], (n % 2 ? -1.0 : 1.0) / factorial(2 * n));
      add_to(w[j], tw[j], (n % 2 ? -1.0 : 1.0) / factorial(2 * n + 1));
    }
  }
  const Series u2 = product(u, u, s);
  const Series w2 = product(w, w, s);
  const Series aw2 = product(alpha2, w2, s);
  Poly B;
  for (int j = 0; j <= s; ++j) {
    Poly b;
    add_to(b, u2[j], 0.5);
    add_to(b, mul(aw2[j], md.slope2), 0.5);
    add_to(b, eta[j], 1.0);
    e.R[j] = b.empty() ? 0.0 : b[0];
    if (j == s) B = b;
  }
  B.resize(s + 1, 0.0);
  return B;
}

// Dense solve of A x = r (n small), partial pivoting.
std::vector<double> solve_dense(std::vector<double> A, std::vector<double> r, int n) {
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(A[i * n + k]) > std::fabs(A[p * n + k])) p = i;
    if (A[p * n + k] == 0.0) throw std::runtime_error("singular cnoidal expansion");
    for (int j = 0; j < n; ++j) std::swap(A[k * n + j], A[p * n + j]);
    std::swap(r[k], r[p]);
    for (int i = k + 1; i < n; ++i) {
      const double f = A[i * n + k] / A[k * n + k];
      for (int j = k; j < n; ++j) A[i * n + j] -= f * A[k * n + j];
      r[i] -= f * r[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = r[i];
    for (int j = i + 1; j < n; ++j) s -= A[i * n + j] * x[j];
    x[i] = s / A[i * n + i];
  }
  return x;
}

Expansion expand(int N, const Modulus& md) {
  Expansion e;
  e.N = N;
  const int M = N + 1;
  e.Q.assign(M + 1, 0.0);
  e.a.assign(M + 1, 0.0);
  e.R.assign(M + 1, 0.0);
  e.P.assign(M + 1, Poly{});
  e.F.assign(M + 1, Poly{});
  e.P[0] = {1.0};
  e.P[1] = {0.0, 1.0};
  e.Q[0] = 1.0;
  for (int s = 1; s <= M; ++s) {
    // The unknowns fixed at this order: Q[0] at the first; then a[s-1],
    // Q[s-1] and the free coefficients of P[s-1] (those of C^2..C^(s-1); the
    // coefficient of C makes P vanish at the crest).
    std::vector<double*> x;
    if (s == 1) {
      x.push_back(&e.Q[0]);
    } else {
      x.push_back(&e.a[s - 1]);
      x.push_back(&e.Q[s - 1]);
      if (s - 1 >= 2) {
        e.P[s - 1].assign(s, 0.0);
        for (int j = 2; j <= s - 1; ++j) x.push_back(&e.P[s - 1][j]);
      }
    }
    const int n = static_cast<int>(x.size());
    auto residual = [&]() {
      if (s - 1 >= 2) {
        double sum = 0.0;
        for (int j = 2; j <= s - 1; ++j) sum += e.P[s - 1][j];
        e.P[s - 1][1] = -sum;
      }
      const Poly B = surface_conditions(e, md, s);
      return std::vector<double>(B.begin() + 1, B.begin() + 1 + n);
    };
    // The conditions are affine in these unknowns (quadratic in Q[0] at the
    // first order, which starts at its root): one Newton step with a
    // difference Jacobian settles them, a second only polishes round-off.
    for (int it = 0; it < 3; ++it) {
      const std::vector<double> r0 = residual();
      double rmax = 0.0;
      for (double r : r0) rmax = std::max(rmax, std::fabs(r));
      if (rmax <= 1e-14 || (s == 1 && rmax == 0.0)) break;
      std::vector<double> A(n * n);
      for (int k = 0; k < n; ++k) {
        const double x0 = *x[k], d = 1e-3 * std::max(1.0, std::fabs(x0));
        *x[k] = x0 + d;
        const std::vector<double> r1 = residual();
        *x[k] = x0;
        for (int i = 0; i < n; ++i) A[i * n + k] = (r1[i] - r0[i]) / d;
      }
      std::vector<double> rhs(n);
      for (int i = 0; i < n; ++i) rhs[i] = -r0[i];
      const std::vector<double> dx = solve_dense(A, rhs, n);
      for (int k = 0; k < n; ++k) *x[k] += dx[k];
    }
    residual();
  }
  // The theory of order N: the provisional terms of order N + 1 go, and the
  // bed velocity and Bernoulli's constant are worked out to order N.
  surface_conditions(e, md, N);
  e.P.resize(N + 1), e.Q.resize(N + 1), e.a.resize(N + 1), e.F.resize(N + 1), e.R.resize(N + 1);
  return e;
}

// Means over a wavelength of C^j = cn^2j, from d/dxi (C^j C') having zero
// mean: m (4j+6) I[j+2] = 4 (j+1) (2m-1) I[j+1] + m1 (4j+2) I[j].
std::vector<double> cn_moments(double m, double m1, double K, double E, int jmax) {
  std::vector<double> I(jmax + 2, 0.0);
  I[0] = 1.0;
  I[1] = (E - m1 * K) / (m * K);
  for (int j = 0; j + 2 <= jmax; ++j)
    I[j + 2] = (4.0 * (j + 1) * (1.0 - 2.0 * m1) * I[j + 1] + m1 * (4.0 * j + 2.0) * I[j]) /
               (m * (4.0 * j + 6.0));
  I.resize(jmax + 1);
  return I;
}

double mean_of(const Poly& p, const std::vector<double>& I) {
  double s = 0.0;
  for (std::size_t j = 0; j < p.size(); ++j) s += p[j] * I[j];
  return s;
}

Poly collapse(const Series& s, double eps) {
  Poly r;
  double e = 1.0;
  for (const Poly& p : s) {
    add_to(r, p, e);
    e *= eps;
  }
  return r;
}

double collapse(const std::vector<double>& s, double eps) {
  double r = 0.0, e = 1.0;
  for (double v : s) r += v * e, e *= eps;
  return r;
}

// The wave of mean depth h and height H for one parameter m: the trough depth
// follows from the mean level, then alpha, the length and the celerity.
struct HigherOrderShape {
  Expansion ex;
  std::vector<double> I;
  double ht = 0, eps = 0, alpha = 0, L = 0, c = 0, Qd = 0, fmean = 0;
  bool valid = false;
};

void higher_order_shape(HigherOrderShape& s, RegularWave& w, int order, Current cur) {
  const Modulus md(w.m, w.m1);
  s.ex = expand(order, md);
  s.I = cn_moments(w.m, w.m1, w.K, w.Ecn, 2 * order + 2);
  s.valid = false;
  double ht = w.h - w.H / 2.0;
  for (int it = 0; it < 200; ++it) {
    const double eps = w.H / ht;
    const double mean = mean_of(collapse(s.ex.P, eps), s.I);
    const double next = w.h / mean;
    if (!(next > 0.0) || !std::isfinite(next)) return;
    const bool done = std::fabs(next - ht) <= 1e-15 * ht;
    ht = next;
    if (done) break;
  }
  s.ht = ht;
  s.eps = w.H / ht;
  const double a2 = collapse(s.ex.a, s.eps);
  if (!(a2 > 0.0)) return;
  s.alpha = std::sqrt(a2);
  s.L = 2.0 * w.K * ht / s.alpha;
  const double unit = std::sqrt(kGravity * ht);
  s.fmean = mean_of(collapse(s.ex.F, s.eps), s.I) * unit;
  s.Qd = collapse(s.ex.Q, s.eps) * ht * unit;
  // Celerity: no mean current at a fixed point (the mean fluid speed in the
  // frame of the wave is -c), or no mean mass transport (c h = Q).
  s.c = cur == Current::eulerian ? -s.fmean : s.Qd / w.h;
  s.valid = s.c > 0.0 && std::isfinite(s.L);
}

void set_modulus(RegularWave& w, double s) {
  w.m1 = std::exp(s);
  w.m = -std::expm1(s);
  elliptic_KE(w.m, w.m1, w.K, w.Ecn);
}

void first_order_shape(RegularWave& w, double s) {
  set_modulus(w, s);
  w.L = w.h * std::sqrt(16.0 * w.m * w.h / (3.0 * w.H)) * w.K;
  w.c = std::sqrt(kGravity * w.h) *
        (1.0 + w.H / w.h * (-1.0 + 2.0 / w.m - 3.0 * w.Ecn / (w.m * w.K)) / 2.0);
}

}  // namespace

RegularWave cnoidal_wave(double h, double H, double T, Current cur, int order) {
  if (order < 1 || order > 5)
    throw std::runtime_error("the cnoidal theory is built to orders 1 to 5");
  RegularWave w;
  w.kind = RegularKind::cnoidal;
  w.h = h, w.H = H, w.T = T;
  w.order = order;
  // T(s) grows with s = ln(1 - m) towards 0-; a negative celerity means the
  // wave is far too short for the theory and counts as "period too small".
  HigherOrderShape hs;
  auto period = [&](double s) {
    if (order == 1) {
      first_order_shape(w, s);
      return w.c > 0.0 ? w.L / w.c : 0.0;
    }
    set_modulus(w, s);
    higher_order_shape(hs, w, order, cur);
    return hs.valid ? hs.L / hs.c : 0.0;
  };
  // The first-order solution brackets the higher-order one closely; the
  // bracket is widened from it until it holds the period.
  double lo = -690.0, hi = std::log1p(-1e-12);
  if (order > 1) {
    const RegularWave w1 = cnoidal_wave(h, H, T, cur, 1);
    const double s1 = std::log(w1.m1);
    lo = s1, hi = s1;
    for (double step = 0.05; lo > -690.0 && period(lo) < T; step *= 2.0)
      lo = std::max(-690.0, s1 - step);
    for (double step = 0.05; period(hi) > T && hi < std::log1p(-1e-12); step *= 2.0)
      hi = std::min(std::log1p(-1e-12), s1 + step * std::fabs(s1) + step);
  }
  if (period(lo) < T)
    throw std::runtime_error("the period is beyond the solitary limit of the cnoidal theory");
  if (period(hi) > T)
    throw std::runtime_error("the wave is too short for the cnoidal theory (use 'stream')");
  // Regula falsi with the Illinois modification: the period is smooth and
  // monotonic in s, and each evaluation of a higher-order wave costs a full
  // expansion, so few steps matter.
  double flo = period(lo) - T, fhi = period(hi) - T, s = 0.5 * (lo + hi);
  int side = 0;
  for (int it = 0; it < 200; ++it) {
    s = fhi != flo ? hi - fhi * (hi - lo) / (fhi - flo) : 0.5 * (lo + hi);
    if (!(s > lo && s < hi)) s = 0.5 * (lo + hi);
    const double fs = period(s) - T;
    if (fs == 0.0 || hi - lo <= 1e-15 * std::fabs(lo) || std::fabs(fs) <= 1e-15 * T) break;
    if (fs > 0.0) {
      lo = s, flo = fs;
      if (side == -1) fhi *= 0.5;
      side = -1;
    } else {
      hi = s, fhi = fs;
      if (side == 1) flo *= 0.5;
      side = 1;
    }
  }
  period(s);
  w.omega = 2.0 * kPi / T;
  if (order == 1) {
    w.k = 2.0 * kPi / w.L;
    detail::finish_harmonic(w, cur);
    return w;
  }
  w.ht = hs.ht;
  w.alpha = hs.alpha;
  w.L = hs.L;
  w.c = hs.c;
  w.k = 2.0 * kPi / w.L;
  w.Qd = hs.Qd;
  w.eta_c = collapse(hs.ex.P, hs.eps);
  // Velocity terms alpha^2n D^2n f and alpha^2n d/dC D^2n f, truncated at
  // the order of the theory.
  const Modulus md(w.m, w.m1);
  const Series& F = hs.ex.F;
  Series alpha2(order + 1);
  for (int i = 0; i <= order; ++i) alpha2[i] = {hs.ex.a[i]};
  const std::vector<Series> ap = powers(alpha2, order, order);
  Series D = F;
  for (int n = 0; n < order; ++n) {
    Series Dc(order + 1);
    for (int i = 0; i <= order; ++i) Dc[i] = derivative(D[i]);
    w.u_c.push_back(collapse(product(ap[n], D, order), hs.eps));
    w.v_c.push_back(collapse(product(ap[n], Dc, order), hs.eps));
    for (Poly& p : D) p = md.d2(p);
  }
  w.crest = w.ht * value(w.eta_c, 1.0) - h;
  w.trough = w.ht * value(w.eta_c, 0.0) - h;
  w.u1 = w.c + hs.fmean;
  w.u2 = w.c - w.Qd / h;
  return w;
}

namespace detail {

double cnoidal_eta(const RegularWave& w, double theta) {
  double sn, cn, dn;
  jacobi_sncndn(w.K * theta / kPi, w.m, w.m1, sn, cn, dn);
  if (w.order == 1) {
    const double trough = -w.H * (w.Ecn / w.K - w.m1) / w.m;
    return trough + w.H * cn * cn;
  }
  return w.ht * value(w.eta_c, cn * cn) - w.h;
}

void cnoidal_velocity(const RegularWave& w, double theta, double z, double& u, double& v) {
  double sn, cn, dn;
  jacobi_sncndn(w.K * theta / kPi, w.m, w.m1, sn, cn, dn);
  if (w.order == 1) {
    // Long-wave kinematics: depth-uniform u = sqrt(g/h) eta, and v from
    // continuity, v = -(z + h) du/dx with d/dx = k d/dtheta.
    const double trough = -w.H * (w.Ecn / w.K - w.m1) / w.m;
    const double eta = trough + w.H * cn * cn;
    const double deta = -2.0 * w.H * cn * sn * dn * w.K / kPi;
    const double r = std::sqrt(kGravity / w.h);
    u = w.u1 + r * eta;
    v = -(z + w.h) * r * deta * w.k;
    return;
  }
  const double C = cn * cn, dC = -2.0 * sn * cn * dn;
  const double Y = (z + w.h) / w.ht, Y2 = Y * Y, unit = std::sqrt(kGravity * w.ht);
  double su = 0.0, sv = 0.0, yu = 1.0, yv = Y;
  for (std::size_t n = 0; n < w.u_c.size(); ++n) {
    const double sign = n % 2 ? -1.0 : 1.0;
    su += sign * yu / factorial(2 * n) * value(w.u_c[n], C);
    sv += sign * yv / factorial(2 * n + 1) * value(w.v_c[n], C);
    yu *= Y2, yv *= Y2;
  }
  u = w.c + unit * su;
  v = -unit * w.alpha * dC * sv;
}

double cnoidal_flux(const RegularWave& w, double theta) {
  const double eta = cnoidal_eta(w, theta);
  if (w.order == 1) {
    double u, v;
    cnoidal_velocity(w, theta, 0.0, u, v);
    return u * (w.h + eta);
  }
  // The surface is the streamline psi = -Q of the frame of the wave.
  return w.c * (w.h + eta) - w.Qd;
}

}  // namespace detail

}  // namespace tessola::waves
