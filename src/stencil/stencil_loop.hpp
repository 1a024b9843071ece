// The stencil layer: one StencilLoop walks the cells of the mesh, and views bound to it read
// and write flat per-cell arrays by compass direction around the current cell.
//
// Storage seen by the layer: a per-cell array is zero-based, cell (i, j) at element
// (j-1)*imax + (i-1) (CellField::cells()); per-column arrays (xi, delx) have column i at
// element i-1, per-row arrays (yj, dely) row j at element j-1. Nothing is bounds-checked.
//
// Views do not keep their own cursor: they read the loop's cursor and neighbour offsets, so
// moving the loop moves every view bound to it at no cost per view. Neighbours that would
// lie outside the mesh collapse onto the cell itself (offset 0), which is what gives the
// kernels their one-sided behaviour at the mesh edges.
//
// Walks:
//   for (bool more = loop.first(); more; more = loop.next()) { ... }   active range only
//   loop.first2(); do { ... } while (loop.next2());                     i = 0..imax, j = 0..jmax
// A first2 walk also visits the column i = 0 and the row j = 0, which hold no cell: there
// the views sit on cell (max(i,1), max(j,1)), so look-ahead work written at NE fills row 1
// and column 1 before the walk needs them. Kernels test in_range() for the cell work.
//
// One loop at a time: the loop object carries the neighbour offsets that every view uses,
// and the look-ahead scratch storage (StencilScratch) is shared by the loops of a run.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <vector>

#include "model/kernel_state.hpp"

namespace tessola {

// Nine bits, one per position of the 3 x 3 neighbourhood.
using NeighbourMask = unsigned;

namespace nb {
inline constexpr NeighbourMask NW = 0x001, N = 0x002, NE = 0x004;
inline constexpr NeighbourMask W = 0x008, C = 0x010, E = 0x020;
inline constexpr NeighbourMask SW = 0x040, S = 0x080, SE = 0x100;
inline constexpr NeighbourMask ALL = 0x1FF;  // everything open: no masking
}  // namespace nb

// True when every bit of `bits` is set in `m`.
constexpr bool has_all(NeighbourMask m, NeighbourMask bits) {
  return (m & bits) == bits;
}
// True when any bit of `bits` is set in `m`.
constexpr bool has_any(NeighbourMask m, NeighbourMask bits) {
  return (m & bits) != 0;
}

// Corner mask of a cell mask: bit P is set when every cell around the lower-left corner of
// P that lies inside the neighbourhood is set in m. A corner value computed at (i+1/2, j+1/2)
// and stored at NE sits on the cell whose lower-left corner it is, so the four corners of
// the current cell are the stored values at C, E, N and NE.
constexpr NeighbourMask corner_mask(NeighbourMask m) {
  using namespace nb;
  NeighbourMask r = 0;
  if (has_all(m, W | C | SW | S)) r |= C;
  if (has_all(m, C | E | S | SE)) r |= E;
  if (has_all(m, NW | N | W | C)) r |= N;
  if (has_all(m, N | NE | C | E)) r |= NE;
  if (has_all(m, W | SW)) r |= W;
  if (has_all(m, NW | W)) r |= NW;
  if (has_all(m, SW | S)) r |= S;
  if (has_all(m, S | SE)) r |= SE;
  if (has_all(m, SW)) r |= SW;
  return r;
}

// Positions that exist when the given sides of the cell exist; the centre always does.
constexpr NeighbourMask domain_mask(bool hasW, bool hasE, bool hasN, bool hasS) {
  using namespace nb;
  NeighbourMask r = C;
  if (hasW) r |= W;
  if (hasE) r |= E;
  if (hasN) r |= N;
  if (hasS) r |= S;
  if (hasW && hasN) r |= NW;
  if (hasE && hasN) r |= NE;
  if (hasW && hasS) r |= SW;
  if (hasE && hasS) r |= SE;
  return r;
}

// Small scalar helpers the kernels are written in.
inline double max2(double a, double b) {
  return std::max(a, b);
}
inline double max4(double a, double b, double c, double d) {
  return std::max(std::max(std::max(a, b), c), d);
}
inline double min2(double a, double b) {
  return std::min(a, b);
}
inline double min3(double a, double b, double c) {
  return std::min(std::min(a, b), c);
}
inline double square(double a) {
  return a * a;
}
inline double cube(double a) {
  return a * a * a;
}
inline double dot2(double ax, double ay, double bx, double by) {
  return ax * bx + ay * by;
}
inline double norm2sq(double ax, double ay) {
  return ax * ax + ay * ay;
}

// Two values taken along one direction, upper first: (E, C), (C, W), (N, C) or (C, S).
struct Pair {
  double hi, lo;
};
inline double sum(Pair p) {
  return p.hi + p.lo;
}
inline double diff(Pair p) {
  return p.hi - p.lo;
}
inline Pair product(Pair a, Pair b) {
  return {a.hi * b.hi, a.lo * b.lo};
}

// Offsets from the current cell to its eight neighbours in a per-cell array.
struct NeighbourOffsets {
  int nw = 0, n = 0, ne = 0, w = 0, e = 0, sw = 0, s = 0, se = 0;
};

class StencilLoop {
 public:
  // A loop without geometry: reads, writes and masks only (no metric operators).
  StencilLoop(int imax, int jmax)
      : StencilLoop(imax, jmax, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}

