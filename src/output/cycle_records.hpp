#pragma once

#include "model/model.hpp"

namespace tessola {

// The time-driven records of the cycle just completed, in this order:
// velocity, pressure and free-surface sensors, the moving-paddle record, the
// zone-pressure, run-up and discharge records, the cycle line, the fluid
// volume, the information records and snapshots, the envelope and the
// restart dump. Run by the new-cycle step first in every cycle that is not
// being repeated.
void write_cycle_records(Model& m);

// The steps of write_cycle_records, each testing its own switch and time window.
void sensor_records(Model& m);  // velocity, pressure, free-surface sensors
void paddle_record(Model& m);   // moving paddle: water column, position, force
void zone_pressure_records(Model& m);
void zone_runup_records(Model& m);
void zone_q_records(Model& m);
void envelope_update(Model& m);

// At the start of a run that does not resume from a restart dump: every
// sensor file of the run is created empty, and numbered files of the same
// sensor kind beyond the run's count (left by an earlier run) are removed, so
// that the records of the run are not appended to those of another.
void start_sensor_files(Model& m);

// Fluid volume of the interior (porous cells by their porosity); at t = 0 it
// becomes the reference volume0.
double fluid_volume(const Model& m);

}  // namespace tessola
