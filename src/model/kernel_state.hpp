// Storage the stencil kernels keep from one call to the next, for the whole run: the
// look-ahead scratch buffer of the stencil layer and the sponge-damping table of
// explicit_momentum_terms. One per run, next to the Model; tests make their own.
#pragma once

#include <cassert>
#include <cstddef>
#include <limits>
#include <vector>

namespace tessola {

// Look-ahead storage of the kernels: one buffer of imax*(jmax+87) reals, kept for the run.
// The s-th scratch field of a walk starts 3*s rows into it. Fields overlap with a stagger of
// three rows; that is safe because a scratch value is written only at NE and read only
// within rows j-1..j+1, so no field's live rows are reached by its neighbour's writes.
class StencilScratch {
 public:
  static constexpr int kSlots = 30;
  static constexpr int kExtraRows = 87;  // 3 rows of stagger per slot

  // Sizes the buffer for the mesh; a later call with the same extents keeps it.
  void reserve(int imax, int jmax) {
    if (imax == imax_ && jmax == jmax_) return;
    imax_ = imax, jmax_ = jmax;
#ifdef TESSOLA_DEBUG
    const double fill = std::numeric_limits<double>::quiet_NaN();
#else
    const double fill = 0.0;
#endif
    buf_.assign(static_cast<std::size_t>(imax) * static_cast<std::size_t>(jmax + kExtraRows), fill);
  }
  double* slot(int s) {
    assert(s >= 0 && s < kSlots && !buf_.empty());
    return buf_.data() + static_cast<std::size_t>(3) * s * imax_;
  }
  std::size_t size() const {
    return buf_.size();
  }

 private:
  std::vector<double> buf_;
  int imax_ = 0, jmax_ = 0;
};

struct KernelState {
  StencilScratch scratch;
  // Sponge damping factor per column, 1-based (element 0 unused); empty until the first
  // explicit_momentum_terms of the run builds it.
  std::vector<double> damp;
  // k of every cell as the k-epsilon walk found it (the walk updates k in place, and each
  // cell's transport must see its neighbours' values from before the walk).
  std::vector<double> kstart;
  // The start-of-cycle Reynolds stresses, k and Ep of every cell (six fields one after the
  // other), kept while the Reynolds-stress step runs in several sub-steps.
  std::vector<double> rsm_start;
  // The central x and y gradients of the five fields the Reynolds-stress step diffuses
  // (ten fields one after the other), filled afresh at each of its sub-steps.
  std::vector<double> rsm_gradients;
  // The intrinsic velocities U/n and V/n of every cell (two fields one after the other),
  // formed by the stress step before its walk.
  std::vector<double> intrinsic_uv;
};

}  // namespace tessola
