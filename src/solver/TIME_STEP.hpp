#pragma once

#include "model/model.hpp"

namespace tessola {

// Chooses the step of the coming cycle; undoes the last cycle first when the
// free-surface step asked for a repetition.
void TIME_STEP(Model& m);

}  // namespace tessola
