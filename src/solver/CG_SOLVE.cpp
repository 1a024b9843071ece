// Preconditioned conjugate gradients on the five-point pressure system. The factorization and
// the preconditioner work a grid row at a time on contiguous slices; inside a row the
// triangular solves are replaced by two whole-row passes (a series truncated after its second
// term), which keeps every pass free of a sequential dependence along the row. The truncation
// makes the preconditioner a little weaker than an exact incomplete Cholesky solve and is part
// of the iterates.
//
// Speed: every sum of the iteration is a chain of additions in the order of the unknowns, so
// the iteration is bound by the latency of those chains. The passes are therefore merged so
// that each sweep over the arrays carries as many chains and as much other work as the order
// of the arithmetic allows: on an interior grid row one loop makes the next row's search
// direction, the matrix product and the sums q.pdir and |pdir| element by element, and another
// updates xsol and r with their norms and couples the row to the previous one in the forward
// sweep of the preconditioner, so that the additions of each sum, which wait on each other,
// overlap the rest of the work.
// Every value is formed by the same operations in the same order as in the plain sequence
// (product, dot product, updates, norms, preconditioner, dot product, new direction).
#include "solver/CG_SOLVE.hpp"

#include <cmath>
#include <limits>
#include <ostream>

#include "common/format.hpp"
#include "common/threads.hpp"

