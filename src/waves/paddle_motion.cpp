// The piston paddle. Without absorption it follows its target motion. With
// absorption it compares the elevation measured just in front of it with the
// one its own target motion makes, and moves so as to swallow the difference:
// a long wave of elevation eta carries u = eta*sqrt(g/h), so the paddle adds
// that velocity (and its time integral to the position). Because the
// integral also collects slow errors, a straight-line fit of the recent paddle
// positions watches for drift and, once the fitted position comes too close to
// either end of the paddle's travel, pushes back for as long as the drift
// took to build up.
#include "waves/paddle_motion.hpp"

#include <algorithm>
#include <cmath>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "waves/wave_generation.hpp"

namespace tessola {

namespace {

constexpr double kDriftHigh = double(0.7f);
constexpr double kDriftLow = double(0.3f);
constexpr double kDriftBack = double(0.1f);

// Target displacement and velocity of the paddle at time t. After the last
// record the paddle holds its last position at rest.
void paddle_target(const BoundaryState& b, PaddleState& d, double t, double& x, double& u) {
  // The search for the first record after t resumes from the last one found
  // when every record before that is still at or before t: the same record,
  // without a pass over the whole series in every call of a long run.
  int k = d.kpad > 1 && d.kpad <= b.npad && b.pad_t[d.kpad - 1] <= t ? d.kpad : 1;
  while (k < b.npad && b.pad_t[k] <= t) k = k + 1;
  d.kpad = k;
  if (k < 2 || (k == b.npad && t >= b.pad_t[k])) {
    x = b.pad_x[k];
    u = k < 2 ? b.pad_u[k] : 0.0;
    return;
  }
  const double dt = b.pad_t[k] - b.pad_t[k - 1];
  x = b.pad_x[k - 1] + (b.pad_x[k] - b.pad_x[k - 1]) * (t - b.pad_t[k - 1]) / dt;
  u = b.pad_u[k - 1] + (b.pad_u[k] - b.pad_u[k - 1]) * (t - b.pad_t[k - 1]) / dt;
}

// Velocity the absorbing paddle adds to its target: the target velocity less
// the long-wave velocity of the measured elevation, under gravity g.
double absorption_rate(const PaddleState& d, double g, double H0, int i) {
  return std::sqrt(g / H0) * (std::sqrt(H0 / g) * d.hist_ut[i] - d.hist_eta[i]);
}

double trapezoid(const PaddleState& d, double g, double H0, int i) {
  return (d.hist_t[i] - d.hist_t[i - 1]) *
         (absorption_rate(d, g, H0, i - 1) + absorption_rate(d, g, H0, i)) / 2.0;
}

}  // namespace

// Column whose water height the absorbing paddle compares with its target:
// three columns in front of the column holding the paddle at rest. It stays
// put while the paddle swings, for a column that follows the paddle jumps by
// one cell whenever the front crosses a face, in step with the wave, and the
// mean of what it reads is then off by a fraction of the wave's slope times
// the cell width, a bias the integral turns into a steady walk of the paddle.
// Only a paddle that has come within two columns of it pushes it forward; a
// paddle near the far end measures in the last interior column.
int paddle_measuring_column(const Geometry& g, double paddle_begin, double ipaddle) {
  int rest = 2;
  while (rest < g.im1 && g.x[rest] <= paddle_begin) rest = rest + 1;
  const int ic = std::max(rest + 3, static_cast<int>(std::floor(ipaddle)) + 2);
  return std::min(g.im1, ic);
}

namespace {

void grow_histories(PaddleState& d, int n) {
  if (static_cast<int>(d.hist_t.size()) > n) return;
  const std::size_t cap = std::max<std::size_t>(1024, 2 * static_cast<std::size_t>(n));
  for (auto* h : {&d.hist_t, &d.hist_eta, &d.hist_xt, &d.hist_ut, &d.hist_xp}) h->resize(cap, 0.0);
}

// Straight-line fit of the paddle positions over entries n_fit..n, from the
// running sums of the closed entries plus the open last one. Returns false
// when the window holds a single entry, which has no slope.
bool drift_fit(PaddleState& d, int n, double& slope) {
  LineFitSums& s = d.fit;
  if (s.lo != d.n_fit || s.hi > n - 1) s.reset(d.n_fit, d.hist_t[d.n_fit]);
  while (s.hi < n - 1) s.add(d.hist_t[s.hi + 1], d.hist_xp[s.hi + 1]);
  LineFitSums w = s;
  w.add(d.hist_t[n], d.hist_xp[n]);
  if (w.S < 2.0) return false;
  const double stt = w.sxx - w.sx * w.sx / w.S;
  if (!(stt > 0.0)) return false;
  const double b = (w.sxy - w.sx * w.sy / w.S) / stt;
  const double a = (w.sy - w.sx * b) / w.S;
  slope = b;
  d.x_fit = a + b * (d.hist_t[n] - w.x0);
  return true;
}

void write_position(PaddleState& d, double t, double x) {
  if (!d.hle.is_open()) return;
  d.hle << fmt_F(t, 13, 6) << fmt_F(x, 13, 6) << '\n';
  if (!d.hle) throw IoError("DynamicPaddle/hle.dat", "write failed");
}

void absorbing_move(Model& m, double xt, double ut) {
  const Params& p = m.p;
  const Geometry& g = m.g;
  RunState& s = m.run;
  PaddleState& d = m.pad;
  const double t = s.t;
  const double H0 = m.boundary.H0;
  const double gravity = downward_gravity(p);
  if (t == 0.0) {
    d.nhist = 0;
    d.t_last = -1.0;
    d.n_fit = 1;
    d.drift_on = -1;
    d.drift_t0 = 0.0;
    d.drift_len = 0.0;
    d.abs_closed = 0.0;
    d.abs_n = 1;
    d.fit.reset(1, 0.0);
    if (d.hle.is_open()) d.hle.close();
    d.hle.open("DynamicPaddle/hle.dat", std::ios::trunc);
    if (!d.hle) throw IoError("DynamicPaddle/hle.dat", "cannot be opened for writing");
  }
  // Several boundary calls of one cycle share a time: one entry per time. A
  // repeated cycle comes back with an earlier time and records its entry again.
  if (t == d.t_last) return;
  if (t > d.t_last) d.nhist = d.nhist + 1;
  const int n = d.nhist;
  grow_histories(d, n);

  // Until a long wave has crossed the flume once, the fit only looks at the
  // last two entries.
  const double c0 = std::sqrt(gravity * H0);
  if (t < g.xi[g.imax] / c0) d.n_fit = std::max(1, d.nhist - 1);

  d.t_last = t;
  const int ic = paddle_measuring_column(g, p.PADDLE_BEGIN, s.ipaddle);
  double h = 0.0;
  for (int j = 2; j <= g.jm1; ++j) h = h + m.f.F(ic, j) * (g.y[j] - g.y[j - 1]);
  d.hist_eta[n] = h - H0;
  d.hist_t[n] = t;
  d.hist_xt[n] = xt;
  d.hist_ut[n] = ut;

  s.upaddle = d.hist_ut[n] +
              std::sqrt(gravity / H0) * (std::sqrt(H0 / gravity) * d.hist_ut[n] - d.hist_eta[n]);

  // The trapezoidal integral, kept as a running sum over the entries that can
  // no longer change; it adds the terms in the same order as a pass over the
  // whole history would.
  while (d.abs_n < n - 1) {
    d.abs_n = d.abs_n + 1;
    d.abs_closed = d.abs_closed + trapezoid(d, gravity, H0, d.abs_n);
  }
  d.abs_int = n >= 2 ? d.abs_closed + trapezoid(d, gravity, H0, n) : d.abs_closed;
  s.xpaddle = d.abs_int + d.hist_xt[n] + p.PADDLE_BEGIN;
  d.hist_xp[n] = s.xpaddle;
  s.vpaddle = 0.0;

  const double stroke = p.PADDLE_MAX - p.PADDLE_BEGIN;
  if (d.drift_on < 0 && n > 1) {
    double b = 0.0;
    if (drift_fit(d, n, b) && (d.x_fit >= p.PADDLE_BEGIN + kDriftHigh * stroke ||
                               d.x_fit <= kDriftLow * p.PADDLE_BEGIN)) {
      d.drift_on = 1;
      d.drift_len = d.hist_t[n] - d.drift_t0;
      d.drift_t0 = d.hist_t[n];
      d.drift_slope = b;
    }
    write_position(d, d.hist_t[n], s.xpaddle);
  } else if (d.drift_on > 0 && n >= 2) {
    s.xpaddle = s.xpaddle + 4.0 * d.drift_slope * std::abs(d.hist_t[n] - d.hist_t[n - 1]);
    s.upaddle = s.upaddle + 4.0 * d.drift_slope;
    double b = 0.0;
    drift_fit(d, n, b);
    if (t > d.drift_t0 + d.drift_len || std::abs(d.x_fit - p.PADDLE_BEGIN) < kDriftBack * stroke) {
      d.drift_on = -1;
      d.drift_t0 = d.hist_t[n];
      d.n_fit = n;
    }
    write_position(d, d.hist_t[n], s.xpaddle);
  }
}

}  // namespace

void move_paddle(Model& m) {
  double xt = 0.0, ut = 0.0;
  paddle_target(m.boundary, m.pad, m.run.t, xt, ut);
  if (!absorbing_paddle(m.p)) {
    m.run.xpaddle = m.p.PADDLE_BEGIN + xt;
    m.run.upaddle = ut;
    m.run.vpaddle = 0.0;
    return;
  }
  absorbing_move(m, xt, ut);
}

double paddle_absorption_integral(const Model& m, int n) {
  const PaddleState& d = m.pad;
  double sum = 0.0;
  const double g = downward_gravity(m.p);
  for (int i = 2; i <= n; ++i) sum = sum + trapezoid(d, g, m.boundary.H0, i);
  return sum;
}

LineFit line_fit(const double* x, const double* y, int n, const double* sig, bool use_sigma) {
  LineFit r;
  double sx = 0.0, sy = 0.0, S = 0.0;
  if (use_sigma) {
    for (int i = 0; i < n; ++i) {
      const double wt = 1.0 / (sig[i] * sig[i]);
      S = S + wt;
      sx = sx + x[i] * wt;
      sy = sy + y[i] * wt;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      sx = sx + x[i];
      sy = sy + y[i];
    }
    S = n;
  }
  const double sxoss = sx / S;
  double stt = 0.0;
  for (int i = 0; i < n; ++i) {
    const double ti = use_sigma ? (x[i] - sxoss) / sig[i] : x[i] - sxoss;
    stt = stt + ti * ti;
    r.b = r.b + ti * (use_sigma ? y[i] / sig[i] : y[i]);
  }
  r.b = r.b / stt;
  r.a = (sy - sx * r.b) / S;
  r.siga = std::sqrt((1.0 + sx * sx / (S * stt)) / S);
  r.sigb = std::sqrt(1.0 / stt);
  for (int i = 0; i < n; ++i) {
    const double e = use_sigma ? (y[i] - r.a - r.b * x[i]) / sig[i] : y[i] - r.a - r.b * x[i];
    r.chi2 = r.chi2 + e * e;
  }
  if (!use_sigma && n > 2) {
    const double sigdat = std::sqrt(r.chi2 / (n - 2));
    r.siga = r.siga * sigdat;
    r.sigb = r.sigb * sigdat;
  }
  return r;
}

}  // namespace tessola
