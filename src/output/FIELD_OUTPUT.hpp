#pragma once

#include "driver/model.hpp"

namespace tessola {

// Snapshots and information records. Mode 1 is the start-up call: one empty
// line in the run log, no snapshot.
void FIELD_OUTPUT(Model& m, int mode);

}  // namespace tessola
