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
//
// Most of a flume is often air (or solid), whose rows of the system are uncoupled identities
// that the iteration cannot change. The solve therefore works inside the smallest box of rows
// and columns outside which every cell is such a still cell (see still_cell); outside it each
// pass would form only +0 terms, which leave every sum as it is, and the only trace the plain
// sequence leaves there, the sign that x + alpha*(+0) gives a zero guess, is applied at the end.
#include "pressure/iccg.hpp"

#include <algorithm>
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

// The columns [lo, hi) of one grid row that an iteration works on (the whole row, or the part
// inside the box around the water; see still_cell). A pass restricted to them forms each of
// their values as the whole-row pass does; what it reads outside them is +0.
struct Cols {
  int lo, hi;
};

// The in-row part of the forward sweep: the two passes (z(c) -= w(c) z(c-1) for c = nx..2, then
// z(c) += w(c-1) w(c) z(c-2) for c = nx..3, each on values its own pass has not changed) done in
// one downward sweep: below c nothing has changed yet, so the first pass's value at c-2 is
// formed again from z(c-2) and z(c-3). Columns 2 and 1 take the terms that exist.
inline void forward_in_row(double* __restrict zr, const double* __restrict w, Cols k) {
  for (int c = k.hi - 1; c >= 3 && c >= k.lo; --c)
    zr[c] = (zr[c] - w[c] * zr[c - 1]) + w[c - 1] * w[c] * (zr[c - 2] - w[c - 2] * zr[c - 3]);
  if (k.lo <= 2 && 2 < k.hi) zr[2] = (zr[2] - w[2] * zr[1]) + w[1] * w[2] * zr[0];
  if (k.lo <= 1 && 1 < k.hi) zr[1] = zr[1] - w[1] * zr[0];
}

// Forward sweep of the preconditioner for one grid row: z_row from r_row and the finished
// previous row, which it then scales by its inverse pivots, then the in-row passes. The last
// column of the grid has no fill-in coupling.
inline void forward_row(const IcFactors& M, int nx, int row, Cols k, const double* r, double* z) {
  double* __restrict zr = z + row * nx;
  const double* __restrict rr = r + row * nx;
  if (row > 0) {
    double* __restrict zp = z + (row - 1) * nx;
    const double* __restrict g = M.G + row * nx;
    const double* __restrict s = M.S + row * nx;
    const double* __restrict dp = M.D + (row - 1) * nx;
    const int end = k.hi == nx ? nx - 1 : k.hi;
    for (int c = k.lo; c < end; ++c) zr[c] = rr[c] - g[c] * zp[c + 1] - s[c] * zp[c];
    if (k.hi == nx) zr[nx - 1] = rr[nx - 1] - s[nx - 1] * zp[nx - 1];
    for (int c = k.lo; c < k.hi; ++c) zp[c] = dp[c] * zp[c];
  } else {
    for (int c = k.lo; c < k.hi; ++c) zr[c] = rr[c];
  }
  forward_in_row(zr, M.W + row * nx, k);
}

// Sweep 1 of an iteration on an interior grid row of a matrix without periodic coupling, one
// element at a time: the next row's new direction, this row's product q (into z) and the sums
// q.pdir and |pdir|. Each value is formed as by new_direction_row, matvec_row and the sums one
// after the other (the product at column c reads the next row's direction only at c, made just
// before it); merged, the additions of the two sums, which wait on each other, overlap the
// rest of the work instead of following it. The loop leaves out the grid's last column, whose
// east neighbour is the next row's first direction; the caller takes it after the loop. The
// pointers are parameters so that the compiler may rely on their not overlapping.
template <bool First>
inline void direction_product_sums_cols(int lo, int end, double* __restrict pn,
                                        const double* __restrict zn, double* __restrict q,
                                        const double* __restrict pc, const double* __restrict ps,
                                        const double* __restrict d, const double* __restrict e,
                                        const double* __restrict ew, const double* __restrict nn,
                                        const double* __restrict ns, double beta, double& qp,
                                        double& psum) {
  double a = qp, b = psum;
  for (int c = lo; c < end; ++c) {
    pn[c] = First ? zn[c] : beta * pn[c] + zn[c];
    q[c] = d[c] * pc[c] + e[c] * pc[c + 1] + ew[c] * pc[c - 1] + nn[c] * pn[c] + ns[c] * ps[c];
    a = a + q[c] * pc[c];
    b = b + std::fabs(pc[c]);
  }
  qp = a;
  psum = b;
}

