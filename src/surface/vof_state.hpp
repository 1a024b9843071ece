// State of the geometric VOF advection and its interface reconstruction.
#pragma once

#include "driver/field.hpp"

namespace tessola {

struct VofState {
  double vof_tol = 0.0;    // interface cells: vof_tol <= F <= 1 - vof_tol
  double vof_tiny = 0.0;
  double norm_eps = 0.0;
  double rec_tol = 0.0;    // reconstruction tolerance
  int rec_maxit = 0;
  double dt_fraction = 0.0;  // the advection's time-step fraction
  int nsweep = 0;          // 2 for "young", 0 for methods that do not move F
  int sweep = 0;           // the sweep counter
  bool option_a = false, option_b = false;
  double adv_error = 0.0;  // run-long accumulator of clipped over/undershoots
  CellField<double> youngs_vol;
};

}  // namespace tessola
