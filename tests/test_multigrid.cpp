// The multigrid-preconditioned conjugate gradients (PRESSURE_SOLVER = 'multigrid') on
// pressure-like systems built in the test: variable couplings with density-like jumps, rows
// of empty and closed cells, a free surface held at the saturation pressure, periodic rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/threads.hpp"
#include "model/pressure_state.hpp"
#include "pressure/iccg.hpp"
#include "pressure/multigrid.hpp"

namespace tessola {
namespace {

// A water body in an nx x ny box: the cells above `level` rows are empty (identity rows),
// the water surface keeps the coupling to an empty cell in its diagonal (pressure fixed
// there), a closed block in the middle of the bottom takes no flux (its coupling leaves the
// diagonal too), and the face couplings vary by up to `contrast` between strips of cells,
// as between a porous layer and clear water. With `periodic` the first and last columns are
// coupled in every row. With `pool` the water fills only the left third of the box below the
// level, as a collapsing column does, and one lone drop hangs in the air near the top (a water
// cell whose every neighbour is empty: a row without couplings that is not an identity).
struct Tank {
  int nx, ny;
  std::vector<double> d, e, n, wrap;
  RowWrap row_wrap;
  int light_cells = kThreadedLightCells;  // the grid size from which light passes are shared
  FivePointMatrix A() const {
    return {d.data(), e.data(), n.data(), nx, ny, row_wrap.c ? &row_wrap : nullptr, light_cells};
  }
  Tank(int nx_, int ny_, double contrast, bool periodic, unsigned seed = 3, bool pool = false)
      : nx(nx_), ny(ny_), d(nx_ * ny_, 0.0), e(nx_ * ny_, 0.0), n(nx_ * ny_, 0.0), wrap(ny_, 0.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.7, 1.3);
    const int level = (3 * ny) / 4;
    auto drop = [&](int col, int row) { return pool && col == (3 * nx) / 4 && row == ny - 3; };
    auto water = [&](int col, int row) {
      if (pool) return (row < level && col < nx / 3) || drop(col, row);
      const bool block = row < ny / 4 && col >= nx / 3 && col < nx / 2;
      return row < level && !block;
    };
    auto empty = [&](int col, int row) {
      return pool ? !water(col, row) : row >= level && col >= 0;
    };
    auto strength = [&](int col, int row) {
      return ((col / 5 + row / 3) % 2 ? contrast : 1.0) * u(rng);
    };
    auto link = [&](int k1, int k2, int c1, int r1, int c2, int r2, double* store) {
      if (water(c1, r1) && water(c2, r2)) {
        const double a = strength(c1, r1);
        d[k1] += a, d[k2] += a;
        *store = -a;
      } else if (water(c1, r1) && empty(c2, r2)) {
        d[k1] += strength(c1, r1);  // free surface: the empty cell's pressure is fixed
      } else if (empty(c1, r1) && water(c2, r2)) {
        d[k2] += strength(c2, r2);
      }
    };
    for (int row = 0; row < ny; ++row)
      for (int col = 0; col < nx; ++col) {
        const int k = row * nx + col;
        if (col + 1 < nx) link(k, k + 1, col, row, col + 1, row, &e[k]);
        if (row + 1 < ny) {
          link(k, k + nx, col, row, col, row + 1, &n[k]);
        }
      }
    if (periodic) {
      for (int row = 0; row < ny; ++row) {
        const int k0 = row * nx, k1 = k0 + nx - 1;
        if (water(0, row) && water(nx - 1, row)) {
          const double a = strength(0, row);
          d[k0] += a, d[k1] += a;
          wrap[row] = -a;
        }
      }
      row_wrap = {wrap.data(), nx};
    }
    for (int k = 0; k < nx * ny; ++k)
      if (d[k] == 0.0) d[k] = 1.0;  // empty and closed cells: identity rows
  }
};

struct Result {
  std::vector<double> x;
  int iterations = 0;
  CgMeasures mz;
  std::string message;
};

Result solve_mg(const Tank& t, MultigridHierarchy& mg, const std::vector<double>& b, double tol,
                double guess = 0.0) {
  const int n = t.nx * t.ny;
  std::vector<double> r(n), z(n), p(n);
  Result s;
  s.x.assign(n, guess);
  s.iterations = 1000;
  std::ostringstream out;
  solve_multigrid_cg(t.A(), mg, s.x.data(), b.data(), {r.data(), z.data(), p.data()}, s.iterations,
                     tol, s.mz, out);
  s.message = out.str();
  return s;
}

int iccg_iterations(const Tank& t, const std::vector<double>& b, double tol) {
  const int n = t.nx * t.ny;
  std::vector<double> W(n, 0.0), S(n, 0.0), G(n, 0.0), D(n), x(n, 0.0), r(n), z(n), p(n);
  for (int k = 1; k < n; ++k) W[k] = t.e[k - 1];
  for (int k = t.nx; k < n; ++k) S[k] = t.n[k - t.nx];
  int it = 1000;
  CgMeasures mz;
  std::ostringstream out;
  solve_iccg(t.A(), {D.data(), W.data(), G.data(), S.data()}, x.data(), b.data(),
             {r.data(), z.data(), p.data()}, it, tol, mz, out);
  return it;
}

std::vector<double> smooth_field(const Tank& t) {
  std::vector<double> v(t.nx * t.ny);
  for (int row = 0; row < t.ny; ++row)
    for (int col = 0; col < t.nx; ++col)
      v[row * t.nx + col] = std::cos(6.283185307179586 * col / t.nx) * (1.0 + 0.1 * row) + 0.3;
  return v;
}

TEST(Multigrid, SolvesPressureLikeSystems) {
  struct Case {
    const char* name;
    int nx, ny;
    double contrast;
    bool periodic;
    int most;  // iterations
    bool pool = false;
  };
  // A patchwork of couplings 1000 times apart is the hard case of the piecewise-constant
  // coarse grids: still convergent, with more iterations.
  for (const Case c : {Case{"odd sizes, uniform", 37, 23, 1.0, false, 30},
                       Case{"patches 100:1", 64, 40, 100.0, false, 100},
                       Case{"patches 1000:1", 64, 40, 1000.0, false, 200},
                       Case{"periodic rows, odd", 45, 31, 10.0, true, 60},
                       Case{"periodic rows, even", 50, 31, 10.0, true, 60},
                       Case{"one grid row", 70, 1, 1.0, false, 30},
                       // Mostly air, from a guess that is wrong there too.
                       Case{"pool and a drop", 90, 50, 10.0, false, 40, true},
                       Case{"pool, periodic rows", 61, 33, 10.0, true, 40, true}}) {
    SCOPED_TRACE(c.name);
    const Tank t(c.nx, c.ny, c.contrast, c.periodic, 3, c.pool);
    const std::vector<double> want = smooth_field(t);
    std::vector<double> b(want.size());
    matvec5(t.A(), want.data(), b.data());
    MultigridHierarchy mg;
    const Result s = solve_mg(t, mg, b, 1e-12, c.pool ? 0.25 : 0.0);
    if (c.pool) {
      // The air and the drop: rows without couplings, each solved by its own division.
      int lone = 0;
      for (int k = 0; k < t.nx * t.ny; ++k) {
        const bool coupled =
            (k + 1 < t.nx * t.ny && t.e[k] != 0.0) || (k > 0 && t.e[k - 1] != 0.0) ||
            (k + t.nx < t.nx * t.ny && t.n[k] != 0.0) || (k >= t.nx && t.n[k - t.nx] != 0.0) ||
            (c.periodic && t.wrap[k / t.nx] != 0.0 && (k % t.nx == 0 || k % t.nx == t.nx - 1));
        if (coupled) continue;
        ++lone;
        EXPECT_EQ(s.x[k], b[k] / t.d[k]) << k;
      }
      EXPECT_GT(lone, t.nx * t.ny / 2);
    }
    EXPECT_TRUE(s.message.empty()) << s.message;
    EXPECT_LT(s.iterations, c.most) << "IC-CG: " << iccg_iterations(t, b, 1e-12);
    EXPECT_LE(s.mz.ratio, 1e-12);
    double err = 0.0, size = 0.0;
    for (std::size_t k = 0; k < want.size(); ++k)
      err = std::max(err, std::fabs(s.x[k] - want[k])), size = std::max(size, std::fabs(want[k]));
    EXPECT_LE(err, 1e-8 * size);
  }
}

TEST(Multigrid, CycleIsSymmetricAndPositive) {
  // Conjugate gradients needs a fixed symmetric positive definite preconditioner, also where
  // the cycle works on the water's rows alone (a pool, most of the box air).
  for (const int shape : {0, 1, 2}) {
    const bool periodic = shape == 1, pool = shape == 2;
    SCOPED_TRACE(shape);
    const Tank t(45, 26, 100.0, periodic, 3, pool);
    const int n = t.nx * t.ny;
    MultigridHierarchy mg;
    multigrid_setup(t.A(), mg);
    ASSERT_GT(mg.levels.size(), 2u);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(n), b(n), Ba(n), Bb(n);
    for (int k = 0; k < n; ++k) a[k] = u(rng), b[k] = u(rng);
    multigrid_cycle(t.A(), mg, a.data(), Ba.data());
    multigrid_cycle(t.A(), mg, b.data(), Bb.data());
    double aBb = 0.0, bBa = 0.0, aBa = 0.0, scale = 0.0;
    for (int k = 0; k < n; ++k) {
      aBb += a[k] * Bb[k];
      bBa += b[k] * Ba[k];
      aBa += a[k] * Ba[k];
      scale += std::fabs(a[k] * Bb[k]);
    }
    EXPECT_NEAR(aBb, bBa, 1e-12 * scale);
    EXPECT_GT(aBa, 0.0);
    // The same input gives the same bits.
    std::vector<double> again(n);
    multigrid_cycle(t.A(), mg, a.data(), again.data());
    EXPECT_EQ(again, Ba);
  }
}

TEST(Multigrid, HierarchyReusedForAnotherSystemGivesTheBitsOfAFreshOne) {
  // Each solve builds its levels in the storage of the one before, and a coarse level clears
  // only where the last system had water. Water that shrinks, moves or gains a periodic
  // closure from one solve to the next must leave nothing behind on any level.
  const Tank full(45, 26, 100.0, false, 3, false), pool(45, 26, 100.0, false, 5, true);
  const Tank wrapped(45, 26, 100.0, true, 7, false);
  const std::vector<double> b = smooth_field(full);
  const int n = full.nx * full.ny;
  const std::pair<const Tank*, const Tank*> orders[] = {
      {&full, &pool}, {&pool, &full}, {&wrapped, &pool}, {&pool, &wrapped}};
  for (const auto& [before, now] : orders) {
    SCOPED_TRACE((before == &full   ? "full"
                  : before == &pool ? "pool"
                                    : "wrapped") +
                 std::string(" then ") +
                 (now == &full   ? "full"
                  : now == &pool ? "pool"
                                 : "wrapped"));
    MultigridHierarchy reused, fresh;
    solve_mg(*before, reused, b, 1e-10);
    const Result again = solve_mg(*now, reused, b, 1e-10);
    const Result once = solve_mg(*now, fresh, b, 1e-10);
    ASSERT_TRUE(once.message.empty());
    EXPECT_GT(once.iterations, 2);
    EXPECT_EQ(again.iterations, once.iterations);
    EXPECT_EQ(std::memcmp(again.x.data(), once.x.data(), n * sizeof(double)), 0);
    std::vector<double> z_reused(n), z_fresh(n);
    multigrid_cycle(now->A(), reused, b.data(), z_reused.data());
    multigrid_cycle(now->A(), fresh, b.data(), z_fresh.data());
    EXPECT_EQ(std::memcmp(z_reused.data(), z_fresh.data(), n * sizeof(double)), 0);
  }
}

TEST(Multigrid, SolveGivesTheSameBitsOnOneAndTwoThreads) {
  // On one thread the colour passes run as one sweep and the vector updates beside their
  // sums; with two the passes are shared among the threads. Grids above the size where the
  // passes are shared, with a periodic closure (separate passes on both) and without; a
  // right-hand side with zeros of both signs, which a smoother that skipped reading its
  // zero start could turn into the other sign.
  use_threads(2);
  const bool threaded = threads_in_use() == 2;
  use_threads(1);
  if (!threaded) GTEST_SKIP() << "built without OpenMP: every run has one thread";
  // The multigrid's passes are light: shared from the ordinary size here, to keep the grid
  // small.
  for (const int shape : {0, 1, 2}) {
    const bool periodic = shape == 1, pool = shape == 2;
    SCOPED_TRACE(shape);
    Tank t(131, 71, 100.0, periodic, 3, pool);
    t.light_cells = kThreadedCells;
    const int n = t.nx * t.ny;
    std::vector<double> b(n, 0.0);
    for (int row = 0; row < t.ny; ++row)
      for (int col = 0; col < t.nx; ++col) {
        const int k = row * t.nx + col;
        b[k] = (col + 2 * row) % 7 == 0 ? -0.0
               : (col + row) % 5 == 0   ? 0.0
                                        : std::sin(0.37 * col) * std::cos(0.23 * row);
      }
    auto run = [&](int threads) {
      use_threads(threads);
      MultigridHierarchy mg;
      Result s = solve_mg(t, mg, b, 1e-10);
      std::vector<double> z(n);
      multigrid_cycle(t.A(), mg, b.data(), z.data());
      use_threads(1);
      return std::make_pair(s, z);
    };
    const auto [one, z1] = run(1);
    const auto [two, z2] = run(2);
    ASSERT_TRUE(one.message.empty());
    EXPECT_GT(one.iterations, 2);
    EXPECT_EQ(one.iterations, two.iterations);
    EXPECT_EQ(std::memcmp(one.x.data(), two.x.data(), n * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(z1.data(), z2.data(), n * sizeof(double)), 0);
  }
}

TEST(Multigrid, IterationsStayNearlyFlatAsTheMeshIsRefined) {
  std::vector<int> its;
  for (const int size : {32, 64, 128, 256}) {
    const Tank t(size, size, 100.0, false);
    std::vector<double> b(size * size, 0.0);
    // A source in the water, as a divergence would give (the empty rows have none).
    for (int row = 0; row < (3 * size) / 4; ++row)
      for (int col = 0; col < size; ++col)
        b[row * size + col] = std::sin(0.37 * col) * std::cos(0.23 * row) + 0.01;
    MultigridHierarchy mg;
    const Result s = solve_mg(t, mg, b, 1e-8);
    ASSERT_TRUE(s.message.empty()) << size;
    its.push_back(s.iterations);
    if (size == 128) {
      EXPECT_LT(2 * s.iterations, iccg_iterations(t, b, 1e-8));
    }
  }
  EXPECT_LE(its.back(), its.front() + its.front() / 2 + 2)
      << its[0] << " " << its[1] << " " << its[2] << " " << its[3];
}

TEST(Multigrid, DegenerateSystemsEndLikeTheIcSolver) {
  const Tank t(20, 12, 1.0, false);
  const int n = t.nx * t.ny;
  MultigridHierarchy mg;
  std::vector<double> r(n), z(n), p(n);
  std::ostringstream out;
  CgMeasures mz;
  // b = 0: the answer is zero whatever the guess.
  std::vector<double> x(n, 2.5), b(n, 0.0);
  int it = 1000;
  solve_multigrid_cg(t.A(), mg, x.data(), b.data(), {r.data(), z.data(), p.data()}, it, 1e-8, mz,
                     out);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(x, std::vector<double>(n, 0.0));
  // A guess that solves the system: nothing to do.
  const std::vector<double> want = smooth_field(t);
  matvec5(t.A(), want.data(), b.data());
  x = want;
  it = 1000;
  solve_multigrid_cg(t.A(), mg, x.data(), b.data(), {r.data(), z.data(), p.data()}, it, 1e-8, mz,
                     out);
  EXPECT_EQ(it, 0);
  EXPECT_EQ(x, want);
  // Out of iterations: the solver's message and the limit.
  x.assign(n, 0.0);
  it = 1;
  solve_multigrid_cg(t.A(), mg, x.data(), b.data(), {r.data(), z.data(), p.data()}, it, 1e-14, mz,
                     out);
  EXPECT_EQ(it, 1);
  EXPECT_EQ(out.str().substr(0, 48), "0cg terminates because of too many iterations. \n");
}

}  // namespace
}  // namespace tessola
