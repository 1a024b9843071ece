// Face positions along one axis from target cell sizes per zone.
//
// The wanted cell size is the field h(s) = min over zones k of
// (size_k + ln(max_ratio) * distance(s, zone k)): inside a zone it is at most
// the zone's size, and away from a fine zone it grows no faster than the
// bound allows. Cells are then placed at equal steps of the integral of 1/h
// (exact for the piecewise-linear h), so that neighbouring cells of a linear
// stretch differ by the factor exp(ln(max_ratio) * step) <= max_ratio. The
// cell count of a stretch is the integral rounded up: no cell exceeds its
// wanted size. Zone ends and fixed lines (the still-water level) split the
// axis into stretches meshed separately, each ending exactly on its line; the
// rounding of a short stretch can exceed the ratio bound at its ends, which
// the reported largest ratio shows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mesh/description.hpp"

namespace tessola::meshgen {

struct AxisGrid {
  std::vector<double> faces;  // lo = faces[0] < ... < faces[n] = hi: n cells
  double min_size = 0, max_size = 0;
  double max_ratio = 1;  // largest size ratio of neighbouring cells (>= 1)
  double ratio_at = 0;   // the face between the two cells that have it
  std::size_t cells() const { return faces.empty() ? 0 : faces.size() - 1; }
};

// Faces of the axis [lo, hi] with the given zones (sorted, covering it) and
// fixed lines strictly inside it. Refuses, as an IoError naming `file` and
// `axis`, an axis that would need more than `max_cells` cells.
AxisGrid make_axis(double lo, double hi, const std::vector<Zone>& zones, double max_ratio,
                   const std::vector<double>& fixed_lines, std::size_t max_cells,
                   const std::string& file, const std::string& axis);

}  // namespace tessola::meshgen