namespace tessola {

namespace detail {

void report_no_convergence(std::ostream& out, double xratio, double ratio) {
  out << "0cg terminates because of too many iterations. \n";
  out << format_record("('xratio = ',E12.4,'ratio = ',E12.4)", {xratio, ratio}) << '\n';
}

}  // namespace detail

namespace {

// The iteration's passes are element-wise apart from their ordered sums, so they give the same
// bits on vector registers of any width. On x86-64 each is built twice, for the baseline
// instruction set and for AVX2 (the loader picks the clone the processor runs): twice as many
// values a load, the same arithmetic in the same order. No fused multiply-add is formed either
// way (contraction is off).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TESSOLA_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSOLA_WIDE_CLONES
#endif

// Columns [lo, hi) of grid row `row` of y = A*v. The interior rows have every neighbour; the
// first and last rows leave out the terms outside 1..N (not added as zeros). y and v are
// different vectors; the row pointers let the interior loop run on whole vector registers
// (each y[k] is still the same five products summed left to right). A periodic coupling
// joins the row's first and far-end cells: it is added when both lie inside the range.
inline void matvec_range(const FivePointMatrix& A, const double* v, double* y, int row, int lo,
                         int hi) {
  const int nx = A.nx, n = A.size();
  const int k0 = row * nx;
  if (lo >= hi) return;
  if (row > 0 && row + 1 < A.ny) {
    double* __restrict yr = y + k0;
    const double* __restrict d = A.A_d + k0;
    const double* __restrict e = A.A_e + k0;
    const double* __restrict ew = A.A_e + k0 - 1;
    const double* __restrict nn = A.A_n + k0;
    const double* __restrict ns = A.A_n + k0 - nx;
    const double* __restrict vc = v + k0;
    for (int c = lo; c < hi; ++c)
      yr[c] = d[c] * vc[c] + e[c] * vc[c + 1] + ew[c] * vc[c - 1] + nn[c] * vc[c + nx] +
              ns[c] * vc[c - nx];
  } else {
    const double* Ad = A.A_d;
    const double* Ae = A.A_e;
    const double* An = A.A_n;
    for (int k = k0 + lo; k < k0 + hi; ++k) {
      double s = Ad[k] * v[k];
      if (k + 1 < n) s = s + Ae[k] * v[k + 1];
      if (k >= 1) s = s + Ae[k - 1] * v[k - 1];
      if (k + nx < n) s = s + An[k] * v[k + nx];
      if (k >= nx) s = s + An[k - nx] * v[k - nx];
      y[k] = s;
    }
  }
  if (A.wrap && A.wrap->c && lo == 0 && A.wrap->col <= hi) {
    const double c = A.wrap->c[row];
    const int kc = k0 + A.wrap->col - 1;
    y[k0] = y[k0] + c * v[kc];
    y[kc] = y[kc] + c * v[k0];
  }
}

// One whole grid row of y = A*v.
inline void matvec_row(const FivePointMatrix& A, const double* v, double* y, int row) {
  matvec_range(A, v, y, row, 0, A.nx);
}

// The in-row part of the forward sweep: the two passes (z(c) -= w(c) z(c-1) for c = nx..2, then
// z(c) += w(c-1) w(c) z(c-2) for c = nx..3, each on values its own pass has not changed) done in
// one downward sweep: below c nothing has changed yet, so the first pass's value at c-2 is
// formed again from z(c-2) and z(c-3).
inline void forward_in_row(double* __restrict zr, const double* __restrict w, int nx) {
  for (int c = nx - 1; c >= 3; --c)
    zr[c] = (zr[c] - w[c] * zr[c - 1]) + w[c - 1] * w[c] * (zr[c - 2] - w[c - 2] * zr[c - 3]);
  if (nx > 2) zr[2] = (zr[2] - w[2] * zr[1]) + w[1] * w[2] * zr[0];
  if (nx > 1) zr[1] = zr[1] - w[1] * zr[0];
}

// Forward sweep of the preconditioner for one grid row: z_row from r_row and the finished
// previous row, which it then scales by its inverse pivots, then the in-row passes.
inline void forward_row(const IcFactors& M, int nx, int row, const double* r, double* z) {
  double* __restrict zr = z + row * nx;
  const double* __restrict rr = r + row * nx;
  if (row > 0) {
    double* __restrict zp = z + (row - 1) * nx;
    const double* __restrict g = M.G + row * nx;
    const double* __restrict s = M.S + row * nx;
    const double* __restrict dp = M.D + (row - 1) * nx;
    for (int c = 0; c + 1 < nx; ++c) zr[c] = rr[c] - g[c] * zp[c + 1] - s[c] * zp[c];
    zr[nx - 1] = rr[nx - 1] - s[nx - 1] * zp[nx - 1];
    for (int c = 0; c < nx; ++c) zp[c] = dp[c] * zp[c];
  } else {
    for (int c = 0; c < nx; ++c) zr[c] = rr[c];
  }
  forward_in_row(zr, M.W + row * nx, nx);
}

// Sweep 1 of an iteration on an interior grid row of a matrix without periodic coupling, one
// element at a time: the next row's new direction, this row's product q (into z) and the sums
// q.pdir and |pdir|. Each value is formed as by new_direction_row, matvec_row and the sums one
// after the other (the product at column c reads the next row's direction only at c, made just
// before it); merged, the additions of the two sums, which wait on each other, overlap the
// rest of the work instead of following it. The loop leaves out the last column, whose east
// neighbour is the next row's first direction; the caller takes it after the loop. The
// pointers are parameters so that the compiler may rely on their not overlapping.
template <bool First>
inline void direction_product_sums_cols(int nx, double* __restrict pn, const double* __restrict zn,
                                        double* __restrict q, const double* __restrict pc,
                                        const double* __restrict ps, const double* __restrict d,
                                        const double* __restrict e, const double* __restrict ew,
                                        const double* __restrict nn, const double* __restrict ns,
                                        double beta, double& qp, double& psum) {
  double a = qp, b = psum;
  for (int c = 0; c + 1 < nx; ++c) {
    pn[c] = First ? zn[c] : beta * pn[c] + zn[c];
    q[c] = d[c] * pc[c] + e[c] * pc[c + 1] + ew[c] * pc[c - 1] + nn[c] * pn[c] + ns[c] * ps[c];
    a = a + q[c] * pc[c];
    b = b + std::fabs(pc[c]);
  }
  qp = a;
  psum = b;
}

TESSOLA_WIDE_CLONES void direction_product_sums_row(const FivePointMatrix& A, double* pdir,
                                                    double* z, int row, bool first, double beta,
                                                    double& qp, double& psum) {
  const int nx = A.nx, k0 = row * nx;
  if (first)
    direction_product_sums_cols<true>(nx, pdir + k0 + nx, z + k0 + nx, z + k0, pdir + k0,
                                      pdir + k0 - nx, A.A_d + k0, A.A_e + k0, A.A_e + k0 - 1,
                                      A.A_n + k0, A.A_n + k0 - nx, beta, qp, psum);
  else
    direction_product_sums_cols<false>(nx, pdir + k0 + nx, z + k0 + nx, z + k0, pdir + k0,
                                       pdir + k0 - nx, A.A_d + k0, A.A_e + k0, A.A_e + k0 - 1,
                                       A.A_n + k0, A.A_n + k0 - nx, beta, qp, psum);
  const int k = k0 + nx - 1;
  pdir[k + nx] = first ? z[k + nx] : beta * pdir[k + nx] + z[k + nx];
  matvec_range(A, pdir, z, row, nx - 1, nx);
  qp = qp + z[k] * pdir[k];
  psum = psum + std::fabs(pdir[k]);
}

// Sweep 2 of an iteration on a grid row after the first, one element at a time: xsol += alpha
// pdir and r -= alpha q (q is in z) with the sums |r| and |xsol|, and the row's coupling to the
// previous row in the forward sweep of z = M^-1 r, which then scales that row by its inverse
// pivots (the coupling at c reads the previous row at c and c+1, still unscaled; its scaling
// at c comes after). Each value as by update_row_with_norms and forward_row in turn. The loop
// leaves out the last column, which has no fill-in coupling.
inline void update_forward_cols(int nx, double* __restrict xr, double* __restrict rr,
                                const double* __restrict pr, double* __restrict zr,
                                double* __restrict zp, const double* __restrict g,
                                const double* __restrict s, const double* __restrict dp,
                                double alpha, double& rsum, double& xsum) {
  double rs = rsum, xs = xsum;
  for (int c = 0; c + 1 < nx; ++c) {
    xr[c] = xr[c] + alpha * pr[c];
    rr[c] = rr[c] - alpha * zr[c];
    rs = rs + std::fabs(rr[c]);
    xs = xs + std::fabs(xr[c]);
    zr[c] = rr[c] - g[c] * zp[c + 1] - s[c] * zp[c];
    zp[c] = dp[c] * zp[c];
  }
  rsum = rs;
  xsum = xs;
}

TESSOLA_WIDE_CLONES void update_forward_row(const IcFactors& M, int nx, int row, double* xsol,
                                            double* r, const double* pdir, double* z, double alpha,
                                            double& rsum, double& xsum) {
  const int k0 = row * nx;
  update_forward_cols(nx, xsol + k0, r + k0, pdir + k0, z + k0, z + k0 - nx, M.G + k0, M.S + k0,
                      M.D + k0 - nx, alpha, rsum, xsum);
  const int k = k0 + nx - 1;
  update_row_with_norms(xsol + k, r + k, pdir + k, z + k, 1, alpha, rsum, xsum);
  z[k] = r[k] - M.S[k] * z[k - nx];
  z[k - nx] = M.D[k - nx] * z[k - nx];
  forward_in_row(z + k0, M.W + k0, nx);
}

// The rest of z = M^-1 r once the rows [row0, row1) have had their forward sweep: the last
// row's pivots, then the backward sweep, the mirror image of the forward one (one upward pass
// per row). A row below the grid's last couples to the row above it, which the caller holds.
TESSOLA_WIDE_CLONES void backward(const IcFactors& M, int nx, int ny, int row0, int row1,
                                  double* z) {
  {
    double* __restrict zl = z + (row1 - 1) * nx;
    const double* __restrict dl = M.D + (row1 - 1) * nx;
    for (int c = 0; c < nx; ++c) zl[c] = dl[c] * zl[c];
  }
  for (int row = row1 - 1; row >= row0; --row) {
    double* __restrict zr = z + row * nx;
    const double* __restrict w = M.W + row * nx;
    if (row + 1 < ny) {
      const double* __restrict zn = z + (row + 1) * nx;
      const double* __restrict g = M.G + (row + 1) * nx;
      const double* __restrict s = M.S + (row + 1) * nx;
      zr[0] = zr[0] - s[0] * zn[0];
      for (int c = 1; c < nx; ++c) zr[c] = zr[c] - g[c - 1] * zn[c - 1] - s[c] * zn[c];
    }
    for (int c = 0; c + 3 < nx; ++c)
      zr[c] =
          (zr[c] - w[c + 1] * zr[c + 1]) + w[c + 1] * w[c + 2] * (zr[c + 2] - w[c + 3] * zr[c + 3]);
    if (nx > 2) {
      const int c = nx - 3;
      zr[c] = (zr[c] - w[c + 1] * zr[c + 1]) + w[c + 1] * w[c + 2] * zr[c + 2];
    }
    if (nx > 1) zr[nx - 2] = zr[nx - 2] - w[nx - 1] * zr[nx - 1];
  }
}

TESSOLA_WIDE_CLONES double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) s = s + a[k] * b[k];
  return s;
}

