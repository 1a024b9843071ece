// The program's top level: banner, start-up, the cycle loop, termination.
#pragma once

#include <string>

#include "model/model.hpp"

namespace tessola {

void print_banner(Model& m);
// Start-up sequence up to the first cycle.
void start_up(Model& m, const std::string& case_file);
// One cycle's stages after the new-cycle step, in order; false when the
// loop must end at once (a run stopped by the pressure stage).
bool run_cycle(Model& m);
// The loop: new-cycle step, stop test, the cycle's stages.
void run_loop(Model& m);
void terminate_run(Model& m);

// The whole run; returns normally at "terminated normally". Input errors
// throw (StopExecution, IoError) and never reach the termination.
void run_program(Model& m, const std::string& case_file);

}  // namespace tessola
