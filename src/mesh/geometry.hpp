// Cell geometry built from the mesh file, in the order the initialization runs
// it: coordinates and interpolation tables, clean-up of the open fractions,
// porosity field, porous gap bridging, cell volumes.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Column centres, widths and reciprocals (xi, delx, rdx and the same along y),
// the ring widths (the third column / row for a periodic right / top side),
// x(imax) and y(jmax), the radius factors r, ri (x, xi when cyl = 1, else 1),
// xcyl = 1/x (0 where x = 0) and the six-entry interpolation tables.
void derive_coordinates(Model& m);

// Empties partly filled interior cells (unless KEEP_PARTIAL_CELLS), resolves
// the partly open neighbours of porous cells to fully open or fully closed,
// then closes nearly closed cells (AC below 0.1 in single precision).
// Fluid the start-up took out of partly filled cells: how many cells, and
// the volume they held (F times the cell's volume, per unit width or per
// radian as the surface step counts the initial fluid).
struct EmptiedCells {
  int cells = 0;
  double volume = 0.0;
};
EmptiedCells clean_open_fractions(Model& m);

// Porosity(ij) = por_n(matid(ij)) for every cell; sizes Porosity when it does
// not fit the mesh.
void fill_porosity(Model& m);

// Closes faces between porous cells and solid cells and lets a clear cell
// squeezed between two porous cells take its neighbour's material.
void bridge_porous_gaps(Model& m);

// cellvol = ri(i)*delx(i)*dely(j) of the interior cells, copied into the ring;
// sizes cellvol when it does not fit the mesh.
void cell_metrics(Model& m);

}  // namespace tessola
