// Wave input series and paddle motion, prepared outside the model and read
// once during the case input.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Reads "info_ext.in", "eta_ext.in", "u_ext.in", "v_ext.in".
void read_wave_series(Model& m);
// Creates "DynamicPaddle" and reads "wave_paddle.in".
void read_paddle_series(Model& m);

}  // namespace tessola
