// 1-based storage of per-cell and per-line arrays.
//
// Per-cell fields are indexed by the flattened cell index ij = (j-1)*imax + i,
// 1 <= ij <= ncells, exactly as the formulas are written; element 0 is unused.
// The stencil kernels see the same storage from cell 1 as element 0 (cells()).
//
// A new real field holds zeros, except in TESSOLA_DEBUG builds, where it holds
// signalling NaNs: with the floating-point traps of the debug executable, a
// value read before anything was written into it stops the run where it is
// read, and elsewhere the NaN spreads into every result that used it. The
// start state of a run is written by the start-up, never left to the fill.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

namespace tessola {

// The content of a newly allocated element that nobody has written yet.
template <class T>
constexpr T unwritten() {
#ifdef TESSOLA_DEBUG
  if constexpr (std::is_floating_point_v<T>) return std::numeric_limits<T>::signaling_NaN();
#endif
  return T{};
}

template <class T>
class CellField {
 public:
  CellField() = default;

  // Sizes the field for an imax x jmax mesh and fills it with `fill`.
  void allocate(int imax, int jmax, T fill = unwritten<T>()) {
    imax_ = imax;
    n_ = imax * jmax;
    v_.assign(static_cast<std::size_t>(n_) + 1, fill);
  }
  void release() {
    v_.clear();
    v_.shrink_to_fit();
    n_ = 0;
  }
  bool allocated() const { return !v_.empty(); }
  void fill(T value) { std::fill(v_.begin(), v_.end(), value); }

  T& operator[](int ij) { return v_[ij]; }
  const T& operator[](int ij) const { return v_[ij]; }
  T& operator()(int i, int j) { return v_[(j - 1) * imax_ + i]; }
  const T& operator()(int i, int j) const { return v_[(j - 1) * imax_ + i]; }

  // Cell ij = 1 as element 0, for the stencil layer.
  T* cells() { return v_.data() + 1; }
  const T* cells() const { return v_.data() + 1; }

  int size() const { return n_; }
  int imax() const { return imax_; }
  const std::vector<T>& storage() const { return v_; }
  std::vector<T>& storage() { return v_; }

 private:
  std::vector<T> v_;
  int imax_ = 0;
  int n_ = 0;
};

// A 1-based array along one mesh direction (x[i], dely[j], ...).
template <class T>
class Line {
 public:
  void allocate(int n, T fill = unwritten<T>()) {
    v_.assign(static_cast<std::size_t>(n) + 1, fill);
  }
  T& operator[](int i) { return v_[i]; }
  const T& operator[](int i) const { return v_[i]; }
  int size() const { return v_.empty() ? 0 : static_cast<int>(v_.size()) - 1; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  std::vector<T> v_;
};

}  // namespace tessola
