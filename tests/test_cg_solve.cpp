// The preconditioned conjugate-gradient solver on small five-point systems built in the test:
// diagonal systems, a 2D Poisson problem with a known solution, the convergence rule, the
// truncated preconditioner and the degenerate cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pressure/iccg.hpp"

namespace tessola {
namespace {

// A symmetric five-point matrix on an nx x ny grid (unknown k at element k-1).
struct Grid5 {
  int nx, ny;
  std::vector<double> d, e, n;  // diagonal, coupling with k+1, coupling with k+nx
  Grid5(int nx_, int ny_)
      : nx(nx_), ny(ny_), d(nx_ * ny_, 0.0), e(nx_ * ny_, 0.0), n(nx_ * ny_, 0.0) {}
  int size() const { return nx * ny; }
  int at(int col, int row) const { return (row - 1) * nx + (col - 1); }

  // The Dirichlet Laplacian: 4 on the diagonal, -1 to each neighbour inside the grid.
  static Grid5 laplacian(int nx, int ny) {
    Grid5 a(nx, ny);
    for (int row = 1; row <= ny; ++row)
      for (int col = 1; col <= nx; ++col) {
        const int k = a.at(col, row);
        a.d[k] = 4.0;
        if (col < nx) a.e[k] = -1.0;
        if (row < ny) a.n[k] = -1.0;
      }
    return a;
  }

  // A*v from the neighbour couplings, written independently of the solver's product.
  std::vector<double> times(const std::vector<double>& v) const {
    std::vector<double> y(size());
    for (int row = 1; row <= ny; ++row)
      for (int col = 1; col <= nx; ++col) {
        const int k = at(col, row);
        double s = d[k] * v[k];
        if (col < nx) s += e[k] * v[k + 1];
        if (col > 1) s += e[k - 1] * v[k - 1];
        if (row < ny) s += n[k] * v[k + nx];
        if (row > 1) s += n[k - nx] * v[k - nx];
        y[k] = s;
      }
    return y;
  }
};

struct Solution {
  std::vector<double> x;
  int iterations = 0;
  double xratio = 0, ratio = 0, solnorm = 0, bnorm = 0;
  std::string message;
};

Solution solve(const Grid5& a, const std::vector<double>& b, std::vector<double> guess,
               int limit = 1000, double tol = 1e-8) {
  const int n = a.size();
  // The lower couplings are the preconditioner's copies: W(k) = e(k-1), S(k) = n(k-nx).
  std::vector<double> W(n, 0.0), S(n, 0.0), G(n, 0.0), D(n), r(n), z(n), p(n);
  for (int k = 1; k < n; ++k) W[k] = a.e[k - 1];
  for (int k = a.nx; k < n; ++k) S[k] = a.n[k - a.nx];
  Solution s;
  s.x = std::move(guess);
  s.iterations = limit;
  std::ostringstream out;
  CgMeasures mz;
  solve_iccg({a.d.data(), a.e.data(), a.n.data(), a.nx, a.ny},
             {D.data(), W.data(), G.data(), S.data()}, s.x.data(), b.data(),
             {r.data(), z.data(), p.data()}, s.iterations, tol, mz, out);
  s.xratio = mz.xratio;
  s.ratio = mz.ratio;
  s.solnorm = mz.solnorm;
  s.bnorm = mz.bnorm;
  s.message = out.str();
  return s;
}

double max_abs_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a[k] - b[k]));
  return m;
}

