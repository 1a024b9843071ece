// Multigrid-preconditioned conjugate gradients on the five-point pressure system.
//
// Coarsening merges 2 x 2 cells (a last odd column or row stays alone), down to a grid of at
// most kCoarsest unknowns, which is solved exactly by a dense Cholesky factor. With the
// piecewise-constant interpolation P the Galerkin matrix P^T A P of a five-point matrix is
// again five-point: a coarse cell sums the diagonals of its fine cells plus twice the
// couplings inside it, and the couplings across its sides. The coarse-grid correction of
// that interpolation is too weak on its own (a constant per block is a poor picture of a
// smooth error), so it is scaled by kOverCorrection, which restores a level-independent rate
// for the pressure Laplacian. The smoother is red-black Gauss-Seidel, red then black before
// the coarse correction and black then red after it, which keeps the cycle symmetric and
// positive definite, as conjugate gradients need. The order of every sum is fixed, so a solve
// gives the same bits every time.
#include "solver/MGCG_SOLVE.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "common/threads.hpp"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace tessola {

namespace {

constexpr int kCoarsest = 64;            // unknowns of the coarsest grid, at most
constexpr double kOverCorrection = 1.8;  // scale of the coarse-grid correction
constexpr int kSmoothingSweeps = 1;      // red-black pairs before and after

// The matrix of a level: its own arrays, or the system's at level 0.
struct LevelMatrix {
  const double* d;
  const double* e;
  const double* n;
  const double* wrap;  // null: no closure
  int wrap_col;
  int nx, ny;
};

LevelMatrix matrix_of(const FivePointMatrix& A, const MultigridHierarchy& mg, int l) {
  const MultigridLevel& L = mg.levels[l];
  if (l == 0) {
    const bool w = A.wrap && A.wrap->c;
    return {A.A_d, A.A_e, A.A_n, w ? A.wrap->c : nullptr, w ? A.wrap->col : 0, A.nx, A.ny};
  }
  return {L.d.data(), L.e.data(), L.n.data(), L.wrap_col ? L.wrap.data() : nullptr,
          L.wrap_col, L.nx,       L.ny};
}

// The couplings of cell k = row*nx + col times v (row-end links of e are not part of the
// preconditioner: the pressure system has none).
inline double neighbours(const LevelMatrix& M, const double* v, int col, int row) {
  const int nx = M.nx, k = row * nx + col;
  double s = 0.0;
  if (col + 1 < nx) s = s + M.e[k] * v[k + 1];
  if (col > 0) s = s + M.e[k - 1] * v[k - 1];
  if (row + 1 < M.ny) s = s + M.n[k] * v[k + nx];
  if (row > 0) s = s + M.n[k - nx] * v[k - nx];
  if (M.wrap) {
    const int c = M.wrap_col - 1;
    if (col == 0) s = s + M.wrap[row] * v[k + c];
    if (col == c) s = s + M.wrap[row] * v[k - c];
  }
  return s;
}

// One Gauss-Seidel pass over the cells of one colour ((col + row) % 2 == colour). Cells of
// one colour are not coupled, so their order does not matter, except across a periodic
// closure of an odd number of columns, which couples the two ends of a row of the same
// colour: there the pass after the coarse correction runs backwards, as the mirror image
// of the one before it, which keeps the cycle symmetric.
// The cells of one colour in one row (no periodic closure run backwards).
inline void smooth_row(const LevelMatrix& M, const double* inv_d, const double* b, double* x,
                       int colour, int row) {
  const int nx = M.nx, ny = M.ny;
  const int k0 = row * nx;
  int col = (colour + row) % 2;
  const bool edge_row = row == 0 || row + 1 == ny || M.wrap;
  if (!edge_row) {
    // Interior of the row without branches; its two ends below.
    if (col == 0) {
      x[k0] = (b[k0] - neighbours(M, x, 0, row)) * inv_d[k0];
      col = 2;
    }
    const double* __restrict e = M.e;
    const double* __restrict nn = M.n;
    for (; col + 1 < nx; col += 2) {
      const int k = k0 + col;
      x[k] = (b[k] - (e[k] * x[k + 1] + e[k - 1] * x[k - 1] + nn[k] * x[k + nx] +
                      nn[k - nx] * x[k - nx])) *
             inv_d[k];
    }
    if (col == nx - 1) x[k0 + col] = (b[k0 + col] - neighbours(M, x, col, row)) * inv_d[k0 + col];
  } else {
    for (; col < nx; col += 2)
      x[k0 + col] = (b[k0 + col] - neighbours(M, x, col, row)) * inv_d[k0 + col];
  }
}

void smooth_colour(const LevelMatrix& M, const double* inv_d, const double* b, double* x,
                   int colour, bool backwards) {
  const int nx = M.nx, ny = M.ny;
  if (backwards && M.wrap) {
    for (int row = ny - 1; row >= 0; --row)
      for (int col = nx - 1; col >= 0; --col)
        if ((col + row) % 2 == colour) {
          const int k = row * nx + col;
          x[k] = (b[k] - neighbours(M, x, col, row)) * inv_d[k];
        }
    return;
  }
  // Every cell of one colour reads only cells of the other colour, so the rows can be shared
  // among threads without changing a bit.
#pragma omp parallel for schedule(static) if (nx * ny >= light_pass_cells())
  for (int row = 0; row < ny; ++row) smooth_row(M, inv_d, b, x, colour, row);
}

// r = b - A x on one row, into r (nx values). Interior cells of an interior row add their four
// couplings in the order of neighbours() (east, west, north, south, each present), without its
// tests.
void residual_row(const LevelMatrix& M, const double* b, const double* x, const double* d, int row,
                  double* __restrict r) {
  const int nx = M.nx, ny = M.ny, k0 = row * nx;
  if (row == 0 || row + 1 == ny || M.wrap || nx < 3) {
    for (int col = 0; col < nx; ++col) {
      const int k = k0 + col;
      r[col] = b[k] - (d[k] * x[k] + neighbours(M, x, col, row));
    }
    return;
  }
  r[0] = b[k0] - (d[k0] * x[k0] + neighbours(M, x, 0, row));
  const double* __restrict br = b + k0;
  const double* __restrict xr = x + k0;
  const double* __restrict dr = d + k0;
  const double* __restrict e = M.e + k0;
  const double* __restrict nn = M.n + k0;
  for (int col = 1; col + 1 < nx; ++col) {
    double s = 0.0;
    s = s + e[col] * xr[col + 1];
    s = s + e[col - 1] * xr[col - 1];
    s = s + nn[col] * xr[col + nx];
    s = s + nn[col - nx] * xr[col - nx];
    r[col] = br[col] - (dr[col] * xr[col] + s);
  }
  r[nx - 1] = b[k0 + nx - 1] - (d[k0 + nx - 1] * x[k0 + nx - 1] + neighbours(M, x, nx - 1, row));
}

// A row is active when it has a coupling.
void mark_active(const LevelMatrix& M, std::vector<unsigned char>& active) {
  const int nx = M.nx, ny = M.ny;
  for (int row = 0; row < ny; ++row)
    for (int col = 0; col < nx; ++col) {
      const int k = row * nx + col;
      bool a = (col + 1 < nx && M.e[k] != 0.0) || (col > 0 && M.e[k - 1] != 0.0) ||
               (row + 1 < ny && M.n[k] != 0.0) || (row > 0 && M.n[k - nx] != 0.0);
      if (M.wrap && M.wrap[row] != 0.0 && (col == 0 || col == M.wrap_col - 1)) a = true;
      active[k] = a;
    }
}

void size_level(MultigridLevel& L, int nx, int ny, bool own_matrix) {
  L.nx = nx;
  L.ny = ny;
  const std::size_t n = static_cast<std::size_t>(nx) * ny;
  if (own_matrix) {
    L.d.assign(n, 0.0);
    L.e.assign(n, 0.0);
    L.n.assign(n, 0.0);
    L.wrap.assign(ny, 0.0);
  }
  L.inv_d.assign(n, 0.0);
  L.active.assign(n, 0);
  // The finest level works on the solver's own vectors.
  if (own_matrix) {
    L.x.assign(n, 0.0);
    L.b.assign(n, 0.0);
  }
}

// The row buffers of the residual: one row per thread (the count may change between solves).
void size_row_buffers(MultigridLevel& L) {
#ifdef _OPENMP
  const std::size_t teams = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
#else
  const std::size_t teams = 1;
#endif
  const std::size_t need = static_cast<std::size_t>(L.nx) * teams;
  if (L.r.size() < need) L.r.assign(need, 0.0);
}

// The Galerkin product of the piecewise-constant interpolation: the coarse matrix of level
// l+1 from level l.
void coarsen(const LevelMatrix& F, const std::vector<unsigned char>& active, MultigridLevel& C) {
  std::fill(C.d.begin(), C.d.end(), 0.0);
  std::fill(C.e.begin(), C.e.end(), 0.0);
  std::fill(C.n.begin(), C.n.end(), 0.0);
  std::fill(C.wrap.begin(), C.wrap.end(), 0.0);
  const int nx = F.nx, ny = F.ny, cx = C.nx;
  C.wrap_col = 0;
  const int wrap_cc = F.wrap ? (F.wrap_col - 1) / 2 : 0;  // coarse column of the far end
  if (F.wrap && wrap_cc >= 2) C.wrap_col = wrap_cc + 1;
  for (int row = 0; row < ny; ++row) {
    const int J = row / 2;
    for (int col = 0; col < nx; ++col) {
      const int k = row * nx + col;
      if (!active[k]) continue;
      const int kc = J * cx + col / 2;
      C.d[kc] += F.d[k];
      if (col + 1 < nx && F.e[k] != 0.0) {
        if ((col + 1) / 2 == col / 2)
          C.d[kc] += 2.0 * F.e[k];
        else
          C.e[kc] += F.e[k];
      }
      if (row + 1 < ny && F.n[k] != 0.0) {
        if ((row + 1) / 2 == J)
          C.d[kc] += 2.0 * F.n[k];
        else
          C.n[kc] += F.n[k];
      }
    }
    if (F.wrap && F.wrap[row] != 0.0) {
      const double c = F.wrap[row];
      const int kc = J * cx;
      if (wrap_cc == 0)
        C.d[kc] += 2.0 * c;
      else if (wrap_cc == 1)
        C.e[kc] += c;
      else
        C.wrap[J] += c;
    }
  }
  // A coarse cell made only of rows without couplings stays an identity.
  for (double& d : C.d)
    if (d == 0.0) d = 1.0;
}

// Dense Cholesky factor (lower, row-major) of the coarsest matrix. A pivot that vanishes (a
// region without any fixed pressure) is replaced by the diagonal: the factor then pins that
// mode instead of dividing by zero, and stays positive definite.
void factor_coarsest(const LevelMatrix& M, std::vector<double>& L) {
  const int n = M.nx * M.ny;
  L.assign(static_cast<std::size_t>(n) * n, 0.0);
  auto a = [&](int i, int j) -> double& { return L[static_cast<std::size_t>(i) * n + j]; };
  for (int row = 0; row < M.ny; ++row)
    for (int col = 0; col < M.nx; ++col) {
      const int k = row * M.nx + col;
      a(k, k) += M.d[k];
      if (col + 1 < M.nx) a(k, k + 1) += M.e[k], a(k + 1, k) += M.e[k];
      if (row + 1 < M.ny) a(k, k + M.nx) += M.n[k], a(k + M.nx, k) += M.n[k];
      if (M.wrap) {
        const int c = M.wrap_col - 1;
        if (col == 0) a(k, k + c) += M.wrap[row], a(k + c, k) += M.wrap[row];
      }
    }
  for (int j = 0; j < n; ++j) {
    const double diag = a(j, j);
    double s = diag;
    for (int p = 0; p < j; ++p) s -= a(j, p) * a(j, p);
    if (!(s > 1e-12 * std::fabs(diag))) s = std::fabs(diag) > 0.0 ? std::fabs(diag) : 1.0;
    const double ljj = std::sqrt(s);
    a(j, j) = ljj;
    for (int i = j + 1; i < n; ++i) {
      double t = a(i, j);
      for (int p = 0; p < j; ++p) t -= a(i, p) * a(j, p);
      a(i, j) = t / ljj;
    }
    for (int i = 0; i < j; ++i) a(i, j) = 0.0;
  }
}

void solve_coarsest(const std::vector<double>& L, int n, const double* b, double* x) {
  auto a = [&](int i, int j) { return L[static_cast<std::size_t>(i) * n + j]; };
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int p = 0; p < i; ++p) s -= a(i, p) * x[p];
    x[i] = s / a(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = x[i];
    for (int p = i + 1; p < n; ++p) s -= a(p, i) * x[p];
    x[i] = s / a(i, i);
  }
}

