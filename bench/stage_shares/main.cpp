// Share of the wall time per stage of a whole run of any prepared case: run
// it in the case's folder (Mesh.mes, the case file, the wave series), e.g.
// to set the free-surface methods side by side on the same flume.
//   bench_stage_shares CASE_FILE
#include <chrono>
#include <cstdio>
#include <sstream>

#include "driver/run.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_stage_shares CASE_FILE\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  tessola::Model m;
  std::ostringstream console;
  m.console = &console;
  tessola::start_up(m, argv[1]);
  double seconds[static_cast<int>(tessola::Stage::kCount)] = {};
  auto last = Clock::now();
  const auto start = last;
  tessola::run_loop(m, [&](tessola::Stage s) {
    const auto now = Clock::now();
    seconds[static_cast<int>(s)] += std::chrono::duration<double>(now - last).count();
    last = now;
  });
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const int cells = m.g.im2 * m.g.jm2;
  std::printf("%s: %d cells, %d cycles, %d repeated, t = %.4f s, wall %.2f s\n",
              m.p.FREESURFACE_METHOD.c_str(), cells, m.s.ncyc, m.s.nrepeat, m.s.t, total);
  std::printf("  cell-cycles per second: %.3e\n", cells * double(m.s.ncyc) / total);
  std::printf("  share:");
  for (int s = 0; s < static_cast<int>(tessola::Stage::kCount); ++s)
    std::printf("%s %s %.1f %%", s ? "," : "", tessola::stage_name(tessola::Stage(s)),
                100 * seconds[s] / total);
  std::printf("\n");
  tessola::terminate_run(m);
  return 0;
}