// A grid row that the iteration leaves as it is: every cell an identity row of the system
// (positive diagonal, no coupling to a neighbour or across the periodic closure) with a zero
// guess and a residual of +0 (empty or closed cells, away from the water). Followed through
// the passes, such a cell's z, search direction, product and residual stay +0 (every term
// that reaches them from a neighbour is a product with a zero coupling, and +0 minus or plus
// a zero is +0), so its terms add nothing to any sum; its x only ever becomes x + alpha*(+0).
bool still_row(const FivePointMatrix& A, const IcFactors& M, const double* xsol, const double* r,
               int row) {
  const int nx = A.nx, n = A.size(), k0 = row * nx;
  if (A.wrap && A.wrap->c && A.wrap->c[row] != 0.0) return false;
  for (int k = k0; k < k0 + nx; ++k) {
    if (!(A.A_d[k] > 0.0) || !(M.D[k] > 0.0)) return false;
    if (xsol[k] != 0.0 || r[k] != 0.0 || std::signbit(r[k])) return false;
    if (A.A_e[k] != 0.0 || (k >= 1 && A.A_e[k - 1] != 0.0)) return false;
    if (M.W[k] != 0.0 || M.G[k] != 0.0 || M.S[k] != 0.0) return false;
    if (k + nx < n && (A.A_n[k] != 0.0 || M.G[k + nx] != 0.0 || M.S[k + nx] != 0.0)) return false;
    if (k >= nx && A.A_n[k - nx] != 0.0) return false;
  }
  return true;
}

}  // namespace

