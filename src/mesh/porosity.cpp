#include "mesh/geometry.hpp"

namespace tessola {

void fill_porosity(Model& m) {
  Geometry& g = m.g;
  if (g.Porosity.size() != g.ncells || g.Porosity.imax() != g.imax)
    g.Porosity.allocate(g.imax, g.jmax);
  for (int ij = 1; ij <= g.ncells; ++ij) g.Porosity[ij] = g.por_n[g.matid[ij]];
}

void bridge_porous_gaps(Model& m) {
  Geometry& g = m.g;
  RField& P = g.Porosity;
  const int imax = g.imax;
  for (int i = 2; i <= g.im1; ++i) {
    for (int j = 2; j <= g.jm1; ++j) {
      const int c = g.ij(i, j);
      // No flow between porous material and a solid cell.
      if (P[c] < 1.0 && g.AC[c + 1] == 0.0) g.AR[c] = 0.0;
      if (P[c] < 1.0 && g.AC[c - 1] == 0.0) g.AR[c - 1] = 0.0;
      // A one-cell clear gap inside porous material is a mesh artefact: the
      // cell joins the material beside it.
      if (P[c] == 1.0 && P[c - 1] < 1.0 && P[c + 1] < 1.0) {
        P[c] = P[c + 1];
        g.matid[c] = g.matid[c + 1];
      }
      if (P[c] == 1.0 && P[c - imax] < 1.0 && P[c + imax] < 1.0) {
        P[c] = P[c + imax];
        g.matid[c] = g.matid[c + imax];
      }
    }
  }
}

}  // namespace tessola
