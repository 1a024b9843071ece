#include "support/flume_run.hpp"

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "driver/run.hpp"
#include "mesh/meshgen.hpp"
#include "time/new_cycle.hpp"

namespace tessola::test {

FlumeRun run_flume(const std::string& mesh_nml, const std::string& case_nml, std::ostream& console,
                   const std::function<void(const Model&)>& watch) {
  std::ofstream("mesh.nml") << mesh_nml;
  std::ofstream("case.nml") << case_nml;
  std::ostringstream mesh_out, mesh_err;
  if (meshgen::run_meshgen({"mesh.nml"}, mesh_out, mesh_err) != 0)
    throw std::runtime_error("mesh generation failed: " + mesh_err.str());

  auto model = std::make_unique<Model>();
  Model& m = *model;
  m.console = &console;
  start_up(m, "case.nml");
  watch(m);
  for (;;) {
    new_cycle(m);
    if (m.run.stop_run) break;
    if (!run_cycle(m)) break;
    // A cycle that broke the convection limit is undone by the next new-cycle
    // step: its state is never a result of the run.
    if (!(m.run.repeat_cycle && m.p.AUTOT != 0.0)) watch(m);
  }
  FlumeRun r;
  r.cycles = m.run.ncyc;
  r.repeats = m.run.nrepeat;
  r.t_end = m.run.t;
  terminate_run(m);
  return r;
}

namespace {

double volume(const Model& m, bool weighted) {
  const Geometry& g = m.g;
  double v = 0.0;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      double w = 1.0;
      if (weighted) w = g.matid[ij] != 1 && g.porous_model != 0 ? g.Porosity[ij] : g.AC[ij];
      v += m.f.F[ij] * w * (g.x[i] - g.x[i - 1]) * (g.y[j] - g.y[j - 1]);
    }
  return v;
}

}  // namespace

double weighted_volume(const Model& m) {
  return volume(m, true);
}
double plain_volume(const Model& m) {
  return volume(m, false);
}

}  // namespace tessola::test
