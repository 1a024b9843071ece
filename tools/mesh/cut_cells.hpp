// Exact cut-cell fractions of a flume description on its grid.
//
// Each grid column is cut into vertical slabs at every polygon vertex, every
// crossing of two polygon edges and every crossing of an edge with a grid
// line. Inside a slab no edge crosses another edge or a grid line, so the
// covered parts of the slab are trapezoids bounded by straight edges; their
// areas (and first moments) are exact from the edge heights at the slab
// ends and middle. Coverage follows the nonzero winding rule per polygon, and
// overlapping solids count once: a point is solid when any solid polygon
// covers it. Only one column's work arrays are held at a time.
//
// What the matrices hold:
//  - AC: open area / cell area; AR, AT: open length / face length, where a
//    face point is closed when it lies in a solid or on its outline (a face
//    along a wall carries no flow).
//  - F = 1 for an open cell whose open part lies wholly in the water (below
//    the still-water level or inside a water polygon), else 0; with
//    partial_cells, a cell partly in the water holds its wet share of the
//    open part instead.
//  - matid: the material of the last porous zone covering the centroid of
//    the cell's open part (nonzero winding, edges under the point counted
//    half-open in x); 1 (clear fluid) elsewhere and in closed cells.
//  - cellmask = 1 for open cells (AC > 0).
//  - The fictitious ring continues the interior: column 1 takes column 2's
//    cell values, row 1 row 2's, and so on, except for the faces that are the
//    domain's sides: AR of column 1 is the open fraction of the domain's left
//    side and AT of row 1 that of its bottom. The solver's side conditions
//    then see the wall or opening the description has at each side.
// Fractions within 1e-10 of 0 or 1 are written as exactly 0 or 1: a polygon
// edge lying on a grid line would otherwise leave round-off slivers, and the
// solver tests "fully open" (AC = 1) exactly.
#pragma once

#include <cstddef>
#include <vector>

#include "mesh/description.hpp"
#include "mesh/grid.hpp"
#include "mesh/mesh_write.hpp"

namespace tessola::meshgen {

inline constexpr double kSnap = 1e-10;
// Bound on the edge-by-slab steps of one mesh: orders of magnitude above any
// flume, reached only by outlines with thousands of edges over one column.
inline constexpr double kMaxWork = 1e9;

struct CutCellReport {
  std::size_t open_cells = 0;
  std::size_t wet_cells = 0;                // F = 1
  std::size_t partly_wet_cells = 0;         // open, partly in the water: empty unless partial_cells
  std::size_t small_cells = 0;              // open with AC < 0.1: the solver closes them
  std::vector<std::size_t> cells_per_zone;  // interior cells whose matid comes from each zone
};

// The mesh of the description on the grid gx x gy (interior faces), ring
// included, with the materials of the description. Throws IoError when the
// outlines are too intricate for the grid (kMaxWork).
MeshData build_mesh(const Description& d, const AxisGrid& gx, const AxisGrid& gy,
                    CutCellReport& report);

}  // namespace tessola::meshgen
