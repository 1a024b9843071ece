// Steady waves by the Fourier approximation of the stream function (Rienecker
// and Fenton 1981, in the form of Fenton 1988). In the frame moving with the
// wave the flow is steady; with the bed at Y = 0 and lengths scaled by the
// depth, velocities by sqrt(g h),
//   psi(X, Y) = -ubar Y + sum_j B_j sinh(j k Y) / cosh(j k) cos(j k X),
// and at N+1 points over half a wavelength the surface eta_m must be a
// streamline (psi = -Q) on which Bernoulli's constant R holds. With the mean
// depth, the height, the period and the current definition the system closes;
// Newton's method solves it, stepping the height up from a low wave so that
// each step starts close to its solution.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "waves/theory.hpp"
#include "waves/theory_detail.hpp"

namespace tessola::waves {
namespace {

using Vec = std::vector<double>;

struct Problem {
  int N;
  double Hd;  // H / h
  double Tn;  // T sqrt(g / h)
  Current cur;
  std::vector<double> cos_table, sin_table;  // cos, sin(j m pi / N), index m (N+1) + j
  void tables() {
    cos_table.assign((N + 1) * (N + 1), 0.0);
    sin_table.assign((N + 1) * (N + 1), 0.0);
    for (int m = 0; m <= N; ++m)
      for (int j = 0; j <= N; ++j) {
        cos_table[m * (N + 1) + j] = std::cos(j * m * kPi / N);
        sin_table[m * (N + 1) + j] = std::sin(j * m * kPi / N);
      }
  }
};

// Index of the unknowns: k, ubar, Q, R, c, B_1..B_N, eta_0..eta_N.
constexpr int iK = 0, iU = 1, iQ = 2, iR = 3, iC = 4, iB = 5;

void residual(const Problem& p, const Vec& z, Vec& f) {
  const int N = p.N, iE = iB + N;
  const double k = z[iK], ubar = z[iU];
  // Powers of the exponentials replace one exp per term; cos and sin of the
  // collocation phases come from the table.
  const double a0 = std::exp(-2.0 * k);
  for (int m = 0; m <= N; ++m) {
    const double Y = z[iE + m];
    double psi = -ubar * Y, u = -ubar, v = 0.0;
    const double ea = std::exp(k * (Y - 1.0)), eb = std::exp(-k * (Y + 1.0));
    double e1 = 1.0, e2 = 1.0, ec = 1.0;
    for (int j = 1; j <= N; ++j) {
      e1 *= ea, e2 *= eb, ec *= a0;
      const double d = 1.0 + ec;
      const double ch = (e1 + e2) / d, sh = (e1 - e2) / d;
      const double cs = p.cos_table[m * (N + 1) + j], sn = p.sin_table[m * (N + 1) + j];
      const double B = z[iB + j - 1];
      psi += B * sh * cs;
      u += j * k * B * ch * cs;
      v += j * k * B * sh * sn;
    }
    f[m] = psi + z[iQ];
    f[N + 1 + m] = 0.5 * (u * u + v * v) + Y - z[iR];
  }
  double mean = 0.5 * (z[iE] + z[iE + N]);
  for (int m = 1; m < N; ++m) mean += z[iE + m];
  f[2 * N + 2] = mean / N - 1.0;
  f[2 * N + 3] = z[iE] - z[iE + N] - p.Hd;
  f[2 * N + 4] = z[iC] * k * p.Tn - 2.0 * kPi;
  f[2 * N + 5] = p.cur == Current::eulerian ? z[iC] - ubar : z[iC] - z[iQ];
}

// Solves A x = b by Gaussian elimination with partial pivoting; false when
// the matrix is singular.
bool solve_linear(std::vector<double>& A, Vec& b, int n) {
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(A[r * n + c]) > std::fabs(A[piv * n + c])) piv = r;
    if (!(std::fabs(A[piv * n + c]) > 0.0)) return false;
    if (piv != c) {
      for (int k = 0; k < n; ++k) std::swap(A[c * n + k], A[piv * n + k]);
      std::swap(b[c], b[piv]);
    }
    for (int r = c + 1; r < n; ++r) {
      const double f = A[r * n + c] / A[c * n + c];
      if (f == 0.0) continue;
      for (int k = c; k < n; ++k) A[r * n + k] -= f * A[c * n + k];
      b[r] -= f * b[c];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= A[r * n + k] * b[k];
    b[r] = s / A[r * n + r];
  }
  return true;
}

bool newton(const Problem& p, Vec& z) {
  const int n = 2 * p.N + 6;
  Vec f(n), fp(n), dz(n);
  std::vector<double> J(static_cast<std::size_t>(n) * n);
  for (int it = 0; it < 40; ++it) {
    residual(p, z, f);
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(f[i])) return false;
    for (int c = 0; c < n; ++c) {
      const double save = z[c], d = 1e-7 * std::max(std::fabs(save), 1e-3);
      z[c] = save + d;
      residual(p, z, fp);
      z[c] = save;
      for (int r = 0; r < n; ++r) J[r * n + c] = (fp[r] - f[r]) / d;
    }
    for (int i = 0; i < n; ++i) dz[i] = -f[i];
    if (!solve_linear(J, dz, n)) return false;
    double big = 0.0;
    for (int i = 0; i < n; ++i) {
      z[i] += dz[i];
      big = std::max(big, std::fabs(dz[i]));
    }
    if (!(z[iK] > 0.0) || !std::isfinite(big)) return false;
    if (big < 1e-11) {
      residual(p, z, f);
      double res = 0.0;
      for (int i = 0; i < n; ++i) res = std::max(res, std::fabs(f[i]));
      return res < 1e-9;
    }
  }
  return false;
}

