// The velocity rows of a long irregular record are the costly part: u and v
// of every row at every record step are sums over all components. The depth
// profiles of the components are smooth in z, so the sums are formed at a
// few Chebyshev-Lobatto levels spanning the water column and interpolated to
// the rows (barycentric form); the number of levels is chosen so that the
// interpolation error of the shortest component's profile stays below 1e-12
// of its amplitude. Records are processed in blocks so that the phase tables
// stay in cache, and the files are written one row at a time, as the solver
// reads them.
#include "waves/series.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/errors.hpp"
#include "waves/theory_detail.hpp"

namespace tessola::waves {

char* put_number(char* p, double v) {
  if (!(std::fabs(v) < 1e9)) return p + std::snprintf(p, 32, "%.9e", v);
  if (v < 0) *p++ = '-';
  const unsigned long long q = static_cast<unsigned long long>(std::llround(std::fabs(v) * 1e8));
  unsigned long long ip = q / 100000000ULL, fp = q % 100000000ULL;
  if (v < 0 && q == 0) --p;  // no "-0.00000000"
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + ip % 10);
    ip /= 10;
  } while (ip);
  while (n) *p++ = buf[--n];
  *p++ = '.';
  for (int d = 7; d >= 0; --d) {
    p[d] = static_cast<char>('0' + fp % 10);
    fp /= 10;
  }
  return p + 8;
}

namespace {

std::size_t record_count(double duration, double dt) {
  return static_cast<std::size_t>(std::floor(duration / dt + 1e-9)) + 1;
}

// Interpolation of node values at levels zn (Chebyshev-Lobatto) to a level z.
struct Levels {
  std::vector<double> zn, wb;
  void weights(double z, double* lam) const {
    const std::size_t P = zn.size();
    for (std::size_t p = 0; p < P; ++p)
      if (z == zn[p]) {
        for (std::size_t q = 0; q < P; ++q) lam[q] = q == p ? 1.0 : 0.0;
        return;
      }
    double s = 0.0;
    for (std::size_t p = 0; p < P; ++p) s += (lam[p] = wb[p] / (z - zn[p]));
    for (std::size_t p = 0; p < P; ++p) lam[p] /= s;
  }
};

Levels chebyshev_levels(double z0, double z1, double kmax) {
  // Bound on the interpolation error of exp(a s) on [-1, 1] with P nodes:
  // 2 (a/2)^P / P! e^a.
  const double a = 0.5 * kmax * (z1 - z0);
  int P = 4;
  double term = 2.0 * std::exp(a);
  for (int n = 1; n <= P; ++n) term *= (a / 2.0) / n;
  while (P < 64 && term > 1e-13) {
    ++P;
    term *= (a / 2.0) / P;
  }
  Levels L;
  for (int p = 0; p < P; ++p) {
    const double x = std::cos(kPi * p / (P - 1));
    L.zn.push_back(z0 + 0.5 * (x + 1.0) * (z1 - z0));
    double w = (p % 2) ? -1.0 : 1.0;
    if (p == 0 || p == P - 1) w *= 0.5;
    L.wb.push_back(w);
  }
  return L;
}

// u and v of the components at the levels of L for records [k0, k0 + nb).
void component_block(const ComponentSet& c, const Levels& L, double dt, std::size_t k0,
                     std::size_t nb, std::vector<double>& cs, std::vector<double>& sn,
                     std::vector<double>& eta, double* un, double* vn, std::size_t stride) {
  const std::size_t N = c.E.size(), P = L.zn.size();
  cs.resize(N * nb), sn.resize(N * nb);
  for (std::size_t n = 0; n < N; ++n) {
    // Phase theta = -omega t + phase, advanced by a rotation each record.
    const double th0 = -c.omega[n] * (k0 * dt) + c.phase[n];
    double cr = std::cos(th0), ci = std::sin(th0);
    const double rr = std::cos(c.omega[n] * dt), ri = -std::sin(c.omega[n] * dt);
    double* C = &cs[n * nb];
    double* S = &sn[n * nb];
    for (std::size_t b = 0; b < nb; ++b) {
      C[b] = cr, S[b] = ci;
      const double t = cr * rr - ci * ri;
      ci = cr * ri + ci * rr;
      cr = t;
    }
  }
  eta.assign(nb, 0.0);
  for (std::size_t n = 0; n < N; ++n) {
    const double e = c.E[n];
    const double* C = &cs[n * nb];
    for (std::size_t b = 0; b < nb; ++b) eta[b] += e * C[b];
  }
  for (std::size_t p = 0; p < P; ++p) {
    double* U = un + p * stride;
    double* V = vn + p * stride;
    for (std::size_t b = 0; b < nb; ++b) U[b] = c.u1, V[b] = 0.0;
    for (std::size_t n = 0; n < N; ++n) {
      double ch, sh;
      detail::depth_ratios(c.k[n], L.zn[p], c.h, ch, sh);
      const double wc = c.W[n] * ch, ws = c.W[n] * sh;
      const double* C = &cs[n * nb];
      const double* S = &sn[n * nb];
      for (std::size_t b = 0; b < nb; ++b) {
        U[b] += wc * C[b];
        V[b] += ws * S[b];
      }
    }
  }
}

// The series prepared for one source and column: elevation and the surface
// values of every record, and the node sums from which any row follows.
class SeriesBuilder {
 public:
  SeriesBuilder(const SeriesSource& s, const GeneratingColumn& col, double duration, double dt)
      : s_(s), col_(col), dt_(dt), n_(record_count(duration, dt)) {
    t_.resize(n_), eta_.resize(n_), ramp_.resize(n_);
    for (std::size_t k = 0; k < n_; ++k) {
      t_[k] = k * dt;
      ramp_[k] = ramp_factor(t_[k], s.ramp);
    }
    if (s.components)
      prepare_components();
    else
      for (std::size_t k = 0; k < n_; ++k) eta_[k] = point(k, 0.0, nullptr, nullptr);
  }

