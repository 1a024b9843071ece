// Share of the wall time per stage of a whole run of any prepared case: run
// it in the case's folder (Mesh.mes, the case file, the wave series), e.g.
// to set the free-surface methods side by side on the same flume.
//   bench_stage_shares CASE_FILE [--no-eddy-viscosity-limit]
// With --no-eddy-viscosity-limit the eddy viscosity is cleared after the
// turbulence stage of every cycle, so that the time-step control sees only
// the molecular viscosity: without a k-epsilon model (whose eddy viscosity
// does not act on the flow) this measures how much the diffusive limit of the
// Reynolds-stress step's eddy viscosity shortens the steps.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "driver/run.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_stage_shares CASE_FILE [--no-eddy-viscosity-limit]\n");
    return 2;
  }
  const bool clear_nut = argc > 2 && std::strcmp(argv[2], "--no-eddy-viscosity-limit") == 0;
  using Clock = std::chrono::steady_clock;
  tessola::Model m;
  std::ostringstream console;
  m.console = &console;
  tessola::start_up(m, argv[1]);
  double seconds[static_cast<int>(tessola::Stage::kCount)] = {};
  double smallest_step = 1e30;
  auto last = Clock::now();
  const auto start = last;
  tessola::run_loop(m, [&](tessola::Stage s) {
    const auto now = Clock::now();
    seconds[static_cast<int>(s)] += std::chrono::duration<double>(now - last).count();
    if (s == tessola::Stage::kMomentum && m.run.delt < smallest_step) smallest_step = m.run.delt;
    if (clear_nut && s == tessola::Stage::kTurbulence) m.f.NuT.fill(0.0);
    last = Clock::now();
  });
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const int cells = m.g.im2 * m.g.jm2;
  std::printf("%s, KEMODEL %s%s: %d cells, %d cycles, %d repeated, t = %.4f s, wall %.2f s\n",
              m.p.FREESURFACE_METHOD.c_str(), m.p.KEMODEL.c_str(),
              clear_nut ? " (eddy viscosity cleared)" : "", cells, m.run.ncyc, m.run.nrepeat,
              m.run.t, total);
  std::printf("  mean step %.4e s, smallest %.4e s\n", m.run.t / m.run.ncyc, smallest_step);
  std::printf("  cell-cycles per second: %.3e\n", cells * double(m.run.ncyc) / total);
  std::printf("  share:");
  for (int s = 0; s < static_cast<int>(tessola::Stage::kCount); ++s)
    std::printf("%s %s %.1f %%", s ? "," : "", tessola::stage_name(tessola::Stage(s)),
                100 * seconds[s] / total);
  std::printf("\n");
  tessola::terminate_run(m);
  return 0;
}
