// Storage the stencil kernels keep from one call to the next, for the whole run: the
// look-ahead scratch buffer of the stencil layer and the sponge-damping table of C1stStep.
// One per run, next to the Model; tests make their own.
#pragma once

#include <vector>

#include "stencil/StencilLoop.hpp"

namespace tessola {

struct KernelState {
  StencilScratch scratch;
  // Sponge damping factor per column, 1-based (element 0 unused); empty until the first
  // C1stStep of the run builds it.
  std::vector<double> damp;
};

}  // namespace tessola