// The coarse right-hand side: each coarse cell sums the residuals b - A x of its active fine
// cells, fine row 2J before 2J+1, left to right within a row (the order of a sweep over the
// fine grid). A coarse row depends on its own two fine rows only, so the residual of those
// rows is made on the way, in a row buffer of the thread (`rows`: nx values per thread), and
// never stored whole.
void restrict_residual(const LevelMatrix& M, const double* b, const double* x, const double* d,
                       const unsigned char* active, int cx, int cy, double* cb, double* rows) {
  const int nx = M.nx, ny = M.ny;
#pragma omp parallel if (nx * ny >= light_pass_cells())
  {
#ifdef _OPENMP
    double* __restrict rr = rows + static_cast<std::size_t>(omp_get_thread_num()) * nx;
#else
    double* __restrict rr = rows;
#endif
#pragma omp for schedule(static)
    for (int J = 0; J < cy; ++J) {
      double* __restrict out = cb + J * cx;
      for (int c = 0; c < cx; ++c) out[c] = 0.0;
      for (int row = 2 * J; row < 2 * J + 2 && row < ny; ++row) {
        residual_row(M, b, x, d, row, rr);
        const unsigned char* __restrict ar = active + row * nx;
        for (int col = 0; col < nx; ++col)
          if (ar[col]) out[col / 2] += rr[col];
      }
    }
  }
}

