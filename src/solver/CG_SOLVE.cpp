// Preconditioned conjugate gradients on the five-point pressure system. The factorization and
// the preconditioner work a grid row at a time on contiguous slices; inside a row the
// triangular solves are replaced by two whole-row passes (a series truncated after its second
// term), which keeps every pass free of a sequential dependence along the row. The truncation
// makes the preconditioner a little weaker than an exact incomplete Cholesky solve and is part
// of the iterates.
#include "solver/CG_SOLVE.hpp"

#include <cmath>
#include <limits>
#include <ostream>

#include "common/format.hpp"

namespace tessola {

namespace {

double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) s = s + a[k] * b[k];
  return s;
}

// Both convergence measures and their message when the limit is reached.
void report_no_convergence(std::ostream& out, double xratio, double ratio) {
  out << "0cg terminates because of too many iterations. \n";
  out << format_record("('xratio = ',E12.4,'ratio = ',E12.4)", {xratio, ratio}) << '\n';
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

void MATVEC5(const double* A_d, const double* A_e, const double* A_n, int nx, int ny,
             const double* v, double* y, const RowWrap* wrap) {
  const int n = nx * ny;
  // Terms whose neighbour lies outside 1..N are left out, not added as zeros.
  auto edge = [&](int k) {
    double s = A_d[k] * v[k];
    if (k + 1 < n) s = s + A_e[k] * v[k + 1];
    if (k >= 1) s = s + A_e[k - 1] * v[k - 1];
    if (k + nx < n) s = s + A_n[k] * v[k + nx];
    if (k >= nx) s = s + A_n[k - nx] * v[k - nx];
    return s;
  };
  const int first_end = nx < n ? nx : n;
  const int last_begin = n - nx > first_end ? n - nx : first_end;
  for (int k = 0; k < first_end; ++k) y[k] = edge(k);
  for (int k = first_end; k < last_begin; ++k)
    y[k] = A_d[k] * v[k] + A_e[k] * v[k + 1] + A_e[k - 1] * v[k - 1] + A_n[k] * v[k + nx] +
           A_n[k - nx] * v[k - nx];
  for (int k = last_begin; k < n; ++k) y[k] = edge(k);

  if (wrap && wrap->c) {
    const int c = wrap->col - 1;
    for (int row = 0; row < ny; ++row) {
      const int k = row * nx;
      y[k] = y[k] + wrap->c[row] * v[k + c];
      y[k + c] = y[k + c] + wrap->c[row] * v[k];
    }
  }
}

void IC_FACTOR(double* D, double* W, double* G, double* S, int nx, int ny) {
  for (int row = 0; row < ny; ++row) {
    double* d = D + row * nx;
    double* w = W + row * nx;

    // Inverse pivots of the row.
    d[0] = 1.0 / d[0];
    for (int c = 1; c < nx; ++c) d[c] = 1.0 / (d[c] - w[c] * w[c] * d[c - 1]);

    if (row + 1 < ny) {
      double* P = S + (row + 1) * nx;
      double* Q = G + (row + 1) * nx;
      double* wn = W + (row + 1) * nx;
      double* dn = D + (row + 1) * nx;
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

void IC_APPLY(const double* D, const double* W, const double* G, const double* S, int nx, int ny,
              const double* r, double* z) {
  const int n = nx * ny;
  for (int k = 0; k < n; ++k) z[k] = r[k];

  // Forward. The two in-row passes (z(c) -= w(c) z(c-1) for c = nx..2, then
  // z(c) += w(c-1) w(c) z(c-2) for c = nx..3, each on values its own pass has not changed)
  // are done in one downward sweep: below c nothing has changed yet, so the first pass's value
  // at c-2 is formed again from z(c-2) and z(c-3). The inverse pivots scale a row once the
  // next row has taken what it needs from it.
  for (int row = 0; row < ny; ++row) {
    double* zr = z + row * nx;
    const double* w = W + row * nx;
    if (row > 0) {
      double* zp = zr - nx;
      const double* g = G + row * nx;
      const double* s = S + row * nx;
      for (int c = 0; c + 1 < nx; ++c) zr[c] = zr[c] - g[c] * zp[c + 1] - s[c] * zp[c];
      zr[nx - 1] = zr[nx - 1] - s[nx - 1] * zp[nx - 1];
      const double* dp = D + (row - 1) * nx;
      for (int c = 0; c < nx; ++c) zp[c] = dp[c] * zp[c];
    }
    for (int c = nx - 1; c >= 3; --c)
      zr[c] = (zr[c] - w[c] * zr[c - 1]) + w[c - 1] * w[c] * (zr[c - 2] - w[c - 2] * zr[c - 3]);
    if (nx > 2) zr[2] = (zr[2] - w[2] * zr[1]) + w[1] * w[2] * zr[0];
    if (nx > 1) zr[1] = zr[1] - w[1] * zr[0];
  }
  {
    double* zl = z + (ny - 1) * nx;
    const double* dl = D + (ny - 1) * nx;
    for (int c = 0; c < nx; ++c) zl[c] = dl[c] * zl[c];
  }

  // Backward, the mirror image: one upward sweep per row.
  for (int row = ny - 1; row >= 0; --row) {
    double* zr = z + row * nx;
    const double* w = W + row * nx;
    if (row + 1 < ny) {
      const double* zn = zr + nx;
      const double* g = G + (row + 1) * nx;
      const double* s = S + (row + 1) * nx;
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

void CG_SOLVE(const double* A_d, const double* A_e, const double* A_n, double* D, double* W,
              double* G, double* S, int nx, int ny, double* xsol, const double* b, double* r,
              double* z, double* pdir, int& maxit, double tol, double& xratio, double& ratio,
              double& solnorm, double& bnorm, std::ostream& out, const RowWrap* wrap) {
  const int n = nx * ny;
  const int limit = maxit;

  for (int k = 0; k < n; ++k) D[k] = A_d[k];
  IC_FACTOR(D, W, G, S, nx, ny);

  MATVEC5(A_d, A_e, A_n, nx, ny, xsol, r, wrap);
  for (int k = 0; k < n; ++k) r[k] = b[k] - r[k];
  bnorm = SUM_ABS(b, n);

  const double rnorm = SUM_ABS(r, n);
  xratio = 0.0;
  if (rnorm == 0.0) {  // the guess solves the system already
    ratio = 0.0;
    solnorm = SUM_ABS(xsol, n);
    maxit = 0;
    return;
  }
  if (bnorm == 0.0) {  // A x = 0 has the answer x = 0, whatever the guess was
    for (int k = 0; k < n; ++k) xsol[k] = 0.0;
    ratio = 0.0;
    solnorm = 0.0;
    maxit = 0;
    return;
  }
  ratio = rnorm / bnorm;
  solnorm = SUM_ABS(xsol, n);

  IC_APPLY(D, W, G, S, nx, ny, r, z);
  double rho = dot(r, z, n);
  for (int k = 0; k < n; ++k) pdir[k] = z[k];

  // A zero denominator: the iteration cannot go on. What it has reached counts as converged
  // only if the residual is already within the tolerance.
  auto breakdown = [&](int done) {
    if (ratio <= tol) {
      maxit = done;
    } else {
      report_no_convergence(out, xratio, ratio);
      maxit = limit;
    }
  };

  for (int m = 1; m <= limit; ++m) {
    MATVEC5(A_d, A_e, A_n, nx, ny, pdir, z, wrap);  // z holds q = A*pdir
    const double qp = dot(z, pdir, n);
    if (qp == 0.0) return breakdown(m - 1);
    const double alpha = rho / qp;
    // The three 1-norms are summed in the same loop, each in the order SUM_ABS sums.
    double rsum = 0.0, xsum = 0.0, psum = 0.0;
    for (int k = 0; k < n; ++k) {
      xsol[k] = xsol[k] + alpha * pdir[k];
      r[k] = r[k] - alpha * z[k];
      rsum = rsum + std::fabs(r[k]);
      xsum = xsum + std::fabs(xsol[k]);
      psum = psum + std::fabs(pdir[k]);
    }

    ratio = rsum / bnorm;
    solnorm = xsum;
    const double step = std::fabs(alpha) * psum;
    if (solnorm != 0.0)
      xratio = step / solnorm;
    else  // a solution that is exactly zero is still moving unless the step is zero too
      xratio = step == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    if (xratio <= tol && ratio <= tol) {
      maxit = m;
      return;
    }

    IC_APPLY(D, W, G, S, nx, ny, r, z);
    const double rho_new = dot(r, z, n);
    if (rho == 0.0) return breakdown(m);
    const double beta = rho_new / rho;
    rho = rho_new;
    for (int k = 0; k < n; ++k) pdir[k] = beta * pdir[k] + z[k];
  }
  report_no_convergence(out, xratio, ratio);
  maxit = limit;
}

}  // namespace tessola