// Wave number times depth of the linear wave of dimensionless period Tn (the
// same wave in a depth of 1 m).
double linear_kd(double Tn) {
  return linear_wave_number(2.0 * kPi * std::sqrt(kGravity) / Tn, 1.0);
}

// Starting solution of a low wave from linear theory.
Vec linear_start(const Problem& p, double Hd) {
  const int N = p.N;
  Vec z(2 * N + 6, 0.0);
  const double k = linear_kd(p.Tn);
  const double c = 2.0 * kPi / (k * p.Tn);
  z[iK] = k;
  z[iU] = c;
  z[iC] = c;
  z[iQ] = c;
  z[iR] = 1.0 + 0.5 * c * c;
  z[iB] = c * Hd / 2.0 / std::tanh(k);
  for (int m = 0; m <= N; ++m) z[iB + N + m] = 1.0 + Hd / 2.0 * std::cos(m * kPi / N);
  return z;
}

// Highest wave over a flat bed (Williams' solutions as fitted by Fenton 1990),
// as a fraction of the depth, from the wavelength over depth.
double highest_wave(double Ld) {
  return (0.141063 * Ld + 0.0095721 * Ld * Ld + 0.0077829 * Ld * Ld * Ld) /
         (1.0 + 0.0788340 * Ld + 0.0317567 * Ld * Ld + 0.0093407 * Ld * Ld * Ld);
}

// Height stepping for N terms; false when a step cannot be completed even
// after subdivision.
bool solve_for(const Problem& p, Vec& z, int& steps) {
  const double Ld = 2.0 * kPi / linear_kd(p.Tn);
  const double r = p.Hd / highest_wave(Ld);
  int nsteps = std::max(1, static_cast<int>(std::ceil(12.0 * r * r)));
  Vec prev, prev2;
  double Hprev = 0.0, Hprev2 = 0.0;
  double H = 0.0, dH = p.Hd / nsteps;
  steps = 0;
  int halvings = 0;
  while (H < p.Hd * (1.0 - 1e-14)) {
    const double Hn = std::min(p.Hd, H + dH);
    Vec guess;
    if (prev.empty()) {
      guess = linear_start(p, Hn);
    } else if (prev2.empty()) {
      guess = prev;
      for (int m = 0; m <= p.N; ++m)
        guess[iB + p.N + m] = 1.0 + (prev[iB + p.N + m] - 1.0) * Hn / Hprev;
    } else {
      guess.resize(prev.size());
      const double s = (Hn - Hprev) / (Hprev - Hprev2);
      for (std::size_t i = 0; i < prev.size(); ++i) guess[i] = prev[i] + s * (prev[i] - prev2[i]);
    }
    Problem q = p;
    q.Hd = Hn;
    if (newton(q, guess)) {
      prev2 = prev, Hprev2 = Hprev;
      prev = guess, Hprev = Hn;
      H = Hn;
      ++steps;
    } else {
      if (++halvings > 12) return false;
      dH *= 0.5;
    }
  }
  z = prev;
  return true;
}

