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
#include "pressure/multigrid.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "common/threads.hpp"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace tessola {

namespace {

constexpr int kCoarsest = 64;  // unknowns of the coarsest grid, at most
// Scale of the coarse-grid correction. An exact coarse solve multiplies the error it sees by
// 1 - kOverCorrection, which must stay inside (-1, 1) for the cycle to stay positive definite;
// 1.9 measured best below that bound (dam break at 280 x 140: 11.7 iterations a cycle against
// 12.3 with 1.8).
constexpr double kOverCorrection = 1.9;
constexpr int kSmoothingSweeps = 1;  // red-black pairs before and after

// The matrix of a level: its own arrays, or the system's at level 0.
struct LevelMatrix {
  const double* d;
  const double* e;
  const double* n;
  const double* wrap;  // null: no closure
  int wrap_col;
  int nx, ny;
  const int* lo;  // the columns [lo, hi) of each row that take part, rows [row0, row1)
  const int* hi;
  int row0, row1;
  int light;  // the grid size from which light passes are shared
};

LevelMatrix matrix_of(const FivePointMatrix& A, const MultigridHierarchy& mg, int l) {
  const MultigridLevel& L = mg.levels[l];
  if (l == 0) {
    const bool w = A.wrap && A.wrap->c;
    return {A.A_d,
            A.A_e,
            A.A_n,
            w ? A.wrap->c : nullptr,
            w ? A.wrap->col : 0,
            A.nx,
            A.ny,
            L.lo.data(),
            L.hi.data(),
            L.row0,
            L.row1,
            A.light_pass_cells};
  }
  return {L.d.data(),  L.e.data(), L.n.data(), L.wrap_col ? L.wrap.data() : nullptr,
          L.wrap_col,  L.nx,       L.ny,       L.lo.data(),
          L.hi.data(), L.row0,     L.row1,     A.light_pass_cells};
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
  const int lo = M.lo[row], hi = M.hi[row];
  if (lo >= hi) return;
  int col = lo + ((colour + row + lo) & 1);  // the first cell of the colour in the range
  const bool edge_row = row == 0 || row + 1 == ny || M.wrap;
  if (!edge_row) {
    // Interior of the row without branches; the grid's two ends below.
    if (col == 0) {
      x[k0] = (b[k0] - neighbours(M, x, 0, row)) * inv_d[k0];
      col = 2;
    }
    const double* __restrict e = M.e;
    const double* __restrict nn = M.n;
    const int end = std::min(hi, nx - 1);
    for (; col < end; col += 2) {
      const int k = k0 + col;
      x[k] = (b[k] - (e[k] * x[k + 1] + e[k - 1] * x[k - 1] + nn[k] * x[k + nx] +
                      nn[k - nx] * x[k - nx])) *
             inv_d[k];
    }
    if (col < hi) x[k0 + col] = (b[k0 + col] - neighbours(M, x, col, row)) * inv_d[k0 + col];
  } else {
    for (; col < hi; col += 2)
      x[k0 + col] = (b[k0 + col] - neighbours(M, x, col, row)) * inv_d[k0 + col];
  }
}

void smooth_colour(const LevelMatrix& M, const double* inv_d, const double* b, double* x,
                   int colour, bool backwards) {
  const int nx = M.nx;
  if (backwards && M.wrap) {
    for (int row = M.row1 - 1; row >= M.row0; --row)
      for (int col = M.hi[row] - 1; col >= M.lo[row]; --col)
        if ((col + row) % 2 == colour) {
          const int k = row * nx + col;
          x[k] = (b[k] - neighbours(M, x, col, row)) * inv_d[k];
        }
    return;
  }
  // Every cell of one colour reads only cells of the other colour, so the rows can be shared
  // among threads without changing a bit.
#pragma omp parallel for schedule(static) if (nx * M.ny >= M.light)
  for (int row = M.row0; row < M.row1; ++row) smooth_row(M, inv_d, b, x, colour, row);
}

// r = b - A x on one row, into r (nx values). Interior cells of an interior row add their four
// couplings in the order of neighbours() (east, west, north, south, each present), without its
// tests.
void residual_row(const LevelMatrix& M, const double* b, const double* x, const double* d, int row,
                  double* __restrict r) {
  const int nx = M.nx, ny = M.ny, k0 = row * nx;
  const int lo = M.lo[row], hi = M.hi[row];
  if (row == 0 || row + 1 == ny || M.wrap || nx < 3) {
    for (int col = lo; col < hi; ++col) {
      const int k = k0 + col;
      r[col] = b[k] - (d[k] * x[k] + neighbours(M, x, col, row));
    }
    return;
  }
  if (lo >= hi) return;
  if (lo == 0) r[0] = b[k0] - (d[k0] * x[k0] + neighbours(M, x, 0, row));
  const double* __restrict br = b + k0;
  const double* __restrict xr = x + k0;
  const double* __restrict dr = d + k0;
  const double* __restrict e = M.e + k0;
  const double* __restrict nn = M.n + k0;
  const int end = std::min(hi, nx - 1);
  for (int col = std::max(lo, 1); col < end; ++col) {
    double s = 0.0;
    s = s + e[col] * xr[col + 1];
    s = s + e[col - 1] * xr[col - 1];
    s = s + nn[col] * xr[col + nx];
    s = s + nn[col - nx] * xr[col - nx];
    r[col] = br[col] - (dr[col] * xr[col] + s);
  }
  if (hi == nx)
    r[nx - 1] = b[k0 + nx - 1] - (d[k0 + nx - 1] * x[k0 + nx - 1] + neighbours(M, x, nx - 1, row));
}

// A row is active when it has a coupling. Marked on the whole grid, or (in_ranges) only inside
// the ranges of the level, where a coarse level reads it: outside lie cells without
// couplings, and what is left there from an earlier set-up is never read.
void mark_active(const LevelMatrix& M, std::vector<unsigned char>& active, bool in_ranges) {
  const int nx = M.nx, ny = M.ny;
  const int row_begin = in_ranges ? M.row0 : 0, row_end = in_ranges ? M.row1 : ny;
  for (int row = row_begin; row < row_end; ++row) {
    const int k0 = row * nx;
    const int lo = in_ranges ? M.lo[row] : 0, hi = in_ranges ? M.hi[row] : nx;
    if (lo >= hi) continue;
    unsigned char* __restrict a = active.data() + k0;
    auto general = [&](int col) {
      const int k = k0 + col;
      a[col] = (col + 1 < nx && M.e[k] != 0.0) || (col > 0 && M.e[k - 1] != 0.0) ||
               (row + 1 < ny && M.n[k] != 0.0) || (row > 0 && M.n[k - nx] != 0.0);
    };
    if (row > 0 && row + 1 < ny && nx >= 3) {
      // Interior of an interior row: every neighbour exists, no tests but the values'.
      const double* __restrict e = M.e + k0;
      const double* __restrict nn = M.n + k0;
      const double* __restrict ns = M.n + k0 - nx;
      if (lo == 0) general(0);
      const int end = std::min(hi, nx - 1);
      for (int col = std::max(lo, 1); col < end; ++col)
        a[col] = (e[col] != 0.0) | (e[col - 1] != 0.0) | (nn[col] != 0.0) | (ns[col] != 0.0);
      if (hi == nx) general(nx - 1);
    } else {
      for (int col = lo; col < hi; ++col) general(col);
    }
    if (M.wrap && M.wrap[row] != 0.0) a[0] = a[M.wrap_col - 1] = 1;
  }
}

// The ranges of a level start empty and grow to take in each cell that needs the cycle.
void clear_ranges(MultigridLevel& L) {
  L.lo.assign(L.ny, 0);
  L.hi.assign(L.ny, 0);
}

inline void take_in(MultigridLevel& L, int col, int row) {
  if (L.lo[row] >= L.hi[row]) {
    L.lo[row] = col;
    L.hi[row] = col + 1;
    return;
  }
  L.lo[row] = std::min(L.lo[row], col);
  L.hi[row] = std::max(L.hi[row], col + 1);
}

// Empty rows as [0, 0), and the rows that hold the ranges.
void close_ranges(MultigridLevel& L) {
  L.row0 = L.ny;
  L.row1 = 0;
  for (int row = 0; row < L.ny; ++row) {
    if (L.lo[row] >= L.hi[row]) {
      L.lo[row] = L.hi[row] = 0;
      continue;
    }
    L.row0 = std::min(L.row0, row);
    L.row1 = row + 1;
  }
  if (L.row0 > L.row1) L.row0 = L.row1 = 0;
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

// Zeroes the matrix, correction and right-hand side of a coarse level before its set-up. A
// level between the finest and the coarsest writes them inside its ranges only (the Galerkin
// sums, the smoother, the restriction), so clearing the ranges of the last set-up clears
// everything: the water usually fills a small part of the tank. The coarsest level's exact
// solve writes its whole correction, and its factor reads every diagonal: cleared whole.
void clear_level(MultigridLevel& C, bool coarsest) {
  if (coarsest) {
    std::fill(C.d.begin(), C.d.end(), 0.0);
    std::fill(C.e.begin(), C.e.end(), 0.0);
    std::fill(C.n.begin(), C.n.end(), 0.0);
    std::fill(C.x.begin(), C.x.end(), 0.0);
    std::fill(C.b.begin(), C.b.end(), 0.0);
    return;
  }
  for (int row = C.row0; row < C.row1; ++row) {
    const std::size_t k = static_cast<std::size_t>(row) * C.nx;
    const std::size_t lo = k + C.lo[row], hi = k + C.hi[row];
    std::fill(C.d.begin() + lo, C.d.begin() + hi, 0.0);
    std::fill(C.e.begin() + lo, C.e.begin() + hi, 0.0);
    std::fill(C.n.begin() + lo, C.n.begin() + hi, 0.0);
    std::fill(C.x.begin() + lo, C.x.begin() + hi, 0.0);
    std::fill(C.b.begin() + lo, C.b.begin() + hi, 0.0);
  }
}

// The Galerkin product of the piecewise-constant interpolation: the coarse matrix of level
// l+1 from level l, into a level cleared by clear_level.
void coarsen(const LevelMatrix& F, const std::vector<unsigned char>& active, MultigridLevel& C,
             bool coarsest) {
  clear_ranges(C);
  std::fill(C.wrap.begin(), C.wrap.end(), 0.0);
  const int nx = F.nx, ny = F.ny, cx = C.nx;
  C.wrap_col = 0;
  const int wrap_cc = F.wrap ? (F.wrap_col - 1) / 2 : 0;  // coarse column of the far end
  if (F.wrap && wrap_cc >= 2) C.wrap_col = wrap_cc + 1;
  // Every active cell lies inside the ranges of its level.
  for (int row = F.row0; row < F.row1; ++row) {
    const int J = row / 2;
    for (int col = F.lo[row]; col < F.hi[row]; ++col) {
      const int k = row * nx + col;
      if (!active[k]) continue;
      const int kc = J * cx + col / 2;
      take_in(C, col / 2, J);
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
  close_ranges(C);
  // A coarse cell made only of rows without couplings stays an identity. Only the coarsest
  // level's factor reads a diagonal outside the ranges.
  if (coarsest) {
    for (double& d : C.d)
      if (d == 0.0) d = 1.0;
    return;
  }
  for (int row = C.row0; row < C.row1; ++row) {
    double* dr = C.d.data() + static_cast<std::size_t>(row) * C.nx;
    for (int col = C.lo[row]; col < C.hi[row]; ++col)
      if (dr[col] == 0.0) dr[col] = 1.0;
  }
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
                       const unsigned char* active, const MultigridLevel& C, double* cb,
                       double* rows) {
  const int nx = M.nx, ny = M.ny, cx = C.nx;
#pragma omp parallel if (nx * ny >= M.light)
  {
#ifdef _OPENMP
    double* __restrict rr = rows + static_cast<std::size_t>(omp_get_thread_num()) * nx;
#else
    double* __restrict rr = rows;
#endif
#pragma omp for schedule(static)
    for (int J = C.row0; J < C.row1; ++J) {
      double* __restrict out = cb + J * cx;
      for (int c = C.lo[J]; c < C.hi[J]; ++c) out[c] = 0.0;
      for (int row = 2 * J; row < 2 * J + 2 && row < ny; ++row) {
        residual_row(M, b, x, d, row, rr);
        const unsigned char* __restrict ar = active + row * nx;
        for (int col = M.lo[row]; col < M.hi[row]; ++col)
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
  const int lo = M.lo[row], hi = M.hi[row];
  const bool edge_row = row == 0 || row + 1 == M.ny;
  for (int col = lo + ((row + lo) & 1); col < hi; col += 2) {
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
inline void prolong_row(const LevelMatrix& M, const unsigned char* active, const double* cxv,
                        int cx, double* x, int row) {
  const int nx = M.nx;
  double* __restrict xr = x + row * nx;
  const unsigned char* __restrict ar = active + row * nx;
  const double* __restrict cr = cxv + (row / 2) * cx;
  for (int col = M.lo[row]; col < M.hi[row]; ++col)
    if (ar[col]) xr[col] += kOverCorrection * cr[col / 2];
}

// The same on every row.
void prolong_correction(const LevelMatrix& M, const unsigned char* active, const double* cxv,
                        int cx, double* x) {
#pragma omp parallel for schedule(static) if (M.nx * M.ny >= M.light)
  for (int row = M.row0; row < M.row1; ++row) prolong_row(M, active, cxv, cx, x, row);
}

// One V-cycle on level l for the right-hand side b, into x (x = 0 on entry not needed).
void vcycle(const FivePointMatrix& A, MultigridHierarchy& mg, int l, const double* b, double* x) {
  MultigridLevel& L = mg.levels[l];
  const LevelMatrix M = matrix_of(A, mg, l);
  const int n = M.nx * M.ny;
  if (l + 1 == static_cast<int>(mg.levels.size())) {
    solve_coarsest(mg.coarse_factor, n, b, x);
    return;
  }
  const int row0 = M.row0, row1 = M.row1;
  if (row0 >= row1) return;  // no water on this level
  const double* inv_d = L.inv_d.data();
  MultigridLevel& C = mg.levels[l + 1];
  // On one thread and without a periodic closure, each pair of colour passes runs as one
  // sweep, the second colour one row behind the first: a cell of the second colour in row t
  // reads the first colour in rows t-1..t+1 only, all done by then, and the first colour in
  // row t+1 reads the second in rows t..t+2, none of them done yet. Every value is the one
  // of two separate passes; the arrays are read once instead of twice.
  const bool pipelined = !M.wrap && kSmoothingSweeps == 1 && (n < M.light || threads_in_use() == 1);
  if (pipelined) {
    first_red_row_from_zero(M, inv_d, b, x, row0);
    for (int t = row0; t < row1; ++t) {
      if (t + 1 < row1) first_red_row_from_zero(M, inv_d, b, x, t + 1);
      smooth_row(M, inv_d, b, x, 1, t);
    }
  } else {
    // Shared among threads: each colour in a pass of its own, from a zeroed x (outside the
    // ranges it is zero already).
    for (int row = row0; row < row1; ++row)
      std::fill(x + row * M.nx + M.lo[row], x + row * M.nx + M.hi[row], 0.0);
    for (int s = 0; s < kSmoothingSweeps; ++s) {
      smooth_colour(M, inv_d, b, x, 0, false);
      smooth_colour(M, inv_d, b, x, 1, false);
    }
  }

  restrict_residual(M, b, x, M.d, L.active.data(), C, C.b.data(), L.r.data());
  vcycle(A, mg, l + 1, C.b.data(), C.x.data());

  if (pipelined) {
    // The correction one row ahead of the black pass that reads it, the red pass one behind.
    const unsigned char* active = L.active.data();
    prolong_row(M, active, C.x.data(), C.nx, x, row0);
    for (int t = row0; t < row1; ++t) {
      if (t + 1 < row1) prolong_row(M, active, C.x.data(), C.nx, x, t + 1);
      smooth_row(M, inv_d, b, x, 1, t);
      if (t > row0) smooth_row(M, inv_d, b, x, 0, t - 1);
    }
    smooth_row(M, inv_d, b, x, 0, row1 - 1);
    return;
  }
  prolong_correction(M, L.active.data(), C.x.data(), C.nx, x);
  for (int s = 0; s < kSmoothingSweeps; ++s) {
    smooth_colour(M, inv_d, b, x, 1, true);
    smooth_colour(M, inv_d, b, x, 0, true);
  }
}

// f(k, col, row) for every cell of level L outside its ranges, row by row.
template <typename F>
void for_each_outside(const MultigridLevel& L, F f) {
  for (int row = 0; row < L.ny; ++row) {
    const int k0 = row * L.nx;
    for (int col = 0; col < L.lo[row]; ++col) f(k0 + col, col, row);
    for (int col = L.hi[row]; col < L.nx; ++col) f(k0 + col, col, row);
  }
}

// A sum over the ranges of level 0, in the order of the unknowns.
double dot_in_ranges(const MultigridLevel& L, const double* a, const double* b) {
  double s = 0.0;
  for (int row = L.row0; row < L.row1; ++row) {
    const int k0 = row * L.nx;
    for (int k = k0 + L.lo[row]; k < k0 + L.hi[row]; ++k) s = s + a[k] * b[k];
  }
  return s;
}

}  // namespace

void multigrid_setup(const FivePointMatrix& A, MultigridHierarchy& mg) {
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
      // Outside the ranges a coarse level is never written: zero there, as a neighbour
      // without coupling reads it.
      const bool coarsest = l + 1 == nl;
      clear_level(L, coarsest);
      coarsen(matrix_of(A, mg, l - 1), mg.levels[l - 1].active, L, coarsest);
    } else {
      L.lo.resize(L.ny);
      L.hi.resize(L.ny);
    }
    const LevelMatrix M = matrix_of(A, mg, l);
    // The finest level's marks make its ranges (and are read again where the solve widens
    // them); a coarse level's ranges come from the level above.
    mark_active(M, L.active, l > 0 && l + 1 < nl);
    if (l == 0) {
      // The finest level's ranges: every cell with a coupling, a link across a row end too.
      clear_ranges(L);
      const int nx = L.nx;
      for (int row = 0; row < L.ny; ++row) {
        const int k0 = row * nx;
        const unsigned char* ar = L.active.data() + k0;
        int first = 0, last = nx - 1;
        while (first < nx && !ar[first]) ++first;
        while (last > first && !ar[last]) --last;
        if (first < nx) take_in(L, first, row), take_in(L, last, row);
        if (row + 1 < L.ny && A.A_e[k0 + nx - 1] != 0.0) {
          take_in(L, nx - 1, row);
          take_in(L, 0, row + 1);
        }
      }
      close_ranges(L);
    }
    size_row_buffers(L);
    // The smoother reads the inverse diagonal inside the ranges only.
    for (int row = L.row0; row < L.row1; ++row)
      for (int k = row * L.nx + L.lo[row]; k < row * L.nx + L.hi[row]; ++k)
        L.inv_d[k] = 1.0 / M.d[k];
  }
  factor_coarsest(matrix_of(A, mg, nl - 1), mg.coarse_factor);
}

void multigrid_cycle(const FivePointMatrix& A, MultigridHierarchy& mg, const double* r, double* z) {
  if (mg.levels.size() == 1) {
    vcycle(A, mg, 0, r, z);
    return;
  }
  // Outside the ranges lie rows without couplings: each is its own exact solve. The cycle
  // itself runs with zeros there.
  const MultigridLevel& L = mg.levels[0];
  for_each_outside(L, [&](int k, int, int) { z[k] = 0.0; });
  vcycle(A, mg, 0, r, z);
  for_each_outside(L, [&](int k, int, int) { z[k] = r[k] * (1.0 / A.A_d[k]); });
}

void solve_multigrid_cg(const FivePointMatrix& A, MultigridHierarchy& mg, double* xsol,
                        const double* b, const CgWork& w, int& maxit, double tol, CgMeasures& mz,
                        std::ostream& out) {
  const int n = A.size();
  const int limit = maxit;
  double* r = w.r;
  double* z = w.z;
  double* pdir = w.pdir;

  multigrid_setup(A, mg);
  MultigridLevel& L = mg.levels[0];

  // Most of a tank can be air. A row without couplings outside the ranges is solved at once,
  // x = b / d, and the iteration then works on the ranges alone: there r, z and the direction
  // stay zero and x does not change. A cell whose division leaves a residual joins the ranges.
  // The start, in one pass: those divisions (a row ahead of the product, which reads x one row
  // up), r = b - A x, and the norms of b, r and x.
  const int nx = A.nx, ny = A.ny;
  auto solve_outside = [&](int row) {
    const int k0 = row * nx;
    for (int k = k0; k < k0 + L.lo[row]; ++k)
      if (A.A_d[k] != 0.0) xsol[k] = b[k] / A.A_d[k];
    for (int k = k0 + L.hi[row]; k < k0 + nx; ++k)
      if (A.A_d[k] != 0.0) xsol[k] = b[k] / A.A_d[k];
  };
  bool widened = false;
  double bsum = 0.0, rsum0 = 0.0, xsum0 = 0.0, xsum_outside = 0.0;
  solve_outside(0);
  for (int row = 0; row < ny; ++row) {
    if (row + 1 < ny) solve_outside(row + 1);
    const int k0 = row * nx, lo = L.lo[row], hi = L.hi[row];
    matvec5_range(A, xsol, r, row, lo, hi);
    for (int col = 0; col < nx; ++col) {
      const int k = k0 + col;
      if (col >= lo && col < hi) {
        r[k] = b[k] - r[k];
      } else {
        r[k] = b[k] - A.A_d[k] * xsol[k];
        z[k] = pdir[k] = 0.0;
        xsum_outside = xsum_outside + std::fabs(xsol[k]);
        if (r[k] != 0.0) widened = true;
      }
      bsum = bsum + std::fabs(b[k]);
      rsum0 = rsum0 + std::fabs(r[k]);
      xsum0 = xsum0 + std::fabs(xsol[k]);
    }
  }
  mz.bnorm = bsum;
  mz.xratio = 0.0;
  if (rsum0 == 0.0) {  // the guess solves the system already
    mz.ratio = 0.0;
    mz.solnorm = xsum0;
    maxit = 0;
    return;
  }
  if (bsum == 0.0) {  // A x = 0 has the answer x = 0, whatever the guess was
    std::fill(xsol, xsol + n, 0.0);
    mz.ratio = 0.0;
    mz.solnorm = 0.0;
    maxit = 0;
    return;
  }
  mz.ratio = rsum0 / bsum;
  mz.solnorm = xsum0;
  if (widened) {
    for_each_outside(L, [&](int k, int col, int row) {
      if (r[k] != 0.0) take_in(L, col, row);
    });
    close_ranges(L);
    for (int row = L.row0; row < L.row1; ++row)
      for (int k = row * nx + L.lo[row]; k < row * nx + L.hi[row]; ++k) L.inv_d[k] = 1.0 / A.A_d[k];
    xsum_outside = 0.0;
    for_each_outside(L, [&](int k, int, int) { xsum_outside = xsum_outside + std::fabs(xsol[k]); });
  }

  const int row0 = L.row0, row1 = L.row1;
  const int* lo = L.lo.data();
  const int* hi = L.hi.data();

  vcycle(A, mg, 0, r, z);
  double rho = dot_in_ranges(L, r, z);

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
  const bool one_team = n < A.light_pass_cells || threads_in_use() == 1;
  bool first = true;
  double beta = 0.0;
  // The new direction pdir = beta*pdir + z (pdir = z the first time) on one row's range.
  auto new_direction = [&](int row) {
    const int k0 = row * nx + lo[row], len = hi[row] - lo[row];
    double* __restrict p = pdir + k0;
    const double* __restrict zr = z + k0;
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
      if (row0 < row1) new_direction(row0);
      for (int row = row0; row < row1; ++row) {
        if (row + 1 < row1) new_direction(row + 1);
        matvec5_range(A, pdir, z, row, lo[row], hi[row]);
        const int k0 = row * nx;
        for (int k = k0 + lo[row]; k < k0 + hi[row]; ++k) {
          qp = qp + z[k] * pdir[k];
          psum = psum + std::fabs(pdir[k]);
        }
      }
    } else {
#pragma omp parallel for schedule(static)
      for (int row = row0; row < row1; ++row) new_direction(row);
#pragma omp parallel for schedule(static)
      for (int row = row0; row < row1; ++row) matvec5_range(A, pdir, z, row, lo[row], hi[row]);
      for (int row = row0; row < row1; ++row) {
        const int k0 = row * nx;
        for (int k = k0 + lo[row]; k < k0 + hi[row]; ++k) {
          qp = qp + z[k] * pdir[k];
          psum = psum + std::fabs(pdir[k]);
        }
      }
    }
    first = false;
    if (qp == 0.0) return breakdown(m - 1);
    const double alpha = rho / qp;

    // xsol += alpha*pdir, r -= alpha*q, and their norms (x outside the ranges is final).
    double rsum = 0.0, xsum = xsum_outside;
    if (one_team) {
      for (int row = row0; row < row1; ++row) {
        const int k0 = row * nx + lo[row];
        update_row_with_norms(xsol + k0, r + k0, pdir + k0, z + k0, hi[row] - lo[row], alpha, rsum,
                              xsum);
      }
    } else {
#pragma omp parallel for schedule(static)
      for (int row = row0; row < row1; ++row) {
        const int k0 = row * nx;
        for (int k = k0 + lo[row]; k < k0 + hi[row]; ++k) {
          xsol[k] = xsol[k] + alpha * pdir[k];
          r[k] = r[k] - alpha * z[k];
        }
      }
      for (int row = row0; row < row1; ++row) {
        const int k0 = row * nx;
        for (int k = k0 + lo[row]; k < k0 + hi[row]; ++k) rsum = rsum + std::fabs(r[k]);
        for (int k = k0 + lo[row]; k < k0 + hi[row]; ++k) xsum = xsum + std::fabs(xsol[k]);
      }
    }
    if (converged_after_update(mz, rsum, xsum, alpha, psum, tol)) {
      maxit = m;
      return;
    }
    vcycle(A, mg, 0, r, z);
    const double rho_new = dot_in_ranges(L, r, z);
    if (rho == 0.0) return breakdown(m);
    beta = rho_new / rho;
    rho = rho_new;
  }
  detail::report_no_convergence(out, mz.xratio, mz.ratio);
  maxit = limit;
}

}  // namespace tessola
