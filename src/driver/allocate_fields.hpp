#pragma once

#include "driver/model.hpp"

namespace tessola {

// Sizes every per-cell field from the mesh (imax x jmax) and every per-line
// array from imax and jmax, all filled with zero. The moving-paddle history
// and the envelope fields only when the run needs them.
void allocate_fields(Model& m);

// Releases the per-cell fields at termination.
void release_fields(Model& m);

}  // namespace tessola
