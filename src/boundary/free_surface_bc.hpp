// Free-surface and emptied-cell conditions, the last stage of apply_boundary_conditions after
// an advection step.
#pragma once

#include "boundary/boundary_conditions.hpp"
#include "model/model.hpp"

namespace tessola {

// Sets the velocities on faces between fluid and empty cells, renews the
// turbulence of cells the surface has just reached or left, and copies the
// velocities of cells empty at the start of the cycle into the boundary ring.
// Runs over the interior, i outer and j inner, in place.
// apply_boundary_conditions runs it in its surface modes and hands its mode on.
void apply_free_surface_rules(Model& m, BcMode mode);

}  // namespace tessola
