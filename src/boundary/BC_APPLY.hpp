// Boundary conditions of the fictitious cell ring (column 1, column imax,
// row 1, row jmax), the generating side, the moving-paddle faces and, after an
// advection step, the free-surface rules.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Applies every boundary rule in place. What it does depends on the side types
// KL, KR, KB, KT and on the mode flags m.s.bc_surface, bc_after_vof, bc_donor
// that the calling stage sets for the duration of the call.
void BC_APPLY(Model& m);

// Fluid fraction of a boundary cell of row j filled up to the absolute height
// `level`: 1 when the row lies wholly below it, 0 when wholly above, else the
// filled share of the row height.
double level_fraction(const Geometry& g, int j, double level);

}  // namespace tessola