  std::size_t size() const { return n_; }
  double t(std::size_t k) const { return t_[k]; }
  double eta(std::size_t k) const { return ramp_[k] * eta_[k]; }

  // u and v of row j at every record (ramped, in the direction of travel).
  void row(int j, double* U, double* V) const {
    const std::size_t n = n_;
    std::fill(U, U + n, 0.0);
    std::fill(V, V + n, 0.0);
    if (col_.closed[j] || col_.z[j] < -s_.h) return;
    const double z = col_.z[j];
    if (s_.components) {
      const std::size_t P = L_.zn.size();
      if (z <= ztop_) {
        std::vector<double> lam(P);
        L_.weights(z, lam.data());
        for (std::size_t p = 0; p < P; ++p) {
          const double lp = lam[p];
          const double* Un = &un_[p * n];
          const double* Vn = &vn_[p * n];
          for (std::size_t k = 0; k < n; ++k) U[k] += lp * Un[k], V[k] += lp * Vn[k];
        }
      }
      for (std::size_t k = 0; k < n; ++k) {
        if (z > eta_[k])
          U[k] = us_[k], V[k] = vs_[k];
        else if (z > ztop_)
          U[k] = u0_[k], V[k] = v0_[k];
      }
    } else {
      for (std::size_t k = 0; k < n; ++k) point(k, std::min(z, eta_[k]), &U[k], &V[k]);
    }
    for (std::size_t k = 0; k < n; ++k) {
      U[k] *= ramp_[k] * s_.direction;
      V[k] *= ramp_[k];
    }
  }

 private:
  // Elevation of record k, and when asked the velocity at level z, of a
  // cnoidal or solitary wave.
  double point(std::size_t k, double z, double* u, double* v) const {
    const double t = t_[k];
    if (s_.cnoidal) {
      const double th = -s_.cnoidal->omega * t;
      if (u) velocity_at(*s_.cnoidal, th, z, *u, *v);
      return eta_at(*s_.cnoidal, th);
    }
    const double X = -s_.solitary->x0 - s_.solitary->c * t;
    if (u) solitary_velocity(*s_.solitary, X, z, *u, *v);
    return solitary_eta(*s_.solitary, X);
  }

  void prepare_components() {
    const ComponentSet& c = *s_.components;
    const std::size_t n = n_;
    double kmax = 0.0, crest = 0.0;
    for (std::size_t m = 0; m < c.k.size(); ++m) {
      kmax = std::max(kmax, c.k[m]);
      crest += std::fabs(c.E[m]);
    }
    ztop_ = c.hold_above_swl ? 0.0 : crest;
    L_ = chebyshev_levels(-s_.h, ztop_, kmax);
    const std::size_t P = L_.zn.size();
    un_.resize(P * n), vn_.resize(P * n);
    std::vector<double> cs, sn, eta;
    constexpr std::size_t block = 512;
    for (std::size_t k0 = 0; k0 < n; k0 += block) {
      const std::size_t nb = std::min(block, n - k0);
      component_block(c, L_, dt_, k0, nb, cs, sn, eta, &un_[k0], &vn_[k0], n);
      std::copy(eta.begin(), eta.end(), eta_.begin() + k0);
    }
    // Surface values: at the instantaneous surface, or at the still-water
    // level for linear kinematics when the surface is above it.
    std::vector<double> lam(P), lam0(P);
    L_.weights(std::min(0.0, ztop_), lam0.data());
    us_.resize(n), vs_.resize(n), u0_.resize(n), v0_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      L_.weights(std::clamp(eta_[k], -s_.h, ztop_), lam.data());
      double a = 0, b = 0, a0 = 0, b0 = 0;
      for (std::size_t p = 0; p < P; ++p) {
        a += lam[p] * un_[p * n + k], b += lam[p] * vn_[p * n + k];
        a0 += lam0[p] * un_[p * n + k], b0 += lam0[p] * vn_[p * n + k];
      }
      us_[k] = a, vs_[k] = b, u0_[k] = a0, v0_[k] = b0;
    }
  }