// Largest of the last two cosine coefficients of the surface.
double surface_tail(const Vec& z, int N) {
  const int iE = iB + N;
  double tail = 0.0;
  for (int j = N - 1; j <= N; ++j) {
    double e = 0.0;
    for (int m = 0; m <= N; ++m) {
      const double wgt = (m == 0 || m == N) ? 0.5 : 1.0;
      e += wgt * z[iE + m] * std::cos(j * m * kPi / N);
    }
    tail = std::max(tail, std::fabs(2.0 * e / N));
  }
  return tail;
}

Vec refine_start(const Vec& z, int N, int M) {
  Vec g(2 * M + 6, 0.0);
  for (int i = 0; i < iB; ++i) g[i] = z[i];
  for (int j = 1; j <= N; ++j) g[iB + j - 1] = z[iB + j - 1];
  std::vector<double> E(N + 1, 0.0);
  for (int j = 0; j <= N; ++j) {
    double e = 0.0;
    for (int m = 0; m <= N; ++m) {
      const double wgt = (m == 0 || m == N) ? 0.5 : 1.0;
      e += wgt * z[iB + N + m] * std::cos(j * m * kPi / N);
    }
    E[j] = e * ((j == 0 || j == N) ? 1.0 : 2.0) / N;
  }
  for (int m = 0; m <= M; ++m) {
    double y = 0.0;
    for (int j = 0; j <= N; ++j) y += E[j] * std::cos(j * m * kPi / M);
    g[iB + M + m] = y;
  }
  return g;
}

}  // namespace

RegularWave stream_wave(double h, double H, double T, Current cur) {
  Problem p;
  p.Hd = H / h;
  p.Tn = T * std::sqrt(kGravity / h);
  p.cur = cur;
  const double Ld = 2.0 * kPi / linear_kd(p.Tn);
  if (p.Hd >= highest_wave(Ld))
    throw std::runtime_error("the wave is higher than the highest wave of its period and depth");
  // Longer and higher waves need more terms; the count is raised until the
  // surface coefficients have died away.
  int N = std::clamp(static_cast<int>(10 + 1.5 * Ld * p.Hd / highest_wave(Ld) + 6.0), 12, 64);
  Vec z;
  int steps = 0;
  p.N = N;
  p.tables();
  if (!solve_for(p, z, steps))
    throw std::runtime_error(
        "the stream-function solution did not converge (the wave is at "
        "or beyond breaking)");
  for (;;) {
    const double tail = surface_tail(z, N);
    if (tail < 1e-9 * p.Hd || N >= 64) break;
    // More terms, starting from the solution in hand: its coefficients
    // padded with zeros and its surface resampled at the new points.
    const int M = std::min(64, N + N / 2);
    Problem q = p;
    q.N = M;
    q.tables();
    Vec guess = refine_start(z, N, M);
    if (!newton(q, guess)) {
      int s2 = 0;
      if (!solve_for(q, guess, s2)) {
        // The solution in hand stands when its surface is resolved well.
        if (tail < 1e-6 * p.Hd) break;
        throw std::runtime_error(
            "the stream-function solution did not converge (the wave is "
            "at or beyond breaking)");
      }
      steps = s2;
    }
    z = guess, N = M, p = q;
  }

  RegularWave w;
  w.kind = RegularKind::stream;
  w.h = h, w.H = H, w.T = T;
  w.terms = N;
  w.steps = steps;
  const double vs = std::sqrt(kGravity * h);
  w.k = z[iK] / h;
  w.c = z[iC] * vs;
  w.u1 = (z[iC] - z[iU]) * vs;
  const int iE = iB + N;
  w.E.assign(N + 1, 0.0);
  w.W.assign(N + 1, 0.0);
  for (int j = 1; j <= N; ++j) {
    double e = 0.0;
    for (int m = 0; m <= N; ++m) {
      const double wgt = (m == 0 || m == N) ? 0.5 : 1.0;
      e += wgt * (z[iE + m] - 1.0) * std::cos(j * m * kPi / N);
    }
    e *= 2.0 / N;
    if (j == N) e *= 0.5;
    w.E[j] = e * h;
    w.W[j] = j * z[iK] * z[iB + j - 1] * vs;
  }
  detail::finish_harmonic(w, cur);
  return w;
}

}  // namespace tessola::waves