double SUM_ABS(const double* v, int n) {
  double s = 0.0;
  const int head = n % 6;
  for (int k = 0; k < head; ++k) s = s + std::fabs(v[k]);
  for (int k = head; k < n; k += 6)
    s = s + std::fabs(v[k]) + std::fabs(v[k + 1]) + std::fabs(v[k + 2]) + std::fabs(v[k + 3]) +
        std::fabs(v[k + 4]) + std::fabs(v[k + 5]);
  return s;
}

void MATVEC5(const FivePointMatrix& A, const double* v, double* y) {
  // Rows of the product are independent: shared among threads on a large grid.
#pragma omp parallel for schedule(static) if (A.size() >= light_pass_cells())
  for (int row = 0; row < A.ny; ++row) matvec_row(A, v, y, row);
}

void MATVEC5_ROW(const FivePointMatrix& A, const double* v, double* y, int row) {
  matvec_row(A, v, y, row);
}

void MATVEC5_RANGE(const FivePointMatrix& A, const double* v, double* y, int row, int lo, int hi) {
  matvec_range(A, v, y, row, lo, hi);
}

void IC_FACTOR(const IcFactors& M, int nx, int ny) {
  for (int row = 0; row < ny; ++row) {
    double* d = M.D + row * nx;
    double* w = M.W + row * nx;

    // Inverse pivots of the row.
    d[0] = 1.0 / d[0];
    for (int c = 1; c < nx; ++c) d[c] = 1.0 / (d[c] - w[c] * w[c] * d[c - 1]);

    if (row + 1 < ny) {
      double* P = M.S + (row + 1) * nx;
      double* Q = M.G + (row + 1) * nx;
      double* wn = M.W + (row + 1) * nx;
      double* dn = M.D + (row + 1) * nx;
      // Fill-in between the next row and the column to the right in this row.
      for (int c = 0; c + 1 < nx; ++c) Q[c] = Q[c] - d[c] * P[c] * w[c + 1];
      for (int c = 1; c < nx; ++c) wn[c] = wn[c] - d[c] * P[c] * Q[c - 1];
      if (nx == 1) {
        dn[0] -= d[0] * (P[0] * P[0]);
      } else {
        dn[0] -= d[0] * (P[0] * P[0]) + d[1] * (Q[0] * Q[0]);
        for (int c = 1; c + 1 < nx; ++c) dn[c] -= d[c] * (P[c] * P[c]) + d[c + 1] * (Q[c] * Q[c]);
        dn[nx - 1] -= d[nx - 1] * (P[nx - 1] * P[nx - 1]);
      }
      for (int c = 0; c < nx; ++c) P[c] = d[c] * P[c];
      for (int c = 0; c + 1 < nx; ++c) Q[c] = d[c + 1] * Q[c];
    }

    for (int c = 1; c < nx; ++c) w[c] = d[c - 1] * w[c];
  }
}

