// A whole run in-process from a flume description and a case file given as
// text: tessola-mesh builds Mesh.mes in the working directory, the program
// starts up and runs its cycles, and a watcher sees the model after the
// start-up and after every cycle.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "model/model.hpp"

namespace tessola::test {

struct FlumeRun {
  int cycles = 0, repeats = 0;
  double t_end = 0.0;
};

// Writes mesh.nml and case.nml into the working directory and runs the case
// to its final time. `watch` is called once after the start-up (t = 0) and
// after each completed cycle.
FlumeRun run_flume(const std::string& mesh_nml, const std::string& case_nml, std::ostream& console,
                   const std::function<void(const Model&)>& watch);

// Fluid volume of the interior counted with each cell's pore weight (open
// fraction, porosity in porous cells), and the same without the weight.
double weighted_volume(const Model& m);
double plain_volume(const Model& m);

}  // namespace tessola::test
