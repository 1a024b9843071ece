#pragma once

#include "model/model.hpp"

namespace tessola {

// Snapshots and information records, by mode:
//   1  start-up: one empty line in the run log, no snapshot;
//   2  the cycle line of the run log;
//   3  information records: an empty log line; within the output times the
//      turbulence line, the surface elevations ("eta") and, before the first
//      pressure solution, the open-fraction, porosity and turbulence matrices;
//   4  the vorticity and the field snapshots due now.
// Any other mode is a fault of the caller (std::invalid_argument).
void field_output(Model& m, int mode);

}  // namespace tessola
