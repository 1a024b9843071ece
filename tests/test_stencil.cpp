// The stencil layer: positions and clamped neighbours, the look-ahead scratch storage, the
// metric cache and the masked operators.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/codes.hpp"
#include "stencil/report.hpp"
#include "stencil/stencil_loop.hpp"

namespace tessola {
namespace {

// A small mesh whose metric tables hold markers instead of real coefficients, so a test
// can tell which column and row a metric was taken from: entry e of column i is
// 100*i + e, of row j 1000*j + e; xi(i) = 0.5*i, delx(i) = i, yj(j) = 0.25*j, dely(j) = 3*j.
struct MarkedMesh {
  int imax, jmax;
  std::vector<double> xst, yst, xi, yj, delx, dely;
  MarkedMesh(int im, int jm) : imax(im), jmax(jm) {
    for (int i = 1; i <= imax; ++i) {
      for (int e = 1; e <= 6; ++e) xst.push_back(100.0 * i + e);
      xi.push_back(0.5 * i);
      delx.push_back(i);
    }
    for (int j = 1; j <= jmax; ++j) {
      for (int e = 1; e <= 6; ++e) yst.push_back(1000.0 * j + e);
      yj.push_back(0.25 * j);
      dely.push_back(3.0 * j);
    }
  }
};

// Cell (i, j) of a zero-based field holding 10*i + j (+ shift).
std::vector<double> numbered(int imax, int jmax, double shift = 0.0) {
  std::vector<double> v(imax * jmax);
  for (int j = 1; j <= jmax; ++j)
    for (int i = 1; i <= imax; ++i) v[(j - 1) * imax + i - 1] = 10.0 * i + j + shift;
  return v;
}

// The neighbour a view reaches from position p along d (-1, 0, +1) of an n-cell line: the
// neighbour itself when it is in the mesh, else the clamped cell the view sits on.
int reach(int p, int d, int n) {
  const int self = std::max(p, 1);
  if (d > 0) return (p >= 1 && p < n) ? p + 1 : self;
  if (d < 0) return p >= 2 ? p - 1 : self;
  return self;
}

void expect_neighbours_clamped(const CellView<double>& v, const StencilLoop& L) {
  const int i = L.i(), j = L.j(), im = L.imax(), jm = L.jmax();
  auto at = [&](int di, int dj) { return 10.0 * reach(i, di, im) + reach(j, dj, jm); };
  SCOPED_TRACE("position (" + std::to_string(i) + ", " + std::to_string(j) + ")");
  EXPECT_EQ(v.c(), at(0, 0));
  EXPECT_EQ(v.n(), at(0, 1));
  EXPECT_EQ(v.s(), at(0, -1));
  EXPECT_EQ(v.e(), at(1, 0));
  EXPECT_EQ(v.w(), at(-1, 0));
  EXPECT_EQ(v.ne(), at(1, 1));
  EXPECT_EQ(v.nw(), at(-1, 1));
  EXPECT_EQ(v.se(), at(1, -1));
  EXPECT_EQ(v.sw(), at(-1, -1));
}

TEST(StencilLoop, NeighboursOutsideTheMeshCollapseOntoTheCell) {
  const int imax = 5, jmax = 4;
  std::vector<double> a = numbered(imax, jmax);
  StencilLoop L(imax, jmax);
  const CellView<double> v(L, a.data());

  std::vector<std::pair<int, int>> visited;
  L.first2();
  do {
    visited.emplace_back(L.i(), L.j());
    expect_neighbours_clamped(v, L);
  } while (L.next2());
  // Every position, the empty column 0 and row 0 included, rows in turn, i fastest.
  std::vector<std::pair<int, int>> expected;
  for (int j = 0; j <= jmax; ++j)
    for (int i = 0; i <= imax; ++i) expected.emplace_back(i, j);
  EXPECT_EQ(visited, expected);

  // first/next over a range that starts in column 1: the column steps must rebuild the
  // west offsets after leaving it.
  L.set_range(1, imax, 2, jmax);
  int count = 0;
  for (bool more = L.first(); more; more = L.next()) {
    EXPECT_TRUE(L.in_range());
    EXPECT_EQ(L.ij0(), (L.j() - 1) * imax + L.i() - 1);
    expect_neighbours_clamped(v, L);
    ++count;
  }
  EXPECT_EQ(count, imax * (jmax - 1));

  L.set_range(3, 2, 1, jmax);  // empty
  EXPECT_FALSE(L.first());
}

TEST(StencilLoop, WritesGoThroughTheViewToTheArray) {
  std::vector<double> a(12, 0.0);
  std::vector<int> flags(12, 0);
  StencilLoop L(4, 3);  // no geometry: reads, writes and masks only
  EXPECT_FALSE(L.has_geometry());
  const CellView<double> v(L, a.data());
  const FlagView<int> fl(L, flags.data());
  L.set_range(2, 2, 2, 2);
  ASSERT_TRUE(L.first());
  v.c() = 1, v.n() = 2, v.s() = 3, v.e() = 4, v.w() = 5, v.ne() = 6;
  fl.c() = 7;
  EXPECT_EQ(a, (std::vector<double>{0, 3, 0, 0, 5, 1, 4, 0, 0, 2, 6, 0}));
  EXPECT_EQ(flags[5], 7);
  EXPECT_EQ(fl.mask_eq(7), nb::C);
  EXPECT_EQ(fl.mask_ne(0), nb::C);
}

// Look-ahead: at every position of a first2 walk each scratch field receives its source's
// value at NE; when the walk reaches a cell, all nine values around it must be there, also
// in row 1 and column 1 (written from the positions i = 0 and j = 0). All 30 fields of the
// staggered buffer are used at once, so any overlap of live rows would show.
TEST(StencilLoop, LookAheadScratchIsCompleteAroundEveryCell) {
  const int imax = 6, jmax = 5, nviews = StencilScratch::kSlots;
  MarkedMesh g(imax, jmax);
  StencilScratch scratch;
  StencilLoop L(imax, jmax, g.xst.data(), g.yst.data(), g.xi.data(), g.yj.data(), g.delx.data(),
                g.dely.data(), &scratch);
  EXPECT_EQ(scratch.size(), static_cast<std::size_t>(imax * (jmax + 87)));

  std::vector<std::vector<double>> src;
  std::vector<CellView<double>> in;
  std::vector<ScratchView> ahead;
  src.reserve(nviews);
  for (int k = 0; k < nviews; ++k) src.push_back(numbered(imax, jmax, 1000.0 * k));
  for (int k = 0; k < nviews; ++k) in.emplace_back(L, src[k].data());
  for (int k = 0; k < nviews; ++k) ahead.emplace_back(L);

  int checked = 0;
  L.first2();
  do {
    for (int k = 0; k < nviews; ++k) ahead[k].ne() = in[k].ne();
    if (!L.in_range()) continue;
    for (int k = 0; k < nviews; ++k) {
      const CellView<double>& s = ahead[k];
      const CellView<double>& a = in[k];
      ASSERT_EQ(s.c(), a.c()) << "field " << k << " at (" << L.i() << ", " << L.j() << ")";
      ASSERT_EQ(s.n(), a.n());
      ASSERT_EQ(s.s(), a.s());
      ASSERT_EQ(s.e(), a.e());
      ASSERT_EQ(s.w(), a.w());
      ASSERT_EQ(s.ne(), a.ne());
      ASSERT_EQ(s.nw(), a.nw());
      ASSERT_EQ(s.se(), a.se());
      ASSERT_EQ(s.sw(), a.sw());
    }
    ++checked;
  } while (L.next2());
  EXPECT_EQ(checked, imax * jmax);
}

TEST(StencilLoop, MetricsComeFromTheCurrentColumnAndRow) {
  const int imax = 4, jmax = 3;
  MarkedMesh g(imax, jmax);
  StencilLoop L(imax, jmax, g.xst.data(), g.yst.data(), g.xi.data(), g.yj.data(), g.delx.data(),
                g.dely.data());
  ASSERT_TRUE(L.has_geometry());
  L.first2();
  do {
    const int ic = std::max(L.i(), 1), jc = std::max(L.j(), 1);
    SCOPED_TRACE("position (" + std::to_string(L.i()) + ", " + std::to_string(L.j()) + ")");
    EXPECT_EQ(L.rdxp(), 100.0 * ic + 1);
    EXPECT_EQ(L.rdxm(), 100.0 * ic + 2);
    EXPECT_EQ(L.ax(), 100.0 * ic + 3);
    EXPECT_EQ(L.bx(), 100.0 * ic + 4);
    EXPECT_EQ(L.rdx(), 100.0 * ic + 5);
    EXPECT_EQ(L.rdxe(), 100.0 * ic + 6);
    EXPECT_EQ(L.rdyp(), 1000.0 * jc + 1);
    EXPECT_EQ(L.rdym(), 1000.0 * jc + 2);
    EXPECT_EQ(L.ay(), 1000.0 * jc + 3);
    EXPECT_EQ(L.by(), 1000.0 * jc + 4);
    EXPECT_EQ(L.rdy(), 1000.0 * jc + 5);
    EXPECT_EQ(L.rdyn(), 1000.0 * jc + 6);
    EXPECT_EQ(L.w_c(), L.bx() * L.by());
    EXPECT_EQ(L.w_e(), L.ax() * L.by());
    EXPECT_EQ(L.w_n(), L.bx() * L.ay());
    EXPECT_EQ(L.w_ne(), L.ax() * L.ay());
    EXPECT_EQ(L.xc(), 0.5 * ic);
    EXPECT_EQ(L.dx(), ic);
    EXPECT_EQ(L.yc(), 0.25 * jc);
    EXPECT_EQ(L.dy(), 3.0 * jc);
  } while (L.next2());
}

// A uniform-metric loop at cell (2, 2) of a 3 x 3 mesh, with a field whose differences are
// all distinct and non-zero: value(i, j) = i*i + 7*j*j.
struct GradientCase {
  const char* name;
  std::function<double(const CellView<double>&, NeighbourMask)> op;
  NeighbourMask needs;
  double full;  // value with every neighbour allowed
};

TEST(StencilOperators, MaskedGradientsAreExactlyZeroWithoutBothCells) {
  const int n = 3;
  std::vector<double> xst(6 * n), yst(6 * n), line(n, 1.0);
  for (int k = 0; k < n; ++k) {
    const double x[6] = {2, 3, 0.25, 0.75, 5, 7};  // rdxp, rdxm, ax, bx, rdx, rdxe
    const double y[6] = {11, 13, 0.5, 0.5, 17, 19};
    for (int e = 0; e < 6; ++e) xst[6 * k + e] = x[e], yst[6 * k + e] = y[e];
  }
  std::vector<double> a(n * n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a[(j - 1) * n + i - 1] = i * i + 7.0 * j * j;
  StencilLoop L(n, n, xst.data(), yst.data(), line.data(), line.data(), line.data(), line.data());
  const CellView<double> v(L, a.data());
  L.set_range(2, 2, 2, 2);
  ASSERT_TRUE(L.first());
  // C = 32, E = 37, W = 29, N = 67, S = 11, NE = 72.
  const std::vector<GradientCase> cases = {
      {"gradXRight", &CellView<double>::grad_x_right, nb::C | nb::E, 5.0 * 2},
      {"gradYTop", &CellView<double>::grad_y_top, nb::C | nb::N, 35.0 * 11},
      {"diffX", &CellView<double>::diff_x, nb::C | nb::E, 5.0 * 5},
      {"diffY", &CellView<double>::diff_y, nb::C | nb::N, 35.0 * 17},
      {"diffXLeft", &CellView<double>::diff_x_left, nb::W | nb::C, 3.0 * 5},
      {"diffYBelow", &CellView<double>::diff_y_below, nb::S | nb::C, 21.0 * 17},
      {"diffXAbove", &CellView<double>::diff_x_above, nb::N | nb::NE, 5.0 * 7},
      {"diffYRight", &CellView<double>::diff_y_right, nb::E | nb::NE, 35.0 * 19},
  };
  for (const GradientCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.op(v, nb::ALL), c.full);
    EXPECT_EQ(c.op(v, c.needs), c.full);
    for (NeighbourMask bit = 1; bit <= nb::SE; bit <<= 1) {
      if (!(c.needs & bit)) continue;
      EXPECT_EQ(c.op(v, nb::ALL & ~bit), 0.0) << "without bit " << bit;
    }
  }

  // Upwind blend: forward (E-C)*rdxp = 10, backward (C-W)*rdxm = 9.
  EXPECT_EQ(v.upwind_x(nb::ALL, 1.0, 0.0), 9.0);       // v = 0 counts as v >= 0: backward
  EXPECT_EQ(v.upwind_x(nb::ALL, 1.0, -1e-300), 10.0);  // against a negative velocity
  EXPECT_EQ(v.upwind_x(nb::ALL, 0.0, 5.0), 9.5);       // central
  EXPECT_EQ(v.upwind_x(nb::ALL & ~nb::W, 1.0, 1.0), 0.0);
  // y: forward (N-C)*rdyp = 385, backward (C-S)*rdym = 273.
  EXPECT_EQ(v.upwind_y(nb::ALL, 1.0, 0.0), 273.0);
  EXPECT_EQ(v.upwind_y(nb::ALL, 1.0, -2.0), 385.0);
  EXPECT_EQ(v.upwind_y(nb::ALL & ~nb::N, 1.0, -2.0), 0.0);

  // Staggered values: right face bx*C + ax*E, top face by*C + ay*N.
  EXPECT_EQ(v.face_r(), 0.75 * 32 + 0.25 * 37);
  EXPECT_EQ(v.face_t(), 0.5 * 32 + 0.5 * 67);
  EXPECT_EQ(v.mean4(), 0.25 * (32 + 37 + 67 + 72));
  EXPECT_EQ(v.mean_wc(), 0.5 * (29 + 32));
  EXPECT_EQ(v.mean_sc(), 0.5 * (11 + 32));
  EXPECT_EQ(sum(v.pair_ec()), 37.0 + 32.0);
  EXPECT_EQ(diff(v.pair_cs()), 32.0 - 11.0);
  const Pair pr = product(v.pair_ec(), v.pair_cw());
  EXPECT_EQ(pr.hi, 37.0 * 32.0);
  EXPECT_EQ(pr.lo, 32.0 * 29.0);

  // Masked interpolations fall back to what is allowed.
  EXPECT_DOUBLE_EQ(v.top_face_east(nb::E | nb::NE), 0.5 * 37 + 0.5 * 72);
  EXPECT_EQ(v.top_face_east(nb::E), 37.0);
  EXPECT_EQ(v.top_face_east(nb::C), 72.0);
  EXPECT_DOUBLE_EQ(v.right_face_north(nb::N | nb::NE), 0.75 * 67 + 0.25 * 72);
  EXPECT_EQ(v.right_face_north(nb::N), 67.0);
  EXPECT_EQ(v.right_face_north(0), 72.0);
  EXPECT_DOUBLE_EQ(v.corner_mean(nb::C | nb::NE),
                   (L.w_c() * 32 + L.w_ne() * 72) / (L.w_c() + L.w_ne()));
  EXPECT_EQ(v.corner_mean(nb::W | nb::S), 0.0);
  EXPECT_EQ(v.quarter_sum(nb::C | nb::NE | nb::W), 0.25 * (32 + 72));
}

TEST(StencilOperators, Masks) {
  // Surface flags around cell (2, 2), rows from the bottom, each from the left.
  std::vector<int> nf = {kNfFull,       kNfFull,  kNfEmpty,      // S row
                         kNfEmptyRight, kNfEmpty, kNfEmptyLeft,  // middle row
                         kNfEmpty,      kNfFull,  kNfEmpty};     // N row
  std::vector<double> ac = {0.5, 1.0, 0.0, 1e-7, 1.0, 0.2, 0.0, 0.9, 1.0};
  StencilLoop L(3, 3);
  const FlagView<int> f(L, nf.data());
  const CellView<double> a(L, ac.data());
  L.set_range(2, 2, 2, 2);
  ASSERT_TRUE(L.first());
  EXPECT_EQ(f.mask_eq(kNfEmpty), nb::NW | nb::NE | nb::C | nb::SE);
  EXPECT_EQ(f.mask_ne(kNfEmpty), nb::N | nb::W | nb::E | nb::SW | nb::S);
  EXPECT_EQ(a.mask_gt(1e-6), nb::SW | nb::S | nb::C | nb::E | nb::N | nb::NE);

  EXPECT_EQ(corner_mask(nb::ALL), nb::ALL);
  // Without SW, every corner that touches it is lost: those of C, W, S and SW.
  EXPECT_EQ(corner_mask(nb::ALL & ~nb::SW), nb::N | nb::NE | nb::E | nb::NW | nb::SE);
  EXPECT_EQ(corner_mask(nb::C), 0u);
  EXPECT_EQ(corner_mask(nb::N | nb::NE | nb::C | nb::E), nb::NE);

  EXPECT_EQ(domain_mask(true, true, true, true), nb::ALL);
  EXPECT_EQ(domain_mask(false, true, true, false), nb::C | nb::E | nb::N | nb::NE);
  EXPECT_EQ(domain_mask(false, false, false, false), nb::C);
}

TEST(StencilViews, RowAndColumnViews) {
  const int imax = 4, jmax = 3;
  std::vector<double> col = {1, 2, 3, 4}, row = {10, 20, 30};
  StencilLoop L(imax, jmax);
  XLCRMask<double> cv(L, col.data());
  const RowView<double> rv(L, row.data());
  std::vector<std::string> seen;
  for (bool more = L.first(); more; more = L.next()) {
    seen.push_back(std::to_string(int(cv.left())) + std::to_string(int(cv.c())) +
                   std::to_string(int(cv.right())) + "/" + std::to_string(int(rv.down())) + "," +
                   std::to_string(int(rv.c())) + "," + std::to_string(int(rv.up())));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"112/10,10,20", "123/10,10,20", "234/10,10,20",
                                            "344/10,10,20", "112/10,20,30", "123/10,20,30",
                                            "234/10,20,30", "344/10,20,30", "112/20,30,30",
                                            "123/20,30,30", "234/20,30,30", "344/20,30,30"}));
  EXPECT_EQ(diff(cv.pair_ec()), 0.0);  // last column: i+1 is the column itself

  // A column view cannot follow a first2 walk: the loop says so and walks anyway.
  std::ostringstream out;
  L.set_output(out);
  int positions = 0;
  L.first2();
  do ++positions;
  while (L.next2());
  EXPECT_EQ(out.str(), "XLCRMask not allowed with first2()");
  EXPECT_EQ(positions, (imax + 1) * (jmax + 1));
}

TEST(StencilReport, FormatsNameTheSourceAndPosition) {
  std::ostringstream out;
  report(out, "Non linear frictional porosity not implemented.", "C2ndStepSOIL", 94);
  StencilLoop L(5, 4);
  L.set_range(3, 3, 2, 2);
  ASSERT_TRUE(L.first());
  report_at(out, "k too small", L, "CStress", 7);
  EXPECT_EQ(out.str(),
            "Non linear frictional porosity not implemented.: file: 'C2ndStepSOIL' line 94\n"
            "k too small: (3, 2) - file: 'CStress' line 7\n");
}

}  // namespace
}  // namespace tessola
