#pragma once

#include "model/model.hpp"

namespace tessola {

// Snapshots and information records; each writes what is due now.

// Start-up: one empty line in the run log, no snapshot.
void write_log_start(Model& m);

// The cycle line of the run log.
void write_cycle_line(Model& m);

// Information records: an empty log line; within the output times the turbulence line, the
// surface elevations ("eta") and, before the first pressure solution, the open-fraction,
// porosity and turbulence matrices.
void write_information_records(Model& m);

// The vorticity and the field snapshots due now.
void write_snapshots(Model& m);

}  // namespace tessola