  // xstencil/ystencil: six coefficients per column/row (entry e of column i at 6*(i-1)+e-1);
  // xi, delx per column and yj, dely per row, zero-based. `scratch` is needed only by
  // kernels that create ScratchViews; it is sized here, before any walk.
  StencilLoop(int imax, int jmax, const double* xstencil, const double* ystencil, const double* xi,
              const double* yj, const double* delx, const double* dely,
              StencilScratch* scratch = nullptr)
      : imax_(imax),
        jmax_(jmax),
        iend_(imax),
        jend_(jmax),
        xstencil_(xstencil),
        ystencil_(ystencil),
        xi_(xi),
        yj_(yj),
        delx_(delx),
        dely_(dely),
        has_geometry_(xstencil && ystencil && xi && yj && delx && dely),
        scratch_(scratch) {
    if (scratch_) scratch_->reserve(imax, jmax);
    move_to(1, 1);
  }
  StencilLoop(const StencilLoop&) = delete;
  StencilLoop& operator=(const StencilLoop&) = delete;

  // Where the loop's own message (XLCRMask with first2) goes; standard output by default.
  void set_output(std::ostream& out) { out_ = &out; }
  std::ostream& output() const { return *out_; }

  void set_range(int ibeg, int iend, int jbeg, int jend) {
    ibeg_ = ibeg, iend_ = iend, jbeg_ = jbeg, jend_ = jend;
  }

  // Visit the active range, i fastest. first() returns false for an empty range.
  bool first() {
    if (ibeg_ > iend_ || jbeg_ > jend_) return false;
    move_to(ibeg_, jbeg_);
    return true;
  }
  bool next() {
    if (i_ < iend_) {
      advance(true);
      return true;
    }
    if (j_ == jend_) return false;
    move_to(ibeg_, j_ + 1);
    return true;
  }

  // Visit every position i = 0..imax, j = 0..jmax, i fastest; restarts the scratch count.
  void first2() {
    nscratch_ = 0;
    if (ncolumn_views_ > 0) *out_ << "XLCRMask not allowed with first2()";
    move_to(0, 0);
  }
  bool next2() {
    if (i_ > 0 && i_ < imax_) {
      advance(false);
      return true;
    }
    if (i_ == imax_) {
      if (j_ == jmax_) return false;
      move_to(0, j_ + 1);
      return true;
    }
    move_to(1, j_);
    return true;
  }

  bool in_range() const { return ibeg_ <= i_ && i_ <= iend_ && jbeg_ <= j_ && j_ <= jend_; }

  int i() const { return i_; }
  int j() const { return j_; }
  int ij0() const { return ij0_; }
  int imax() const { return imax_; }
  int jmax() const { return jmax_; }
  int ibeg() const { return ibeg_; }
  int iend() const { return iend_; }
  int jbeg() const { return jbeg_; }
  int jend() const { return jend_; }
  bool has_geometry() const { return has_geometry_; }

  // Element of the cell views: cell (max(i,1), max(j,1)).
  int cursor() const { return pos_; }
  const NeighbourOffsets& offsets() const { return off_; }
  // Element of the column views (column i - 1; not advanced by next2).
  int column_cursor() const { return xcol_; }