void IC_APPLY(const IcFactors& M, int nx, int ny, const double* r, double* z) {
  for (int row = 0; row < ny; ++row) forward_row(M, nx, row, r, z);
  backward(M, nx, ny, 0, ny, z);
}

bool converged_after_update(CgMeasures& mz, double rsum, double xsum, double alpha, double psum,
                            double tol) {
  mz.ratio = rsum / mz.bnorm;
  mz.solnorm = xsum;
  const double step = std::fabs(alpha) * psum;
  if (mz.solnorm != 0.0)
    mz.xratio = step / mz.solnorm;
  else  // a solution that is exactly zero is still moving unless the step is zero too
    mz.xratio = step == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  return mz.xratio <= tol && mz.ratio <= tol;
}

bool start_residual(const FivePointMatrix& A, double* xsol, const double* b, double* r,
                    CgMeasures& mz) {
  const int n = A.size();
  MATVEC5(A, xsol, r);
  for (int k = 0; k < n; ++k) r[k] = b[k] - r[k];
  mz.bnorm = SUM_ABS(b, n);

  const double rnorm = SUM_ABS(r, n);
  mz.xratio = 0.0;
  if (rnorm == 0.0) {  // the guess solves the system already
    mz.ratio = 0.0;
    mz.solnorm = SUM_ABS(xsol, n);
    return true;
  }
  if (mz.bnorm == 0.0) {  // A x = 0 has the answer x = 0, whatever the guess was
    for (int k = 0; k < n; ++k) xsol[k] = 0.0;
    mz.ratio = 0.0;
    mz.solnorm = 0.0;
    return true;
  }
  mz.ratio = rnorm / mz.bnorm;
  mz.solnorm = SUM_ABS(xsol, n);
  return false;
}