// The first red pass of a V-cycle, from x = 0: each red cell's neighbours are black and still
// zero, so x = (b - 0) / d. The sum of the zero couplings is -0 only where every coupling
// carries a minus sign (an interior cell, whose sum has no leading +0), and b - (-0) differs
// from b only for b = -0: that cell takes the full expression, so the bits are those of a
// sweep over a zeroed x. Black cells are left unwritten: the black pass that follows writes
// every one of them from red values alone. Not for a periodic closure, which can couple two
// red cells of one row.
inline void first_red_row_from_zero(const LevelMatrix& M, const double* inv_d, const double* b,
                                    double* x, int row) {
  const int nx = M.nx, k0 = row * nx;
  const bool edge_row = row == 0 || row + 1 == M.ny;
  for (int col = row % 2; col < nx; col += 2) {
    const int k = k0 + col;
    double v = b[k];
    if (v == 0.0 && !edge_row && col > 0 && col + 1 < nx) {
      const double zero = 0.0;
      v = v - (M.e[k] * zero + M.e[k - 1] * zero + M.n[k] * zero + M.n[k - nx] * zero);
    }
    x[k] = v * inv_d[k];
  }
}

// x += kOverCorrection * (the coarse correction of the cell's block), active cells of one row.
inline void prolong_row(int nx, const unsigned char* active, const double* cxv, int cx, double* x,
                        int row) {
  double* __restrict xr = x + row * nx;
  const unsigned char* __restrict ar = active + row * nx;
  const double* __restrict cr = cxv + (row / 2) * cx;
  for (int col = 0; col < nx; ++col)
    if (ar[col]) xr[col] += kOverCorrection * cr[col / 2];
}