TESSOLA_WIDE_CLONES void direction_product_sums_row(const FivePointMatrix& A, double* pdir,
                                                    double* z, int row, Cols k, bool first,
                                                    double beta, double& qp, double& psum) {
  const int nx = A.nx, k0 = row * nx;
  const int end = k.hi == nx ? nx - 1 : k.hi;
  if (first)
    direction_product_sums_cols<true>(k.lo, end, pdir + k0 + nx, z + k0 + nx, z + k0, pdir + k0,
                                      pdir + k0 - nx, A.A_d + k0, A.A_e + k0, A.A_e + k0 - 1,
                                      A.A_n + k0, A.A_n + k0 - nx, beta, qp, psum);
  else
    direction_product_sums_cols<false>(k.lo, end, pdir + k0 + nx, z + k0 + nx, z + k0, pdir + k0,
                                       pdir + k0 - nx, A.A_d + k0, A.A_e + k0, A.A_e + k0 - 1,
                                       A.A_n + k0, A.A_n + k0 - nx, beta, qp, psum);
  if (k.hi < nx) return;
  const int l = k0 + nx - 1;
  pdir[l + nx] = first ? z[l + nx] : beta * pdir[l + nx] + z[l + nx];
  matvec_range(A, pdir, z, row, nx - 1, nx);
  qp = qp + z[l] * pdir[l];
  psum = psum + std::fabs(pdir[l]);
}

