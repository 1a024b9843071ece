// Conjugate gradients for the symmetric five-point pressure system, preconditioned by an
// incomplete Cholesky factorization that keeps one extra diagonal of fill-in.
//
// The unknowns form an nx x ny grid stored row by row (x fastest); unknown k = 1..N,
// N = nx*ny, is element k-1 of every array below. The matrix is given by its diagonal and its
// two upper couplings; the lower couplings are handed over separately because the
// factorization overwrites them.
#pragma once

#include <iosfwd>

namespace tessola {

// Couplings outside the band: in every grid row, column 1 with column `col` (1 <= col <= nx;
// col 1 couples a cell with itself), c[row-1] the coupling. This is how a periodic channel
// closes on itself; the matrix product applies it, the preconditioner does not (it keeps its
// band form and stays an approximation of the matrix).
struct RowWrap {
  const double* c = nullptr;
  int col = 0;
};

// The 1-norm of v[0..n-1], summed from the front: the first n mod 6 terms one by one, then
// six at a time.
double SUM_ABS(const double* v, int n);

// y = A*v with A given by its diagonal A_d, the coupling A_e of k and k+1 (applied for every
// k < N, across row ends too) and the coupling A_n of k and k+nx.
void MATVEC5(const double* A_d, const double* A_e, const double* A_n, int nx, int ny,
             const double* v, double* y, const RowWrap* wrap = nullptr);

// Factorizes in place, row by row. On entry D holds the diagonal, W the west couplings (column
// 1 unused), S the south couplings (row 1 unused) and G zeros; on return D holds the inverse
// pivots and W, S, G the scaled factor couplings (G the fill-in of k with k-nx+1).
void IC_FACTOR(double* D, double* W, double* G, double* S, int nx, int ny);

// z = M^-1 r with the factors left by IC_FACTOR. The in-row triangular solves are truncated
// after the second term of their series, so that each pass updates a whole row at once.
void IC_APPLY(const double* D, const double* W, const double* G, const double* S, int nx, int ny,
              const double* r, double* z);

// Solves A*xsol = b from the guess in xsol. maxit is the iteration limit on entry and the
// number of iterations used on return; the limit itself when the solution did not converge,
// after printing a two-line message on `out`. Convergence needs both the relative residual
// |r|/|b| (ratio) and the relative size of the last step |alpha|*|pdir|/|xsol| (xratio) at
// or below tol.
//
// Degenerate cases: a guess whose residual is already zero returns at once with maxit = 0;
// b = 0 returns the exact answer xsol = 0 with maxit = 0; a zero denominator met during the
// iteration ends it without dividing, as converged when the residual is within tol and as not
// converged (message, the limit returned) otherwise.
void CG_SOLVE(const double* A_d, const double* A_e, const double* A_n, double* D, double* W,
              double* G, double* S, int nx, int ny, double* xsol, const double* b, double* r,
              double* z, double* pdir, int& maxit, double tol, double& xratio, double& ratio,
              double& solnorm, double& bnorm, std::ostream& out, const RowWrap* wrap = nullptr);

}  // namespace tessola