  // Metrics of the current column (max(i,1)) and row (max(j,1)); valid with geometry only.
  double rdxp() const { return xs_[0]; }  // 2/(delx(i)+delx(i+1))
  double rdxm() const { return xs_[1]; }  // 2/(delx(i)+delx(i-1))
  double ax() const { return xs_[2]; }    // delx(i)/(delx(i)+delx(i+1))
  double bx() const { return xs_[3]; }    // delx(i+1)/(delx(i)+delx(i+1))
  double rdx() const { return xs_[4]; }   // 1/delx(i)
  double rdxe() const { return xs_[5]; }  // 1/delx(i+1)
  double rdyp() const { return ys_[0]; }
  double rdym() const { return ys_[1]; }
  double ay() const { return ys_[2]; }
  double by() const { return ys_[3]; }
  double rdy() const { return ys_[4]; }
  double rdyn() const { return ys_[5]; }
  // Weights of C, E, N, NE in the value at the corner (i+1/2, j+1/2).
  double w_c() const { return bx() * by(); }
  double w_e() const { return ax() * by(); }
  double w_n() const { return bx() * ay(); }
  double w_ne() const { return ax() * ay(); }
  double xc() const { return xi_[ic_ - 1]; }
  double yc() const { return yj_[jc_ - 1]; }
  double dx() const { return delx_[ic_ - 1]; }
  double dy() const { return dely_[jc_ - 1]; }

  // Registration hooks of the views.
  double* take_scratch_slot() {
    assert(scratch_ != nullptr);
    return scratch_->slot(nscratch_++);
  }
  void register_column_view() { ++ncolumn_views_; }

 private:
  // Full positioning: offsets, cursors and the whole metric cache.
  void move_to(int i, int j) {
    i_ = i, j_ = j;
    ij0_ = (j - 1) * imax_ + (i - 1);
    ic_ = std::max(i, 1), jc_ = std::max(j, 1);
    pos_ = (ic_ - 1) + (jc_ - 1) * imax_;
    xcol_ = i - 1;
    off_.n = (j >= 1 && j < jmax_) ? imax_ : 0;
    off_.s = (j >= 2) ? -imax_ : 0;
    off_.e = (i >= 1 && i < imax_) ? 1 : 0;
    off_.w = (i >= 2) ? -1 : 0;
    off_.nw = off_.w + off_.n;
    off_.ne = off_.e + off_.n;
    off_.sw = off_.w + off_.s;
    off_.se = off_.e + off_.s;
    if (has_geometry_) {
      xs_ = xstencil_ + 6 * (ic_ - 1);
      ys_ = ystencil_ + 6 * (jc_ - 1);
    }
  }

  // One column to the right within the row; row views and row metrics stay.
  void advance(bool columns) {
    const int left = i_;
    ++i_, ++ij0_, ++pos_, ++ic_;
    if (columns) ++xcol_;
    if (left == 1) {
      off_.w = -1;
      off_.nw = off_.n - 1;
      off_.sw = off_.s - 1;
    }
    if (i_ == imax_) {
      off_.e = 0;
      off_.ne = off_.n;
      off_.se = off_.s;
    }
    if (has_geometry_) xs_ += 6;
  }

  int imax_, jmax_;
  int ibeg_ = 1, iend_, jbeg_ = 1, jend_;
  int i_ = 1, j_ = 1, ij0_ = 0;
  int ic_ = 1, jc_ = 1;  // column and row of the metrics and of the cell cursor
  int pos_ = 0;
  int xcol_ = 0;
  NeighbourOffsets off_;
  const double* xstencil_;
  const double* ystencil_;
  const double* xi_;
  const double* yj_;
  const double* delx_;
  const double* dely_;
  const double* xs_ = nullptr;
  const double* ys_ = nullptr;
  bool has_geometry_;
  StencilScratch* scratch_;
  int nscratch_ = 0;
  int ncolumn_views_ = 0;
  std::ostream* out_ = &std::cout;
};

// A per-cell array seen from the current cell. T is double or int, const for inputs
// (CellView<const double>, FlagView<const int>). Reads and writes return references.
template <class T>
class CellView {
 public:
  CellView(const StencilLoop& loop, T* cells) : L_(&loop), a_(cells) {}

  T& c() const { return a_[L_->cursor()]; }
  T& n() const { return a_[L_->cursor() + L_->offsets().n]; }
  T& s() const { return a_[L_->cursor() + L_->offsets().s]; }
  T& e() const { return a_[L_->cursor() + L_->offsets().e]; }
  T& w() const { return a_[L_->cursor() + L_->offsets().w]; }
  T& ne() const { return a_[L_->cursor() + L_->offsets().ne]; }
  T& nw() const { return a_[L_->cursor() + L_->offsets().nw]; }
  T& se() const { return a_[L_->cursor() + L_->offsets().se]; }
  T& sw() const { return a_[L_->cursor() + L_->offsets().sw]; }

