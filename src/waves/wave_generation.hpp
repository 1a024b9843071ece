// Wave generation at a lateral boundary: the target surface elevation from the
// input series, the static-paddle row velocities and the series velocities of
// a right-side generating boundary.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Sets kser, eta_t and eta_b from the surface series at the current time.
void eta_target(Model& m);

// Velocities of the boundary cell (1, j) of a static paddle.
void paddle_row(Model& m, int j);

// Series velocities u_ext, v_ext of row j interpolated to the current time
// with the interval eta_target chose; 0 once the series has ended.
double series_u(const Model& m, int j);
double series_v(const Model& m, int j);

}  // namespace tessola