// The same on every row.
void prolong_correction(int nx, int ny, const unsigned char* active, const double* cxv, int cx,
                        double* x) {
#pragma omp parallel for schedule(static) if (nx * ny >= light_pass_cells())
  for (int row = 0; row < ny; ++row) prolong_row(nx, active, cxv, cx, x, row);
}

// One V-cycle on level l for the right-hand side b, into x (x = 0 on entry not needed).
void vcycle(const FivePointMatrix& A, MultigridHierarchy& mg, int l, const double* b, double* x) {
  MultigridLevel& L = mg.levels[l];
  const LevelMatrix M = matrix_of(A, mg, l);
  const int n = M.nx * M.ny, ny = M.ny;
  if (l + 1 == static_cast<int>(mg.levels.size())) {
    solve_coarsest(mg.coarse_factor, n, b, x);
    return;
  }
  const double* inv_d = L.inv_d.data();
  MultigridLevel& C = mg.levels[l + 1];
  // On one thread and without a periodic closure, each pair of colour passes runs as one
  // sweep, the second colour one row behind the first: a cell of the second colour in row t
  // reads the first colour in rows t-1..t+1 only, all done by then, and the first colour in
  // row t+1 reads the second in rows t..t+2, none of them done yet. Every value is the one
  // of two separate passes; the arrays are read once instead of twice.
  const bool pipelined =
      !M.wrap && kSmoothingSweeps == 1 && (n < light_pass_cells() || threads_in_use() == 1);
  if (pipelined) {
    first_red_row_from_zero(M, inv_d, b, x, 0);
    for (int t = 0; t < ny; ++t) {
      if (t + 1 < ny) first_red_row_from_zero(M, inv_d, b, x, t + 1);
      smooth_row(M, inv_d, b, x, 1, t);
    }
  } else {
    // Shared among threads: each colour in a pass of its own, from a zeroed x.
    std::fill(x, x + n, 0.0);
    for (int s = 0; s < kSmoothingSweeps; ++s) {
      smooth_colour(M, inv_d, b, x, 0, false);
      smooth_colour(M, inv_d, b, x, 1, false);
    }
  }

  restrict_residual(M, b, x, M.d, L.active.data(), C.nx, C.ny, C.b.data(), L.r.data());
  vcycle(A, mg, l + 1, C.b.data(), C.x.data());

  if (pipelined) {
    // The correction one row ahead of the black pass that reads it, the red pass one behind.
    const unsigned char* active = L.active.data();
    prolong_row(M.nx, active, C.x.data(), C.nx, x, 0);
    for (int t = 0; t < ny; ++t) {
      if (t + 1 < ny) prolong_row(M.nx, active, C.x.data(), C.nx, x, t + 1);
      smooth_row(M, inv_d, b, x, 1, t);
      if (t > 0) smooth_row(M, inv_d, b, x, 0, t - 1);
    }
    smooth_row(M, inv_d, b, x, 0, ny - 1);
    return;
  }
  prolong_correction(M.nx, M.ny, L.active.data(), C.x.data(), C.nx, x);
  for (int s = 0; s < kSmoothingSweeps; ++s) {
    smooth_colour(M, inv_d, b, x, 1, true);
    smooth_colour(M, inv_d, b, x, 0, true);
  }
}

