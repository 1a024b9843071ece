// Index sets of the output zones: the cells and faces whose values the zone
// records of the new-cycle step write. Each runs only when its switch is on,
// after the open fractions and porosities have been cleaned up.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Index of a zone bound: the last face in first..last (scan order) with
// pos(k) <= bound, 0 when there is none.
int zone_index(const RLine& pos, int first, int last, double bound);

// Fully open cells of the pressure rectangle next to a cell with AC < 1, one
// list per side (zp_right: the right neighbour is not fully open, ...).
void zone_pressure_sets(Model& m);

// Run-up cells: open cells at the edge of a solid, and, independently, clear
// cells at the edge of porous material; a cell that is both is listed twice.
void zone_runup_set(Model& m);

// Cells of the discharge rectangle and the faces of its columns (rows j0..j1
// and j1+1), column by column.
void zone_q_sets(Model& m);

// Cell range of the envelope rectangle, lower indices at least 1.
void envelope_range(Model& m);

}  // namespace tessola
