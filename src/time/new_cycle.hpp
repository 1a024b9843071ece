#pragma once

#include "model/model.hpp"

namespace tessola {

// The new-cycle step: records due now, end-of-run tests, start-of-cycle
// copies, the next step and the advance of t and ncyc.
void new_cycle(Model& m);

// Start-of-cycle copies of the fields, then U = V = 0.
void start_of_cycle_copies(Model& m);

}  // namespace tessola
