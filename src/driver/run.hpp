// The program's top level: banner, start-up, the cycle loop, termination.
#pragma once

#include <functional>
#include <string>

#include "model/model.hpp"

namespace tessola {

// The stages of a cycle, in their order, as the stage hook names them.
enum class Stage {
  kNewCycle,            // new_cycle: records, start-of-cycle copies, time step, clock
  kMomentum,            // momentum_step and its closing boundary conditions
  kPressure,            // pressure_step (and the records of a solve over its limit)
  kVelocityCorrection,  // velocity_correction and its closing boundary conditions
  kRestartDump,         // the dump of a run stopped by the pressure stage
  kStress,              // compute_stresses: viscous and turbulent stresses of the new velocities
  kTurbulence,          // the turbulence step (k-epsilon transport)
  kFreeSurface,         // the free-surface step (geometric or donor-acceptor VOF)
  kCount
};
const char* stage_name(Stage s);

// Called at the end of every stage with the stage just done; the benchmark
// times the stages with it. An empty hook costs nothing.
using StageHook = std::function<void(Stage)>;

void print_banner(Model& m);
// The methods the case chose, fixed for the run (the free-surface step).
void choose_methods(Model& m);
// Start-up sequence up to the first cycle.
void start_up(Model& m, const std::string& case_file);
// One cycle's stages after the new-cycle step, in order; false when the
// loop must end at once (a run stopped by the pressure stage).
bool run_cycle(Model& m, const StageHook& hook = {});
// The loop: new-cycle step, stop test, the cycle's stages.
void run_loop(Model& m, const StageHook& hook = {});
void terminate_run(Model& m);

// The whole run; returns normally at "terminated normally" (also after a
// premature termination, which m.run.stopped_early tells). Input errors throw
// (StopExecution, IoError) and never reach the termination.
void run_program(Model& m, const std::string& case_file);

}  // namespace tessola
