#pragma once

#include "model/model.hpp"

namespace tessola {

// Subtracts the gradient of the new pressure from the face velocities (Darcy flow in the soil
// rows when a soil layer is on). The caller sets the boundary cells again afterwards.
void velocity_correction(Model& m);

}  // namespace tessola