double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int k = 0; k < n; ++k) s = s + a[k] * b[k];
  return s;
}

// x += alpha*p, r -= alpha*q.
void update_pair(double* __restrict x, double* __restrict r, const double* __restrict p,
                 const double* __restrict q, double alpha, int n) {
#pragma omp parallel for schedule(static) if (n >= light_pass_cells())
  for (int k = 0; k < n; ++k) {
    x[k] = x[k] + alpha * p[k];
    r[k] = r[k] - alpha * q[k];
  }
}

}  // namespace

void MG_SETUP(const FivePointMatrix& A, MultigridHierarchy& mg) {
  if (mg.built_nx != A.nx || mg.built_ny != A.ny || mg.levels.empty()) {
    mg.levels.clear();
    int nx = A.nx, ny = A.ny;
    mg.levels.emplace_back();
    size_level(mg.levels.back(), nx, ny, false);
    while (nx * ny > kCoarsest && (nx > 1 || ny > 1)) {
      nx = (nx + 1) / 2;
      ny = (ny + 1) / 2;
      mg.levels.emplace_back();
      size_level(mg.levels.back(), nx, ny, true);
    }
    mg.built_nx = A.nx;
    mg.built_ny = A.ny;
  }
  const int nl = static_cast<int>(mg.levels.size());
  for (int l = 0; l < nl; ++l) {
    MultigridLevel& L = mg.levels[l];
    if (l > 0) {
      const LevelMatrix F = matrix_of(A, mg, l - 1);
      coarsen(F, mg.levels[l - 1].active, L);
    }
    const LevelMatrix M = matrix_of(A, mg, l);
    mark_active(M, L.active);
    size_row_buffers(L);
    const int n = M.nx * M.ny;
    for (int k = 0; k < n; ++k) L.inv_d[k] = 1.0 / M.d[k];
  }
  factor_coarsest(matrix_of(A, mg, nl - 1), mg.coarse_factor);
}