  Pair pair_ec() const { return {double(e()), double(c())}; }
  Pair pair_cw() const { return {double(c()), double(w())}; }
  Pair pair_nc() const { return {double(n()), double(c())}; }
  Pair pair_cs() const { return {double(c()), double(s())}; }

  // Staggered positions: right face (i+1/2, j), top face (i, j+1/2), corner (i+1/2, j+1/2).
  double face_r() const { return L_->bx() * c() + L_->ax() * e(); }
  double face_t() const { return L_->by() * c() + L_->ay() * n(); }
  double corner() const {
    return L_->w_c() * c() + L_->w_e() * e() + L_->w_n() * n() + L_->w_ne() * ne();
  }

  // Top face of the east cell (i+1, j+1/2), from what the mask allows.
  double top_face_east(NeighbourMask m) const {
    if (has_all(m, nb::E | nb::NE))
      return (L_->w_e() + L_->w_c()) * e() + (L_->w_ne() + L_->w_n()) * ne();
    if (has_all(m, nb::E)) return e();
    return ne();
  }
  // Right face of the north cell (i+1/2, j+1), from what the mask allows.
  double right_face_north(NeighbourMask m) const {
    if (has_all(m, nb::N | nb::NE))
      return (L_->w_n() + L_->w_c()) * n() + (L_->w_ne() + L_->w_e()) * ne();
    if (has_all(m, nb::N)) return n();
    return ne();
  }
  // Corner value from the cells the mask allows, renormalised; 0 when none is allowed.
  double corner_mean(NeighbourMask m) const {
    double num = 0.0, den = 0.0;
    if (has_all(m, nb::C)) num += L_->w_c() * c(), den += L_->w_c();
    if (has_all(m, nb::N)) num += L_->w_n() * n(), den += L_->w_n();
    if (has_all(m, nb::E)) num += L_->w_e() * e(), den += L_->w_e();
    if (has_all(m, nb::NE)) num += L_->w_ne() * ne(), den += L_->w_ne();
    return den == 0.0 ? 0.0 : num / den;
  }
  // A quarter of the sum of C, E, N, NE, the ones outside the mask counting 0.
  double quarter_sum(NeighbourMask m) const {
    double s = 0.0;
    if (has_all(m, nb::C)) s += c();
    if (has_all(m, nb::E)) s += e();
    if (has_all(m, nb::N)) s += n();
    if (has_all(m, nb::NE)) s += ne();
    return 0.25 * s;
  }

  double mean4() const { return 0.25 * (c() + e() + n() + ne()); }
  double mean_wc() const { return 0.5 * (w() + c()); }
  double mean_sc() const { return 0.5 * (s() + c()); }

  // Masked gradients: exactly 0 unless both cells of the difference are in the mask, so a
  // missing neighbour never turns into a one-sided difference.
  double grad_x_right(NeighbourMask m) const {  // at (i+1/2, j)
    return has_all(m, nb::C | nb::E) ? (e() - c()) * L_->rdxp() : 0.0;
  }
  double grad_y_top(NeighbourMask m) const {  // at (i, j+1/2)
    return has_all(m, nb::C | nb::N) ? (n() - c()) * L_->rdyp() : 0.0;
  }
  double diff_x(NeighbourMask m) const {
    return has_all(m, nb::C | nb::E) ? (e() - c()) * L_->rdx() : 0.0;
  }
  double diff_y(NeighbourMask m) const {
    return has_all(m, nb::C | nb::N) ? (n() - c()) * L_->rdy() : 0.0;
  }
  double diff_x_left(NeighbourMask m) const {
    return has_all(m, nb::W | nb::C) ? (c() - w()) * L_->rdx() : 0.0;
  }
  double diff_y_below(NeighbourMask m) const {
    return has_all(m, nb::S | nb::C) ? (c() - s()) * L_->rdy() : 0.0;
  }
  double diff_x_above(NeighbourMask m) const {  // in the row above
    return has_all(m, nb::N | nb::NE) ? (ne() - n()) * L_->rdxe() : 0.0;
  }
  double diff_y_right(NeighbourMask m) const {  // in the column to the right
    return has_all(m, nb::E | nb::NE) ? (ne() - e()) * L_->rdyn() : 0.0;
  }