void CG_SOLVE(const FivePointMatrix& A, const IcFactors& M, double* xsol, const double* b,
              const CgWork& w, int& maxit, double tol, CgMeasures& mz, std::ostream& out) {
  const int nx = A.nx, ny = A.ny, n = A.size();
  const int limit = maxit;
  double* r = w.r;
  double* z = w.z;
  double* pdir = w.pdir;

  for (int k = 0; k < n; ++k) M.D[k] = A.A_d[k];
  IC_FACTOR(M, nx, ny);

  if (start_residual(A, xsol, b, r, mz)) {
    maxit = 0;
    return;
  }

  // The iteration runs on the rows [row0, row1) between the still rows at the bottom and the
  // top of the grid; the still rows next to them hold z = p = +0, as every pass would leave
  // them. xpos and xneg follow what the updates would make of a still cell's +0 and -0.
  int row0 = 0, row1 = ny;
  while (still_row(A, M, xsol, r, row0)) ++row0;  // not all: start_residual found r != 0
  while (still_row(A, M, xsol, r, row1 - 1)) --row1;
  for (int row : {row0 - 1, row1})
    if (row >= 0 && row < ny)
      for (int k = row * nx; k < (row + 1) * nx; ++k) z[k] = pdir[k] = 0.0;
  double xpos = 0.0, xneg = -0.0;
  auto finish_still_rows = [&] {
    auto finish = [&](int lo, int hi) {
      for (int k = lo; k < hi; ++k) xsol[k] = std::signbit(xsol[k]) ? xneg : xpos;
    };
    finish(0, row0 * nx);
    finish(row1 * nx, n);
  };
  const int k0 = row0 * nx, nr = (row1 - row0) * nx;

  for (int row = row0; row < row1; ++row) forward_row(M, nx, row, r, z);
  backward(M, nx, ny, row0, row1, z);
  double rho = dot(r + k0, z + k0, nr);

  // A zero denominator: the iteration cannot go on. What it has reached counts as converged
  // only if the residual is already within the tolerance.
  auto breakdown = [&](int done) {
    finish_still_rows();
    if (mz.ratio <= tol) {
      maxit = done;
    } else {
      detail::report_no_convergence(out, mz.xratio, mz.ratio);
      maxit = limit;
    }
  };

  // The new direction pdir = beta*pdir + z (pdir = z the first time), made one grid row at a
  // time just ahead of the product that reads it.
  bool first = true;
  double beta = 0.0;
  const bool wrapped = A.wrap && A.wrap->c;
  auto new_direction_row = [&](int row) {
    double* __restrict pr = pdir + row * nx;
    const double* __restrict zr = z + row * nx;
    if (first)
      for (int c = 0; c < nx; ++c) pr[c] = zr[c];
    else
      for (int c = 0; c < nx; ++c) pr[c] = beta * pr[c] + zr[c];
  };

  for (int m = 1; m <= limit; ++m) {
    // q = A*pdir into z, with q.pdir and |pdir|. Row `row` of the product reads pdir up to
    // row row+1, whose z is not yet overwritten by q. The two sums run through the unknowns
    // in order, one row behind the product that feeds them.
    double qp = 0.0, psum = 0.0;
    new_direction_row(row0);
    for (int row = row0; row < row1; ++row) {
      if (!wrapped && row > 0 && row + 1 < ny) {
        direction_product_sums_row(A, pdir, z, row, first, beta, qp, psum);
        continue;
      }
      if (row + 1 < ny) new_direction_row(row + 1);
      matvec_row(A, pdir, z, row);
      {
        const double* __restrict qr = z + row * nx;
        const double* __restrict pr = pdir + row * nx;
        for (int c = 0; c < nx; ++c) {
          qp = qp + qr[c] * pr[c];
          psum = psum + std::fabs(pr[c]);
        }
      }
    }
    first = false;
    if (qp == 0.0) return breakdown(m - 1);
    const double alpha = rho / qp;

    // xsol += alpha*pdir, r -= alpha*q with their norms, and row by row behind them the
    // forward sweep of z = M^-1 r (wasted on the last iteration, which needs no z). The row
    // above the last one holds the forward sweep's scaling of that row by its pivots.
    double rsum = 0.0, xsum = 0.0;
    xpos = xpos + alpha * 0.0;
    xneg = xneg + alpha * 0.0;
    if (row0 == 0) {
      update_row_with_norms(xsol, r, pdir, z, nx, alpha, rsum, xsum);
      forward_row(M, nx, 0, r, z);
    } else {
      update_forward_row(M, nx, row0, xsol, r, pdir, z, alpha, rsum, xsum);
    }
    for (int row = row0 + 1; row < row1; ++row)
      update_forward_row(M, nx, row, xsol, r, pdir, z, alpha, rsum, xsum);

    if (converged_after_update(mz, rsum, xsum, alpha, psum, tol)) {
      maxit = m;
      finish_still_rows();
      return;
    }

    backward(M, nx, ny, row0, row1, z);
    const double rho_new = dot(r + k0, z + k0, nr);
    if (rho == 0.0) return breakdown(m);
    beta = rho_new / rho;
    rho = rho_new;
  }
  finish_still_rows();
  detail::report_no_convergence(out, mz.xratio, mz.ratio);
  maxit = limit;
}

}  // namespace tessola
