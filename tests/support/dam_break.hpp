// The dam-break example run in-process at a chosen cell size, with the
// figures the validation and the benchmark read from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "model/model.hpp"

namespace tessola::test {

struct DamBreakResult {
  int cycles = 0, repeats = 0;
  double t_end = 0, volume0 = 0, volume_end = 0, adv_error = 0;
  double vchgt = 0;                     // volume the donor-acceptor clean-up snapped (times 2 pi)
  int cells = 0;                        // interior cells
  std::vector<double> sample_t, front;  // front position at each sample time
  double seconds[static_cast<int>(Stage::kCount)] = {};  // wall seconds per stage
  double total_seconds = 0.0;
};

// Writes the example's mesh description with its cell sizes multiplied by
// `coarsen` and its case file with TWFIN and every TEND_* set to twfin (and,
// when given, another FREESURFACE_METHOD) into the working directory, builds
// the mesh and runs the case, sampling the water front on the bottom every
// `sample_dt`.
// `watch`, when given, sees the model at the end of every cycle.
DamBreakResult run_dam_break(const std::string& example_dir, double coarsen, double twfin,
                             double sample_dt, std::ostream& console,
                             const std::string& method = "",
                             const std::function<void(const Model&)>& watch = {});

// Water of the interior cells, F times the pore volume, as the initial volume
// is counted.
double interior_volume(const Model& m);

}  // namespace tessola::test