// Sweep 2 of an iteration on a grid row after the first, one element at a time: xsol += alpha
// pdir and r -= alpha q (q is in z) with the sums |r| and |xsol|, and the row's coupling to the
// previous row in the forward sweep of z = M^-1 r, which then scales that row by its inverse
// pivots (the coupling at c reads the previous row at c and c+1, still unscaled; its scaling
// at c comes after). Each value as by update_row_with_norms and forward_row in turn. The loop
// leaves out the grid's last column, which has no fill-in coupling.
inline void update_forward_cols(int lo, int end, double* __restrict xr, double* __restrict rr,
                                const double* __restrict pr, double* __restrict zr,
                                double* __restrict zp, const double* __restrict g,
                                const double* __restrict s, const double* __restrict dp,
                                double alpha, double& rsum, double& xsum) {
  double rs = rsum, xs = xsum;
  for (int c = lo; c < end; ++c) {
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

TESSOLA_WIDE_CLONES void update_forward_row(const IcFactors& M, int nx, int row, Cols k,
                                            double* xsol, double* r, const double* pdir, double* z,
                                            double alpha, double& rsum, double& xsum) {
  const int k0 = row * nx;
  const int end = k.hi == nx ? nx - 1 : k.hi;
  update_forward_cols(k.lo, end, xsol + k0, r + k0, pdir + k0, z + k0, z + k0 - nx, M.G + k0,
                      M.S + k0, M.D + k0 - nx, alpha, rsum, xsum);
  if (k.hi == nx) {
    const int l = k0 + nx - 1;
    update_row_with_norms(xsol + l, r + l, pdir + l, z + l, 1, alpha, rsum, xsum);
    z[l] = r[l] - M.S[l] * z[l - nx];
    z[l - nx] = M.D[l - nx] * z[l - nx];
  }
  forward_in_row(z + k0, M.W + k0, k);
}

// The rest of z = M^-1 r once the rows [row0, row1) have had their forward sweep: the last
// row's pivots, then the backward sweep, the mirror image of the forward one (one upward pass
// per row; the grid's last two columns take the terms that exist). A row below the grid's
// last couples to the row above it, which holds its final values (+0 above row1).
TESSOLA_WIDE_CLONES void backward(const IcFactors& M, int nx, int ny, int row0, int row1, Cols k,
                                  double* z) {
  {
    double* __restrict zl = z + (row1 - 1) * nx;
    const double* __restrict dl = M.D + (row1 - 1) * nx;
    for (int c = k.lo; c < k.hi; ++c) zl[c] = dl[c] * zl[c];
  }
  const int general_end = k.hi < nx - 3 ? k.hi : nx - 3;
  for (int row = row1 - 1; row >= row0; --row) {
    double* __restrict zr = z + row * nx;
    const double* __restrict w = M.W + row * nx;
    if (row + 1 < ny) {
      const double* __restrict zn = z + (row + 1) * nx;
      const double* __restrict g = M.G + (row + 1) * nx;
      const double* __restrict s = M.S + (row + 1) * nx;
      int c = k.lo;
      if (c == 0) zr[0] = zr[0] - s[0] * zn[0], c = 1;
      for (; c < k.hi; ++c) zr[c] = zr[c] - g[c - 1] * zn[c - 1] - s[c] * zn[c];
    }
    for (int c = k.lo; c < general_end; ++c)
      zr[c] =
          (zr[c] - w[c + 1] * zr[c + 1]) + w[c + 1] * w[c + 2] * (zr[c + 2] - w[c + 3] * zr[c + 3]);
    if (nx > 2 && k.lo <= nx - 3 && nx - 3 < k.hi) {
      const int c = nx - 3;
      zr[c] = (zr[c] - w[c + 1] * zr[c + 1]) + w[c + 1] * w[c + 2] * zr[c + 2];
    }
    if (nx > 1 && k.lo <= nx - 2 && nx - 2 < k.hi) zr[nx - 2] = zr[nx - 2] - w[nx - 1] * zr[nx - 1];
  }
}

// The sum s + a[lo] b[lo] + ... + a[hi-1] b[hi-1], left to right.
TESSOLA_WIDE_CLONES double dot_from(const double* a, const double* b, int lo, int hi, double s) {
  for (int k = lo; k < hi; ++k) s = s + a[k] * b[k];
  return s;
}

// A cell that the iteration leaves as it is: an identity row of the system (positive diagonal,
// no coupling to a neighbour in A or in the factorization's copies and fill-in, as they stand
// before the factorization) with a zero guess and a residual of +0 — an empty or closed cell
// away from the water. Its pivot is then its diagonal and every factor that couples it stays
// zero. Followed through the passes, its z, search direction, product and residual stay +0
// (every term that reaches them from a neighbour is a product with a zero coupling, and +0
// minus or plus a zero is +0), so it adds nothing to any sum, and its x only ever becomes
// x + alpha*(+0). (A cell at the end of a row is coupled to the next row's first through A_e
// as the product sees it.)
bool still_cell(const FivePointMatrix& A, const IcFactors& M, const double* xsol, const double* r,
                int k) {
  const int nx = A.nx, n = A.size();
  if (r[k] != 0.0 || std::signbit(r[k]) || xsol[k] != 0.0 || !(A.A_d[k] > 0.0)) return false;
  if (A.A_e[k] != 0.0 || M.W[k] != 0.0 || M.G[k] != 0.0 || M.S[k] != 0.0) return false;
  if (k >= 1 && A.A_e[k - 1] != 0.0) return false;
  if (k + 1 < n && M.W[k + 1] != 0.0) return false;
  if (k >= nx && A.A_n[k - nx] != 0.0) return false;
  if (k + nx < n && (A.A_n[k] != 0.0 || M.S[k + nx] != 0.0)) return false;
  if (k + nx - 1 < n && M.G[k + nx - 1] != 0.0) return false;
  return true;
}

// The smallest box of grid rows [row0, row1) and columns [lo, hi) outside which every cell is
// still. Not empty: the caller has found a non-zero residual.
struct Box {
  int row0, row1;
  Cols cols;
};

Box moving_box(const FivePointMatrix& A, const IcFactors& M, const double* xsol, const double* r) {
  const int nx = A.nx, ny = A.ny;
  Box b{ny, 0, {nx, 0}};
  for (int row = 0; row < ny; ++row) {
    int first = nx, last = -1;
    for (int c = 0; c < nx; ++c)
      if (!still_cell(A, M, xsol, r, row * nx + c)) {
        if (first == nx) first = c;
        last = c;
      }
    // A row the periodic closure couples is in the box (whose columns are then whole rows).
    const bool closed = A.wrap && A.wrap->c && A.wrap->c[row] != 0.0;
    if (last < 0 && !closed) continue;
    if (b.row0 == ny) b.row0 = row;
    b.row1 = row + 1;
    b.cols.lo = std::min(b.cols.lo, first);
    b.cols.hi = std::max(b.cols.hi, last + 1);
  }
  // The closure's coupling is added outside the product's loops, on whole rows.
  if (A.wrap && A.wrap->c) b.cols = {0, nx};
  return b;
}

}  // namespace

double sum_abs(const double* v, int n) {
  double s = 0.0;
  const int head = n % 6;
  for (int k = 0; k < head; ++k) s = s + std::fabs(v[k]);
  for (int k = head; k < n; k += 6)
    s = s + std::fabs(v[k]) + std::fabs(v[k + 1]) + std::fabs(v[k + 2]) + std::fabs(v[k + 3]) +
        std::fabs(v[k + 4]) + std::fabs(v[k + 5]);
  return s;
}

void matvec5(const FivePointMatrix& A, const double* v, double* y) {
  // Rows of the product are independent: shared among threads on a large grid.
#pragma omp parallel for schedule(static) if (A.size() >= A.light_pass_cells)
  for (int row = 0; row < A.ny; ++row) matvec_row(A, v, y, row);
}

void matvec5_row(const FivePointMatrix& A, const double* v, double* y, int row) {
  matvec_row(A, v, y, row);
}

void matvec5_range(const FivePointMatrix& A, const double* v, double* y, int row, int lo, int hi) {
  matvec_range(A, v, y, row, lo, hi);
}

namespace {

// The factorization of the rows [row_a, row_b): each row's inverse pivots, then its fill-in
// into the next row and that row's couplings scaled, then its own in-row couplings scaled.
void factor_rows(const IcFactors& M, int nx, int ny, int row_a, int row_b) {
  for (int row = row_a; row < row_b; ++row) {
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

}  // namespace

void ic_factor(const IcFactors& M, int nx, int ny) {
  factor_rows(M, nx, ny, 0, ny);
}

void ic_apply(const IcFactors& M, int nx, int ny, const double* r, double* z) {
  const Cols all{0, nx};
  for (int row = 0; row < ny; ++row) forward_row(M, nx, row, all, r, z);
  backward(M, nx, ny, 0, ny, all, z);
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
  matvec5(A, xsol, r);
  for (int k = 0; k < n; ++k) r[k] = b[k] - r[k];
  mz.bnorm = sum_abs(b, n);

  const double rnorm = sum_abs(r, n);
  mz.xratio = 0.0;
  if (rnorm == 0.0) {  // the guess solves the system already
    mz.ratio = 0.0;
    mz.solnorm = sum_abs(xsol, n);
    return true;
  }
  if (mz.bnorm == 0.0) {  // A x = 0 has the answer x = 0, whatever the guess was
    for (int k = 0; k < n; ++k) xsol[k] = 0.0;
    mz.ratio = 0.0;
    mz.solnorm = 0.0;
    return true;
  }
  mz.ratio = rnorm / mz.bnorm;
  mz.solnorm = sum_abs(xsol, n);
  return false;
}

void solve_iccg(const FivePointMatrix& A, const IcFactors& M, double* xsol, const double* b,
                const CgWork& w, int& maxit, double tol, CgMeasures& mz, std::ostream& out) {
  const int nx = A.nx, ny = A.ny, n = A.size();
  const int limit = maxit;
  double* r = w.r;
  double* z = w.z;
  double* pdir = w.pdir;

  if (start_residual(A, xsol, b, r, mz)) {
    maxit = 0;
    return;
  }

  // The iteration works inside the box around the cells that are not still. Outside it z and
  // pdir hold +0, as every pass would leave them; xpos and xneg follow what the updates would
  // make of a still cell's +0 and -0. The factorization of the box's rows needs only the
  // inverse pivots of the row below, which are those of its diagonal.
  const Box box = moving_box(A, M, xsol, r);
  const int row0 = box.row0, row1 = box.row1;
  const Cols cols = box.cols;
  for (int k = 0; k < n; ++k) M.D[k] = A.A_d[k];
  factor_rows(M, nx, ny, std::max(row0 - 1, 0), row1);
  for (int k = 0; k < n; ++k) z[k] = pdir[k] = 0.0;
  double xpos = 0.0, xneg = -0.0;
  auto finish_still_cells = [&] {
    for (int row = 0; row < ny; ++row) {
      double* xr = xsol + row * nx;
      const bool inside = row0 <= row && row < row1;
      for (int c = 0; c < nx; ++c)
        if (!inside || c < cols.lo || c >= cols.hi) xr[c] = std::signbit(xr[c]) ? xneg : xpos;
    }
  };
  auto box_dot = [&] {
    double s = 0.0;
    for (int row = row0; row < row1; ++row) {
      const int k0 = row * nx;
      s = dot_from(r + k0, z + k0, cols.lo, cols.hi, s);
    }
    return s;
  };

  for (int row = row0; row < row1; ++row) forward_row(M, nx, row, cols, r, z);
  backward(M, nx, ny, row0, row1, cols, z);
  double rho = box_dot();

  // A zero denominator: the iteration cannot go on. What it has reached counts as converged
  // only if the residual is already within the tolerance.
  auto breakdown = [&](int done) {
    finish_still_cells();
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
      for (int c = cols.lo; c < cols.hi; ++c) pr[c] = zr[c];
    else
      for (int c = cols.lo; c < cols.hi; ++c) pr[c] = beta * pr[c] + zr[c];
  };

  for (int m = 1; m <= limit; ++m) {
    // q = A*pdir into z, with q.pdir and |pdir|. Row `row` of the product reads pdir up to
    // row row+1, whose z is not yet overwritten by q. The two sums run through the unknowns
    // in order, one row behind the product that feeds them.
    double qp = 0.0, psum = 0.0;
    new_direction_row(row0);
    for (int row = row0; row < row1; ++row) {
      if (!wrapped && row > 0 && row + 1 < ny) {
        direction_product_sums_row(A, pdir, z, row, cols, first, beta, qp, psum);
        continue;
      }
      if (row + 1 < ny) new_direction_row(row + 1);
      matvec_range(A, pdir, z, row, cols.lo, cols.hi);
      {
        const double* __restrict qr = z + row * nx;
        const double* __restrict pr = pdir + row * nx;
        for (int c = cols.lo; c < cols.hi; ++c) {
          qp = qp + qr[c] * pr[c];
          psum = psum + std::fabs(pr[c]);
        }
      }
    }
    first = false;
    if (qp == 0.0) return breakdown(m - 1);
    const double alpha = rho / qp;

    // xsol += alpha*pdir, r -= alpha*q with their norms, and row by row behind them the
    // forward sweep of z = M^-1 r (wasted on the last iteration, which needs no z). The
    // scaling of the box's top row by its pivots starts the backward sweep.
    double rsum = 0.0, xsum = 0.0;
    xpos = xpos + alpha * 0.0;
    xneg = xneg + alpha * 0.0;
    int row = row0;
    if (row == 0) {
      const int k = cols.lo;
      update_row_with_norms(xsol + k, r + k, pdir + k, z + k, cols.hi - cols.lo, alpha, rsum, xsum);
      forward_row(M, nx, 0, cols, r, z);
      ++row;
    }
    for (; row < row1; ++row)
      update_forward_row(M, nx, row, cols, xsol, r, pdir, z, alpha, rsum, xsum);

    if (converged_after_update(mz, rsum, xsum, alpha, psum, tol)) {
      maxit = m;
      finish_still_cells();
      return;
    }

    backward(M, nx, ny, row0, row1, cols, z);
    const double rho_new = box_dot();
    if (rho == 0.0) return breakdown(m);
    beta = rho_new / rho;
    rho = rho_new;
  }
  finish_still_cells();
  detail::report_no_convergence(out, mz.xratio, mz.ratio);
  maxit = limit;
}

}  // namespace tessola
