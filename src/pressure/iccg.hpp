// Conjugate gradients for the symmetric five-point pressure system, preconditioned by an
// incomplete Cholesky factorization that keeps one extra diagonal of fill-in.
//
// The unknowns form an nx x ny grid stored row by row (x fastest); unknown k = 1..N,
// N = nx*ny, is element k-1 of every array below. The matrix is given by its diagonal and its
// two upper couplings; the lower couplings are handed over separately because the
// factorization overwrites them.
#pragma once

#include <cmath>
#include <iosfwd>

#include "common/threads.hpp"

namespace tessola {

// Couplings outside the band: in every grid row, column 1 with column `col` (1 <= col <= nx;
// col 1 couples a cell with itself), c[row-1] the coupling. This is how a periodic channel
// closes on itself; the matrix product applies it, the IC preconditioner does not (it keeps
// its band form and stays an approximation of the matrix).
struct RowWrap {
  const double* c = nullptr;
  int col = 0;
};

// The matrix: diagonal A_d, coupling A_e of k and k+1 (applied for every k < N, across row
// ends too), coupling A_n of k and k+nx (0 in the last grid row), and the periodic closure.
struct FivePointMatrix {
  const double* A_d = nullptr;
  const double* A_e = nullptr;
  const double* A_n = nullptr;
  int nx = 0, ny = 0;
  const RowWrap* wrap = nullptr;  // null: no periodic closure
  // The grid size from which its light passes are shared among threads (the run's value).
  int light_pass_cells = kThreadedLightCells;
  int size() const { return nx * ny; }
};

// The preconditioner's storage. On entry to the factorization D holds the diagonal, W the
// west couplings (column 1 unused), S the south couplings (row 1 unused) and G zeros; after it
// D holds the inverse pivots and W, S, G the scaled factor couplings (G the fill-in of k with
// k-nx+1).
struct IcFactors {
  double* D = nullptr;
  double* W = nullptr;
  double* G = nullptr;
  double* S = nullptr;
};

// Work vectors of the iteration: residual, preconditioned residual (and matrix product),
// search direction.
struct CgWork {
  double* r = nullptr;
  double* z = nullptr;
  double* pdir = nullptr;
};

// How the last iteration ended: |r|/|b| (ratio), |alpha|*|pdir|/|xsol| (xratio), |xsol|
// (solnorm) and |b| (bnorm), all 1-norms.
struct CgMeasures {
  double xratio = 0.0, ratio = 0.0, solnorm = 0.0, bnorm = 0.0;
};

// The 1-norm of v[0..n-1], summed from the front: the first n mod 6 terms one by one, then
// six at a time.
double sum_abs(const double* v, int n);

// y = A*v.
void matvec5(const FivePointMatrix& A, const double* v, double* y);
// Grid row `row` of y = A*v (y and v different vectors): the row of matvec5, for callers that
// work on the product row by row.
void matvec5_row(const FivePointMatrix& A, const double* v, double* y, int row);
// Columns [lo, hi) of that row (the periodic coupling only when the range holds both its
// ends), for callers that leave out the rest of the row.
void matvec5_range(const FivePointMatrix& A, const double* v, double* y, int row, int lo, int hi);

// Factorizes in place, row by row (see IcFactors).
void ic_factor(const IcFactors& M, int nx, int ny);

// z = M^-1 r with the factors left by ic_factor. The in-row triangular solves are truncated
// after the second term of their series, so that each pass updates a whole row at once.
void ic_apply(const IcFactors& M, int nx, int ny, const double* r, double* z);

// Solves A*xsol = b from the guess in xsol, preconditioned by the factors of A (M.D is
// filled from A_d here; M.W, M.S must hold the lower couplings and M.G zeros). maxit is the
// iteration limit on entry and the number of iterations used on return; the limit itself when
// the solution did not converge, after printing a two-line message on `out`. Convergence
// needs both ratio and xratio at or below tol.
//
// Degenerate cases: a guess whose residual is already zero returns at once with maxit = 0;
// b = 0 returns the exact answer xsol = 0 with maxit = 0; a zero denominator met during the
// iteration ends it without dividing, as converged when the residual is within tol and as not
// converged (message, the limit returned) otherwise.
// The residual of the first guess, r = b - A x, and the measures of the start
// (bnorm, ratio, solnorm, xratio). True when there is nothing to iterate: the
// guess solves the system already, or b = 0 (then x = 0).
bool start_residual(const FivePointMatrix& A, double* xsol, const double* b, double* r,
                    CgMeasures& mz);

// The measures after an iteration's update — ratio = |r|/|b| (rsum the new |r|),
// solnorm = |x| (xsum), xratio = |alpha| |p| / |x| (psum = |p|) — and whether both
// ratios are within the tolerance.
bool converged_after_update(CgMeasures& mz, double rsum, double xsum, double alpha, double psum,
                            double tol);

// One row of an iteration's update, x += alpha p and r -= alpha q, then the row's |r| and
// |x| added to the running sums in column order: the order of the serial sums, on which the
// convergence test's bits depend.
inline void update_row_with_norms(double* __restrict xr, double* __restrict rr,
                                  const double* __restrict pr, const double* __restrict qr, int nx,
                                  double alpha, double& rsum, double& xsum) {
  for (int c = 0; c < nx; ++c) {
    xr[c] = xr[c] + alpha * pr[c];
    rr[c] = rr[c] - alpha * qr[c];
  }
  double rs = rsum, xs = xsum;
  for (int c = 0; c < nx; ++c) {
    rs = rs + std::fabs(rr[c]);
    xs = xs + std::fabs(xr[c]);
  }
  rsum = rs;
  xsum = xs;
}

void solve_iccg(const FivePointMatrix& A, const IcFactors& M, double* xsol, const double* b,
                const CgWork& w, int& maxit, double tol, CgMeasures& measures, std::ostream& out);

namespace detail {
// The non-convergence message of the solvers.
void report_no_convergence(std::ostream& out, double xratio, double ratio);
}  // namespace detail

}  // namespace tessola