  // Blend of the forward and backward differences: alpha = 0 central, alpha = 1 upwind
  // against the advecting velocity v (v = 0 counts as positive).
  double upwind_x(NeighbourMask m, double alpha, double v) const {
    const double a = v >= 0.0 ? 1.0 + alpha : 1.0 - alpha;
    const double forward = has_all(m, nb::E) ? (e() - c()) * L_->rdxp() : 0.0;
    const double backward = has_all(m, nb::W) ? (c() - w()) * L_->rdxm() : 0.0;
    return 0.5 * ((2.0 - a) * forward + a * backward);
  }
  double upwind_y(NeighbourMask m, double alpha, double v) const {
    const double a = v >= 0.0 ? 1.0 + alpha : 1.0 - alpha;
    const double forward = has_all(m, nb::N) ? (n() - c()) * L_->rdyp() : 0.0;
    const double backward = has_all(m, nb::S) ? (c() - s()) * L_->rdym() : 0.0;
    return 0.5 * ((2.0 - a) * forward + a * backward);
  }

  // Neighbourhood masks: value differs from / equals `v`, value exceeds `threshold`.
  template <class Pred>
  NeighbourMask mask_where(Pred pred) const {
    NeighbourMask m = 0;
    if (pred(nw())) m |= nb::NW;
    if (pred(n())) m |= nb::N;
    if (pred(ne())) m |= nb::NE;
    if (pred(w())) m |= nb::W;
    if (pred(c())) m |= nb::C;
    if (pred(e())) m |= nb::E;
    if (pred(sw())) m |= nb::SW;
    if (pred(s())) m |= nb::S;
    if (pred(se())) m |= nb::SE;
    return m;
  }
  NeighbourMask mask_ne(T v) const {
    return mask_where([v](T x) { return x != v; });
  }
  NeighbourMask mask_eq(T v) const {
    return mask_where([v](T x) { return x == v; });
  }
  NeighbourMask mask_gt(T threshold) const {
    return mask_where([threshold](T x) { return x > threshold; });
  }

  const StencilLoop& loop() const { return *L_; }
  T* data() const { return a_; }

 private:
  const StencilLoop* L_;
  T* a_;
};

// Integer per-cell arrays (nf, matid, face_materials).
template <class T = int>
using FlagView = CellView<T>;

// A per-cell look-ahead field living in the loop's scratch storage. Values are written at NE
// one step ahead and read around the cell when the walk gets there.
class ScratchView : public CellView<double> {
 public:
  explicit ScratchView(StencilLoop& loop) : CellView<double>(loop, loop.take_scratch_slot()) {}
};

// A per-row array (element j-1 for row j). It keeps its own edge rule: the row above is the
// row itself in the top row, the row below the row itself in the first row.
template <class T>
class RowView {
 public:
  RowView(const StencilLoop& loop, T* rows) : L_(&loop), a_(rows) {}
  T& c() const { return a_[L_->j() - 1]; }
  T& up() const { return a_[L_->j() - 1 + (L_->j() < L_->jmax() ? 1 : 0)]; }  // j+1
  T& down() const { return a_[L_->j() - 1 + (L_->j() > 1 ? -1 : 0)]; }        // j-1
  Pair pair_nc() const { return {double(up()), double(c())}; }
  Pair pair_cs() const { return {double(c()), double(down())}; }

 private:
  const StencilLoop* L_;
  T* a_;
};

// A per-column array (element i-1 for column i), reaching columns i-1 and i+1 through the
// loop's W and E offsets. Only for first/next walks: next2 does not move it.
template <class T>
class XLCRMask {
 public:
  XLCRMask(StencilLoop& loop, T* columns) : L_(&loop), a_(columns) { loop.register_column_view(); }
  T& c() const { return a_[L_->column_cursor()]; }
  T& left() const { return a_[L_->column_cursor() + L_->offsets().w]; }   // i-1
  T& right() const { return a_[L_->column_cursor() + L_->offsets().e]; }  // i+1
  Pair pair_ec() const { return {double(right()), double(c())}; }
  Pair pair_cw() const { return {double(c()), double(left())}; }

 private:
  const StencilLoop* L_;
  T* a_;
};

}  // namespace tessola
