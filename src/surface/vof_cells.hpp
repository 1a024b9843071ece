// What the advection and the clean-up after it share about a cell of the geometric
// free-surface method: whether a flat index lies in the mesh, and a cell's pore weight and
// pore volume in the sweeps.
#pragma once

#include "model/model.hpp"

namespace tessola::vof_cells {

inline bool in_mesh(const Model& m, int ij) {
  return ij >= 1 && ij <= m.g.imax * m.g.jmax;
}

// Pore weight of a cell in the sweeps. A closed cell has no pores; it keeps its
// whole volume so that its update stays finite (its faces are closed, so no
// water reaches it).
inline double sweep_weight(const Model& m, int ij) {
  const double w = m.g.pore_weight(ij);
  return w >= m.derived.emf ? w : 1.0;
}

// Volume of water a cell holds when full.
inline double pore_volume(const Model& m, int ij) {
  return sweep_weight(m, ij) * m.vof.youngs_vol[ij];
}

}  // namespace tessola::vof_cells