TEST(CgSolve, DiagonalSystemConvergesInOneIteration) {
  struct Case {
    const char* name;
    std::vector<double> d, want;
    double guess_factor;  // guess = want * factor
  };
  const std::vector<Case> cases = {
      // The exact preconditioner takes the guess straight to the solution; the step is
      // already tiny against it.
      {"near guess",
       {2.0, 3.0, 5.0, 7.0, 11.0, 13.0},
       {0.3, -1.7, 2.9, 0.01, 5.5, -4.25},
       1.0 + 1e-12},
      // From zero the first step is the whole solution; with values exact in binary the
      // residual vanishes and the solver stops there instead of dividing by zero.
      {"zero guess", {2.0, 4.0, 8.0, 0.5}, {1.0, -3.0, 0.25, 6.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid5 a(static_cast<int>(c.d.size()), 1);
    a.d = c.d;
    const std::vector<double> b = a.times(c.want);
    std::vector<double> guess = c.want;
    for (double& g : guess) g *= c.guess_factor;
    const Solution s = solve(a, b, guess);
    EXPECT_EQ(s.iterations, 1);
    EXPECT_LE(max_abs_diff(s.x, c.want), 1e-14);
    EXPECT_TRUE(s.message.empty());
  }
}

TEST(CgSolve, PoissonProblemWithKnownSolution) {
  Grid5 a = Grid5::laplacian(9, 6);
  std::vector<double> want(a.size());
  for (int row = 1; row <= a.ny; ++row)
    for (int col = 1; col <= a.nx; ++col)
      want[a.at(col, row)] = std::sin(0.7 * col) * std::cos(0.4 * row) + 0.05 * col * row;
  const std::vector<double> b = a.times(want);

  const Solution s = solve(a, b, std::vector<double>(a.size(), 0.0), 1000, 1e-12);
  EXPECT_GT(s.iterations, 1);
  EXPECT_LT(s.iterations, a.size());
  EXPECT_LE(max_abs_diff(s.x, want), 1e-10);
  EXPECT_LE(s.ratio, 1e-12);
  EXPECT_LE(s.xratio, 1e-12);
}

TEST(CgSolve, RandomRightHandSideLeavesTheReportedResidual) {
  Grid5 a = Grid5::laplacian(13, 7);
  // Varying coefficients, still symmetric and diagonally dominant.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.5, 2.0);
  for (int k = 0; k < a.size(); ++k) {
    if (a.e[k] != 0.0) a.e[k] = -u(rng);
    if (a.n[k] != 0.0) a.n[k] = -u(rng);
  }
  for (int k = 0; k < a.size(); ++k) {
    double s = 0.1;
    s -= a.e[k] + a.n[k];
    if (k >= 1) s -= a.e[k - 1];
    if (k >= a.nx) s -= a.n[k - a.nx];
    a.d[k] = s;
  }
  std::vector<double> b(a.size());
  for (double& v : b) v = u(rng) - 1.25;

  const Solution s = solve(a, b, std::vector<double>(a.size(), 0.0));
  ASSERT_LT(s.iterations, 1000);
  const std::vector<double> ax = a.times(s.x);
  double rnorm = 0.0, bnorm = 0.0;
  for (int k = 0; k < a.size(); ++k) rnorm += std::fabs(b[k] - ax[k]), bnorm += std::fabs(b[k]);
  EXPECT_NEAR(s.bnorm, bnorm, 1e-12 * bnorm);
  EXPECT_LE(rnorm / bnorm, 1e-8);
  EXPECT_NEAR(rnorm / bnorm, s.ratio, 1e-12);
}

TEST(CgSolve, ConvergenceNeedsBothTestsAtOnce) {
  // From a zero guess the first step of a diagonal system lands on the solution: the residual
  // is at round-off, but the step is the whole solution (xratio = 1). That is not convergence:
  // with a limit of one iteration the solver reports running out of iterations.
  Grid5 a(4, 1);
  a.d = {3.0, 7.0, 0.3, 11.0};
  const std::vector<double> b = {1.0, 2.0, 3.0, 4.0};
  const Solution s = solve(a, b, std::vector<double>(4, 0.0), 1);
  EXPECT_EQ(s.iterations, 1);
  EXPECT_LE(s.ratio, 1e-8);
  EXPECT_GT(s.xratio, 1e-8);
  const std::string first = "0cg terminates because of too many iterations. \n";
  EXPECT_EQ(s.message.substr(0, first.size()), first);
  EXPECT_EQ(s.message.substr(first.size(), 29), "xratio =   0.1000E+01ratio = ");

  // Given room, the solver goes on to a second step (or finds the residual exactly zero and
  // no direction left) and converges.
  const Solution t = solve(a, b, std::vector<double>(4, 0.0), 10);
  EXPECT_TRUE(t.message.empty());
  EXPECT_LE(t.iterations, 2);
  EXPECT_LE(max_abs_diff(t.x, {1.0 / 3.0, 2.0 / 7.0, 3.0 / 0.3, 4.0 / 11.0}), 1e-15);
}

TEST(CgSolve, PreconditionerIsExactWhereItsPatternHoldsTheWholeFactor) {
  // M^-1 A v = v exactly (to round-off) where nothing is dropped: a single grid row of up to
  // four unknowns (tridiagonal factor, two-term in-row series), and grids two columns wide
  // (the fill-in of every elimination lands on the kept diagonal). A single row of five or
  // six unknowns needs the third term of the in-row series, which is dropped.
  struct Case {
    int nx, ny;
    bool exact;
  };
  for (const Case c : {Case{2, 1, true}, Case{3, 1, true}, Case{4, 1, true}, Case{2, 4, true},
                       Case{5, 1, false}, Case{6, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
    Grid5 a = Grid5::laplacian(c.nx, c.ny);
    const int n = a.size();
    for (int k = 0; k < n; ++k) a.d[k] = 4.0 + 0.1 * k;  // not a Toeplitz matrix
    std::vector<double> W(n, 0.0), S(n, 0.0), G(n, 0.0), D = a.d, z(n);
    for (int k = 1; k < n; ++k) W[k] = a.e[k - 1];
    for (int k = c.nx; k < n; ++k) S[k] = a.n[k - c.nx];
    ic_factor({D.data(), W.data(), G.data(), S.data()}, c.nx, c.ny);
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) v[k] = 1.0 + 0.5 * k - 0.1 * k * k;
    const std::vector<double> av = a.times(v);
    ic_apply({D.data(), W.data(), G.data(), S.data()}, c.nx, c.ny, av.data(), z.data());
    if (c.exact)
      EXPECT_LE(max_abs_diff(z, v), 1e-13);
    else
      EXPECT_GT(max_abs_diff(z, v), 1e-4);
  }
}

TEST(CgSolve, InRowPassesFollowTheTwoTermSeries) {
  // On one grid row of eight, each pass reads values its own sweep has not changed yet, so
  // the forward and backward solves are the four-term expansions below (with the scaled
  // couplings w and inverse pivots d of the factorization), not exact substitutions.
  const int nx = 8;
  Grid5 a = Grid5::laplacian(nx, 1);
  for (int k = 0; k < nx; ++k) a.d[k] = 3.0 + 0.25 * k;
  std::vector<double> w(nx, 0.0), S(nx, 0.0), G(nx, 0.0), d = a.d, z(nx);
  for (int k = 1; k < nx; ++k) w[k] = a.e[k - 1] * (1.0 + 0.1 * k);
  ic_factor({d.data(), w.data(), G.data(), S.data()}, nx, 1);
  std::vector<double> r(nx);
  for (int k = 0; k < nx; ++k) r[k] = std::cos(1.3 * k) + 0.2;
  ic_apply({d.data(), w.data(), G.data(), S.data()}, nx, 1, r.data(), z.data());

  auto at = [nx](const std::vector<double>& v, int k) { return k >= 0 && k < nx ? v[k] : 0.0; };
  std::vector<double> y(nx), want(nx);
  for (int c = 0; c < nx; ++c)
    y[c] = d[c] * (r[c] - at(w, c) * at(r, c - 1) +
                   at(w, c - 1) * at(w, c) * (at(r, c - 2) - at(w, c - 2) * at(r, c - 3)));
  for (int c = 0; c < nx; ++c)
    want[c] = y[c] - at(w, c + 1) * at(y, c + 1) +
              at(w, c + 1) * at(w, c + 2) * (at(y, c + 2) - at(w, c + 3) * at(y, c + 3));
  EXPECT_LE(max_abs_diff(z, want), 1e-14);
}

// The iteration written plainly, each pass over the whole grid in turn, from the solver's own
// pieces: the order of every operation and every sum that the solver's merged passes keep.
Solution plain_solve(const Grid5& a, const std::vector<double>& b, std::vector<double> x, int limit,
                     double tol) {
  const int n = a.size(), nx = a.nx, ny = a.ny;
  std::vector<double> W(n, 0.0), S(n, 0.0), G(n, 0.0), D = a.d, r(n), z(n), p(n), q(n);
  for (int k = 1; k < n; ++k) W[k] = a.e[k - 1];
  for (int k = nx; k < n; ++k) S[k] = a.n[k - nx];
  const FivePointMatrix A{a.d.data(), a.e.data(), a.n.data(), nx, ny};
  const IcFactors M{D.data(), W.data(), G.data(), S.data()};
  ic_factor(M, nx, ny);
  Solution s;
  CgMeasures mz;
  auto done = [&](int iterations) {
    s.x = x;
    s.iterations = iterations;
    s.xratio = mz.xratio, s.ratio = mz.ratio, s.solnorm = mz.solnorm, s.bnorm = mz.bnorm;
    return s;
  };
  if (start_residual(A, x.data(), b.data(), r.data(), mz)) return done(0);
  ic_apply(M, nx, ny, r.data(), z.data());
  double rho = 0.0, beta = 0.0;
  for (int k = 0; k < n; ++k) rho = rho + r[k] * z[k];
  for (int m = 1; m <= limit; ++m) {
    for (int k = 0; k < n; ++k) p[k] = m == 1 ? z[k] : beta * p[k] + z[k];
    matvec5(A, p.data(), q.data());
    double qp = 0.0, psum = 0.0, rsum = 0.0, xsum = 0.0;
    for (int k = 0; k < n; ++k) qp = qp + q[k] * p[k];
    for (int k = 0; k < n; ++k) psum = psum + std::fabs(p[k]);
    EXPECT_NE(qp, 0.0);
    const double alpha = rho / qp;
    for (int k = 0; k < n; ++k) x[k] = x[k] + alpha * p[k];
    for (int k = 0; k < n; ++k) r[k] = r[k] - alpha * q[k];
    for (int k = 0; k < n; ++k) rsum = rsum + std::fabs(r[k]);
    for (int k = 0; k < n; ++k) xsum = xsum + std::fabs(x[k]);
    if (converged_after_update(mz, rsum, xsum, alpha, psum, tol)) return done(m);
    ic_apply(M, nx, ny, r.data(), z.data());
    double rho_new = 0.0;
    for (int k = 0; k < n; ++k) rho_new = rho_new + r[k] * z[k];
    beta = rho_new / rho;
    rho = rho_new;
  }
  return done(limit);
}

TEST(CgSolve, WaterInsideStillCellsGivesTheBitsOfThePlainIteration) {
  // Water (coupled unknowns with varying coefficients) in parts of a grid whose other cells
  // are identity rows with a zero right-hand side and a zero guess of either sign, as the
  // empty cells around the water are. The solver works only around the water; its bits must
  // be those of the plain iteration over the whole grid, which also turns every -0 guess
  // into +0 (x + alpha*(+0)).
  struct Block {
    int col0, col1, row0, row1;  // [col0, col1) x [row0, row1), 1-based
  };
  struct Case {
    const char* name;
    std::vector<Block> water;
  };
  const int nx = 14, ny = 9;
  const std::vector<Case> cases = {
      {"inside", {{5, 10, 4, 7}}},
      {"on the left and bottom sides", {{1, 6, 1, 5}}},
      {"on the right and top sides", {{9, 15, 5, 10}}},
      {"two pools with still cells between", {{2, 5, 2, 4}, {10, 13, 6, 9}}},
      {"a column three cells wide", {{7, 10, 1, 10}}},
      {"one row", {{3, 12, 5, 6}}},
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.5, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid5 a(nx, ny);
    std::vector<char> wet(a.size(), 0);
    for (const Block& w : c.water)
      for (int row = w.row0; row < w.row1; ++row)
        for (int col = w.col0; col < w.col1; ++col) wet[a.at(col, row)] = 1;
    for (int row = 1; row <= ny; ++row)
      for (int col = 1; col <= nx; ++col) {
        const int k = a.at(col, row);
        if (!wet[k]) continue;
        if (col < nx && wet[k + 1]) a.e[k] = -u(rng);
        if (row < ny && wet[k + nx]) a.n[k] = -u(rng);
      }
    std::vector<double> b(a.size(), 0.0), guess(a.size());
    for (int k = 0; k < a.size(); ++k) {
      if (!wet[k]) {
        a.d[k] = 1.0;
        guess[k] = k % 3 == 0 ? -0.0 : 0.0;
        continue;
      }
      a.d[k] = 0.3 - a.e[k] - a.n[k] - (k >= 1 ? a.e[k - 1] : 0.0) - (k >= nx ? a.n[k - nx] : 0.0);
      b[k] = u(rng) - 1.25;
      guess[k] = 0.1 * (u(rng) - 1.0);
    }
    const Solution want = plain_solve(a, b, guess, 500, 1e-10);
    const Solution got = solve(a, b, guess, 500, 1e-10);
    ASSERT_GT(want.iterations, 2);
    ASSERT_LT(want.iterations, 500);
    EXPECT_EQ(got.iterations, want.iterations);
    EXPECT_EQ(got.ratio, want.ratio);
    EXPECT_EQ(got.xratio, want.xratio);
    EXPECT_EQ(got.solnorm, want.solnorm);
    EXPECT_EQ(std::memcmp(got.x.data(), want.x.data(), sizeof(double) * got.x.size()), 0);
    EXPECT_FALSE(std::signbit(want.x[0]));  // a -0 guess, made +0 by the first update
  }
}

TEST(CgSolve, DegenerateSystemsEndWithoutDividingByZero) {
  Grid5 a = Grid5::laplacian(3, 2);
  const std::vector<double> exact = {1.0, -2.0, 3.0, 0.0, 5.0, -1.0};

  // A guess that solves the system already: nothing to do.
  const Solution s = solve(a, a.times(exact), exact);
  EXPECT_EQ(s.iterations, 0);
  EXPECT_EQ(s.x, exact);

  // b = 0: the answer is zero whatever the guess.
  const Solution z = solve(a, std::vector<double>(6, 0.0), exact);
  EXPECT_EQ(z.iterations, 0);
  EXPECT_EQ(z.x, std::vector<double>(6, 0.0));

  // An indefinite matrix makes q.pdir vanish in the first iteration: the solver stops there,
  // reports non-convergence and leaves the guess as it was.
  Grid5 bad(2, 1);
  bad.d = {1.0, -1.0};
  const Solution q = solve(bad, {1.0, 1.0}, {0.0, 0.0}, 50);
  EXPECT_EQ(q.iterations, 50);
  EXPECT_FALSE(q.message.empty());
  EXPECT_EQ(q.x, std::vector<double>({0.0, 0.0}));
}

}  // namespace
}  // namespace tessola
