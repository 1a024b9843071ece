#pragma once

#include "model/model.hpp"

namespace tessola {

// Chooses the step of the coming cycle; undoes the last cycle first when the
// free-surface step asked for a repetition.
void choose_time_step(Model& m);

}  // namespace tessola
