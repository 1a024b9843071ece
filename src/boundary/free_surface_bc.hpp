// Free-surface and emptied-cell conditions, the last stage of BC_APPLY after
// an advection step.
#pragma once

#include "boundary/BC_APPLY.hpp"
#include "model/model.hpp"

namespace tessola {

// Sets the velocities on faces between fluid and empty cells, renews the
// turbulence of cells the surface has just reached or left, and copies the
// velocities of cells empty at the start of the cycle into the boundary ring.
// Runs over the interior, i outer and j inner, in place.
// BC_APPLY runs it in its surface modes and hands its mode on.
void FREE_SURFACE_BC(Model& m, BcMode mode);

}  // namespace tessola