void MG_CYCLE(const FivePointMatrix& A, MultigridHierarchy& mg, const double* r, double* z) {
  vcycle(A, mg, 0, r, z);
}

void MGCG_SOLVE(const FivePointMatrix& A, MultigridHierarchy& mg, double* xsol, const double* b,
                const CgWork& w, int& maxit, double tol, CgMeasures& mz, std::ostream& out) {
  const int n = A.size();
  const int limit = maxit;
  double* r = w.r;
  double* z = w.z;
  double* pdir = w.pdir;

  MG_SETUP(A, mg);

  if (start_residual(A, xsol, b, r, mz)) {
    maxit = 0;
    return;
  }

  MG_CYCLE(A, mg, r, z);
  double rho = dot(r, z, n);

  auto breakdown = [&](int done) {
    if (mz.ratio <= tol) {
      maxit = done;
    } else {
      detail::report_no_convergence(out, mz.xratio, mz.ratio);
      maxit = limit;
    }
  };

  // On one thread the element-wise work is done row by row just ahead of (the direction) or
  // together with (the updates) the sums that read it, each sum in the order of the unknowns;
  // with a team the passes are shared and the sums follow on one thread in the same order.
  // Both give the same bits.
  const int nx = A.nx, ny = A.ny;
  const bool one_team = n < light_pass_cells() || threads_in_use() == 1;
  bool first = true;
  double beta = 0.0;
  // The new direction pdir = beta*pdir + z (pdir = z the first time) on rows [r0, r1).
  auto new_direction = [&](int r0, int r1) {
    double* __restrict p = pdir + r0 * nx;
    const double* __restrict zr = z + r0 * nx;
    const int len = (r1 - r0) * nx;
    if (first)
      for (int k = 0; k < len; ++k) p[k] = zr[k];
    else
      for (int k = 0; k < len; ++k) p[k] = beta * p[k] + zr[k];
  };

  for (int m = 1; m <= limit; ++m) {
    // q = A*pdir into z, with q.pdir and |pdir|.
    double qp = 0.0, psum = 0.0;
    if (one_team) {
      // Row `row` of the product reads pdir up to row row+1, whose z is not yet overwritten.
      new_direction(0, 1);
      for (int row = 0; row < ny; ++row) {
        if (row + 1 < ny) new_direction(row + 1, row + 2);
        MATVEC5_ROW(A, pdir, z, row);
        const double* __restrict qr = z + row * nx;
        const double* __restrict pr = pdir + row * nx;
        for (int c = 0; c < nx; ++c) {
          qp = qp + qr[c] * pr[c];
          psum = psum + std::fabs(pr[c]);
        }
      }
    } else {
#pragma omp parallel for schedule(static)
      for (int row = 0; row < ny; ++row) new_direction(row, row + 1);
      MATVEC5(A, pdir, z);
      for (int k = 0; k < n; ++k) {
        qp = qp + z[k] * pdir[k];
        psum = psum + std::fabs(pdir[k]);
      }
    }
    first = false;
    if (qp == 0.0) return breakdown(m - 1);
    const double alpha = rho / qp;

    // xsol += alpha*pdir, r -= alpha*q, and their norms.
    double rsum = 0.0, xsum = 0.0;
    if (one_team) {
      for (int row = 0; row < ny; ++row)
        update_row_with_norms(xsol + row * nx, r + row * nx, pdir + row * nx, z + row * nx, nx,
                              alpha, rsum, xsum);
    } else {
      update_pair(xsol, r, pdir, z, alpha, n);
      for (int k = 0; k < n; ++k) {
        rsum = rsum + std::fabs(r[k]);
        xsum = xsum + std::fabs(xsol[k]);
      }
    }
    if (converged_after_update(mz, rsum, xsum, alpha, psum, tol)) {
      maxit = m;
      return;
    }
    MG_CYCLE(A, mg, r, z);
    const double rho_new = dot(r, z, n);
    if (rho == 0.0) return breakdown(m);
    beta = rho_new / rho;
    rho = rho_new;
  }
  detail::report_no_convergence(out, mz.xratio, mz.ratio);
  maxit = limit;
}

}  // namespace tessola