  const SeriesSource& s_;
  const GeneratingColumn& col_;
  double dt_;
  std::size_t n_;
  std::vector<double> t_, eta_, ramp_;
  Levels L_;
  double ztop_ = 0;
  std::vector<double> un_, vn_, us_, vs_, u0_, v0_;
};

}  // namespace

SurfaceSeries surface_series(const SeriesSource& s, const GeneratingColumn& col, double duration,
                             double dt) {
  const SeriesBuilder b(s, col, duration, dt);
  SurfaceSeries r;
  r.nlev = col.jmax;
  r.n = b.size();
  r.dt = dt;
  r.t.resize(r.n), r.eta.resize(r.n);
  for (std::size_t k = 0; k < r.n; ++k) r.t[k] = b.t(k), r.eta[k] = b.eta(k);
  r.u.assign(static_cast<std::size_t>(r.nlev) * r.n, 0.0);
  r.v.assign(static_cast<std::size_t>(r.nlev) * r.n, 0.0);
  for (int j = 1; j <= r.nlev; ++j) b.row(j, &r.u[(j - 1) * r.n], &r.v[(j - 1) * r.n]);
  return r;
}

namespace {

class Out {
 public:
  explicit Out(const std::string& path) : path_(path), f_(path, std::ios::binary) {
    if (!f_) throw IoError(path, "cannot be written");
    buf_.resize(1 << 20);
  }
  void number(double v) {
    room();
    p_ = put_number(p_, v);
  }
  void text(const char* s) {
    room();
    const std::size_t l = std::strlen(s);
    std::memcpy(p_, s, l);
    p_ += l;
  }
  void close() {
    flush();
    f_.close();
    if (!f_) throw IoError(path_, "write failed");
  }

 private:
  void room() {
    if (static_cast<std::size_t>(p_ - buf_.data()) + 64 > buf_.size()) flush();
  }
  void flush() {
    f_.write(buf_.data(), p_ - buf_.data());
    p_ = buf_.data();
    if (!f_) throw IoError(path_, "write failed");
  }
  std::string path_;
  std::ofstream f_;
  std::vector<char> buf_;
  char* p_ = nullptr;

 public:
  void start() { p_ = buf_.data(); }
};

}  // namespace

void write_surface_files(const std::string& dir, const SeriesSource& s, const GeneratingColumn& col,
                         double duration, double dt, double XXT) {
  const SeriesBuilder b(s, col, duration, dt);
  const std::size_t n = b.size();
  const std::string d = dir.empty() ? "" : dir + "/";
  {
    Out o(d + "eta_ext.in");
    o.start();
    for (std::size_t k = 0; k < n; ++k) {
      o.number(b.t(k));
      o.text(" ");
      o.number(b.eta(k));
      o.text("\n");
    }
    o.close();
  }
  Out ou(d + "u_ext.in"), ov(d + "v_ext.in");
  ou.start(), ov.start();
  std::vector<double> U(n), V(n);
  for (int j = 1; j <= col.jmax; ++j) {
    b.row(j, U.data(), V.data());
    for (int which = 0; which < 2; ++which) {
      Out& o = which == 0 ? ou : ov;
      const double* row = which == 0 ? U.data() : V.data();
      for (std::size_t k = 0; k < n; ++k) {
        if (row[k] == 0.0)
          o.text("0");
        else
          o.number(row[k]);
        o.text((k + 1) % 10 == 0 || k + 1 == n ? "\n" : " ");
      }
    }
  }
  ou.close(), ov.close();
  Out o(d + "info_ext.in");
  o.start();
  o.text("1 ");
  o.text(std::to_string(col.jmax).c_str());
  o.text(" ");
  o.text(std::to_string(n).c_str());
  o.text(" ");
  o.number(XXT);
  o.text("\n");
  o.close();
}

void write_paddle_file(const std::string& path, const PaddleRecord& r, double direction) {
  Out o(path);
  o.start();
  o.text(std::to_string(r.t.size()).c_str());
  o.text("\n");
  for (std::size_t k = 0; k < r.t.size(); ++k) {
    o.number(r.t[k]);
    o.text(" ");
    o.number(direction * r.x[k]);
    o.text(" ");
    o.number(direction * r.u[k]);
    o.text("\n");
  }
  o.close();
}

}  // namespace tessola::waves
