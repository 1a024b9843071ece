// State of the geometric VOF advection and its interface reconstruction.
#pragma once

#include <array>

#include "model/field.hpp"

namespace tessola {

// Work record of one cell: where a line meets the four sides (1 bottom,
// 2 top, 3 left, 4 right) and the polygon walked along them. Entries are
// 1-based; element 0 is unused.
struct CellCut {
  std::array<double, 5> xint{}, yint{};  // where the line meets each side (m)
  std::array<int, 5> found{};            // 1 when the line meets that side
  std::array<double, 11> px{}, py{};     // the fluid polygon, up to 10 vertices (m)
};

struct VofState {
  double vof_tol = 0.0;                     // interface cells: vof_tol <= F <= 1 - vof_tol
  double vof_tiny = 0.0;                    // keeps the slope divisions of the cuts finite (m)
  double norm_eps = 0.0;                    // a gradient no longer than it is not normalised (1/m)
  double rec_tol = 0.0;                     // reconstruction tolerance on the cut-off fraction
  int rec_maxit = 0;                        // iterations of the reconstruction per cell
  double dt_fraction = 0.0;                 // the advection's time-step fraction
  int nsweep = 0;                           // 2 for "young", 0 for methods that do not move F
  int sweep = 0;                            // the sweep counter
  bool option_a = false, option_b = false;  // variants of the advection, both off
  double adv_error = 0.0;                   // run-long accumulator of clipped over/undershoots
  // Run-long net water the clean-up after the last sweep took out of the
  // interior (remnants with no neighbour to take their water deleted,
  // near-empty cells emptied, near-full and
  // overfilled cells set to full, undershoots set to zero; negative when it
  // added water), in m³ per metre or radian. The initial volume less this
  // is what the totals should show in a closed tank.
  double cleanup_removed = 0.0;
  double cleanup_removed_n = 0.0;  // its value at the start of the cycle, for a repeated cycle
  CellField<double> youngs_vol;  // volume of the whole cell, open or not (m³ per metre or radian)

  // Advection work fields, rebuilt every cycle.
  CellField<double> fadv;        // F receiving the flux divergences of both sweeps
  CellField<double> xdep, ydep;  // departure lines of the right and top faces
  CellField<double> vflux;       // volume through the right (x) or top (y) face, signed
  CellField<double> vstrip;      // the same face's whole strip (what a full donor passes), signed
  // Interface of each cell: unit normal into the fluid and the two segment ends
  // with the side (1 bottom, 2 top, 3 left, 4 right) each lies on.
  CellField<double> xnorm, ynorm;        // unit normal (dimensionless)
  CellField<double> xs1, ys1, xs2, ys2;  // segment ends (m)
  CellField<int> iside1, iside2;         // the sides they lie on
  // One work record shared by the reconstruction and the flux cuts: entries a
  // cut does not set keep the values of the previous one.
  CellCut cut;
};

}  // namespace tessola
