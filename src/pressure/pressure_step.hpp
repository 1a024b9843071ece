// The pressure step of the projection: boundary-cell pressures, assembly of the pressure
// equation, its solution by preconditioned conjugate gradients from a guess extrapolated in
// time, and the cycle report. The velocity correction is the next stage of the cycle.
#pragma once

#include "model/model.hpp"
#include "model/params.hpp"
#include "model/pressure_state.hpp"
#include "pressure/iccg.hpp"

namespace tessola {

// Pressure of the fictitious boundary cells: PBC on a side of fixed pressure (weight 1), the
// neighbouring interior value otherwise (weight 0). Rows first, then the columns, which also
// set the corners. imax = im1 + 1, jmax = jm1 + 1.
void pressure_ghosts(int im1, int jm1, double fixed_p_left, double fixed_p_right,
                     double fixed_p_top, double fixed_p_bottom, const SideTable& PBC,
                     CellField<double>& p);

// How the solve went: the iterations it used, and whether they exceeded ITMXICCG. A solve
// over the limit has printed its message, counted itself in nonconv_count and stopped the
// run (kill_run); the driver then writes the information records of the failed cycle.
struct PressureSolve {
  int nit = 0;
  bool over_limit = false;
};

// The whole stage, once per cycle after the explicit momentum step: leaves the new pressure
// in p, boundary cells included. Sizes `ps` for the mesh on the first call if that has not
// been done.
PressureSolve pressure_step(Model& m, PressureSystem& ps);

// The initial guess of the solve: the value one step ahead on the parabola through the last
// three solutions (steps delt, deltn, deltnn apart), for unknowns 1..n; then the history moves
// on by one cycle (psol2 <- psol1 <- psol <- guess, deltnn <- deltn <- delt).
void extrapolate_pressure_guess(RunState& s, PressureSystem& ps, int n);

// Closes the assembled system on itself when the left and right sides are both periodic.
// The boundary conditions make column im1 a copy of column 2, so the independent columns are
// 2..im2 and the face between im2 and im1 is the face between im2 and 2. That face's coupling
// (im2's east coupling, built from interior data) becomes the periodic coupling pwrap of each
// grid row, column 2 takes it in place of its own west coupling, and the rows of column im1
// become identities (1 | 0) whose value the pressure step later copies from column 2. Where
// one end of the periodic face is an empty or closed cell the other end treats it as the
// assembly treats such a neighbour. A single periodic side has no partner: its kept coupling
// is closed like a wall. Returns the coupling for the solver (empty when nothing wraps).
RowWrap fold_periodic_columns(const Model& m, PressureSystem& ps);

}  // namespace tessola
