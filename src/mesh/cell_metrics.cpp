#include "mesh/geometry.hpp"

namespace tessola {

void cell_metrics(Model& m) {
  Geometry& g = m.g;
  RField& vol = g.cellvol;
  if (vol.size() != g.imax * g.jmax || vol.imax() != g.imax) vol.allocate(g.imax, g.jmax);
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) vol(i, j) = g.ri[i] * g.delx[i] * g.dely[j];
  // The ring takes the volumes of the cells it mirrors: rows first, then the
  // columns, which also fills the corners.
  for (int i = 1; i <= g.imax; ++i) {
    vol(i, g.jmax) = vol(i, g.jm1);
    vol(i, 1) = vol(i, 2);
  }
  for (int j = 1; j <= g.jmax; ++j) {
    vol(g.imax, j) = vol(g.im1, j);
    vol(1, j) = vol(2, j);
  }
}

}  // namespace tessola
