// State of the geometric VOF advection and its interface reconstruction.
#pragma once

#include <array>

#include "model/field.hpp"

namespace tessola {

// Work record of one cell: where a line meets the four sides (1 bottom,
// 2 top, 3 left, 4 right) and the polygon walked along them. Entries are
// 1-based; element 0 is unused.
struct CellCut {
  std::array<double, 5> xint{}, yint{};
  std::array<int, 5> found{};
  std::array<double, 11> px{}, py{};  // up to 10 vertices
};

struct VofState {
  double vof_tol = 0.0;  // interface cells: vof_tol <= F <= 1 - vof_tol
  double vof_tiny = 0.0;
  double norm_eps = 0.0;
  double rec_tol = 0.0;  // reconstruction tolerance
  int rec_maxit = 0;
  double dt_fraction = 0.0;  // the advection's time-step fraction
  int nsweep = 0;            // 2 for "young", 0 for methods that do not move F
  int sweep = 0;             // the sweep counter
  bool option_a = false, option_b = false;
  double adv_error = 0.0;  // run-long accumulator of clipped over/undershoots
  CellField<double> youngs_vol;

  // Advection work fields, rebuilt every cycle.
  CellField<double> fadv;        // F receiving the flux divergences of both sweeps
  CellField<double> xdep, ydep;  // departure lines of the right and top faces
  CellField<double> vflux;       // volume through the right (x) or top (y) face, signed
  // Interface of each cell: unit normal into the fluid and the two segment ends
  // with the side (1 bottom, 2 top, 3 left, 4 right) each lies on.
  CellField<double> xnorm, ynorm;
  CellField<double> xs1, ys1, xs2, ys2;
  CellField<int> iside1, iside2;
  // One work record shared by the reconstruction and the flux cuts: entries a
  // cut does not set keep the values of the previous one.
  CellCut cut;
};

}  // namespace tessola
