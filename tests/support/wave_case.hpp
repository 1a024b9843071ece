// A wave case run in-process: mesh description, waves description and case
// file taken from a folder (or given as text), cells scaled for a coarse run,
// the final time cut, then tessola-mesh, tessola-waves and the solver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/model.hpp"

namespace tessola::test {

struct WaveCaseResult {
  bool finished = false;  // the run reached its final time
  double t_end = 0.0;
  int cycles = 0, repeats = 0;
  std::string console;
  // Free-surface gauges: times and water-column heights, one series per gauge.
  std::vector<std::vector<double>> gauge_t, gauge_h;
};

// Reads mesh.nml, waves.nml and case.nml from `dir`, multiplies every DX/DY
// by `coarsen`, sets TWFIN and every TEND_* to `twfin`, and runs the case in
// the working directory.
// `watch`, when given, sees the model at the end of every cycle.
using CycleWatch = std::function<void(const Model&)>;
WaveCaseResult run_wave_case(const std::string& dir, double coarsen, double twfin,
                             const CycleWatch& watch = {});

// The same from the three texts.
WaveCaseResult run_wave_texts(const std::string& mesh, const std::string& waves,
                              const std::string& case_text, double coarsen, double twfin,
                              const CycleWatch& watch = {});

// Mesh description of a flat flume 0.4 m deep under 0.5 m, `length` (as written in the
// text, e.g. "4.0") long: cells 0.08 m long, 0.04 m high below 0.3 m and 0.01 m above, the
// still-water level on a grid line.
std::string flat_flume_mesh(const std::string& title, const std::string& length);

// Mean zero-up-crossing height of a gauge (heights minus their mean) between
// times a and b; 0 when no whole wave lies in the window.
double mean_wave_height(const std::vector<double>& t, const std::vector<double>& h, double a,
                        double b);

}  // namespace tessola::test
