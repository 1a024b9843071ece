// Free-surface cell flags nf (0 full, 1-4 surface cell with its fluid towards
// -x, +x, -y, +y, 5 isolated or at saturation pressure, 6 empty) and the
// secondary direction flag nfside.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Recomputes nf and nfside of every cell from F (the boundary ring is left at
// 0 for the boundary conditions to set), and empties open cells whose F is
// below 1e-10.
void set_surface_flags(Model& m);

// The second pass of the flags: an interior cell beside an empty interior cell is a surface
// cell (the empty side tested right, left, above, below), and a surface cell with no empty
// neighbour is full. Cells flagged isolated or empty keep their flags. The geometric advection
// runs it again once its clean-up has emptied the traces the flags had counted as water.
void mark_cells_beside_empty(Model& m);

}  // namespace tessola
