// Work arrays of the explicit momentum step, sized once from the mesh. Their contents are
// rewritten by every call; nothing in them survives from one cycle to the next.
#pragma once

#include <vector>

#include "model/field.hpp"

namespace tessola {

struct MomentumWork {
  CellField<double> uw, vw;      // working copies of U, V that the sweeps update in place
  CellField<double> ucen, vcen;  // velocities at the cell centre
  CellField<double> ucor, vcor;  // velocities at the lower-left corner of the cell
  CellField<double> rhox, rhoy;  // fluid density on the right and the top face
  // Interior cells whose neighbourhood holds the free surface, in the order found; the
  // capacity covers every cell, so filling it never allocates.
  std::vector<int> iface_list;

  void allocate(int imax, int jmax) {
    for (CellField<double>* a : {&uw, &vw, &ucen, &vcen, &ucor, &vcor, &rhox, &rhoy})
      a->allocate(imax, jmax);
    iface_list.clear();
    iface_list.reserve(static_cast<std::size_t>(imax) * static_cast<std::size_t>(jmax));
  }
  bool fits(int imax, int jmax) const {
    return uw.size() == imax * jmax && uw.imax() == imax &&
           iface_list.capacity() >= static_cast<std::size_t>(imax) * static_cast<std::size_t>(jmax);
  }
};

}  // namespace tessola
