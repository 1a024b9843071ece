// Whole-cycle speed on the dam-break example: cell-cycles per second and the
// share of the time spent in each stage, at the example's resolution and at
// cells twice as large; with the volume and the water front of each run.
// METHOD replaces the case's free-surface method ('young', 'vof', 'vof-eta').
//   bench_dam_break EXAMPLE_DIR [TWFIN [METHOD]]   (run it in an empty directory)
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "support/dam_break.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_dam_break EXAMPLE_DIR [TWFIN [METHOD]]\n";
    return 2;
  }
  const double twfin = argc > 2 ? std::stod(argv[2]) : 0.3;
  const std::string method = argc > 3 ? argv[3] : "";
  for (double coarsen : {2.0, 1.0}) {
    std::ostringstream console;
    const auto r = tessola::test::run_dam_break(argv[1], coarsen, twfin, 0.05, console, method);
    const double total = r.total_seconds;
    std::printf("cells %d (size x%.0f): %d cycles, %d repeated, t = %.4f s, wall %.2f s\n", r.cells,
                coarsen, r.cycles, r.repeats, r.t_end, total);
    std::printf("  cell-cycles per second: %.3e\n", r.cells * double(r.cycles) / total);
    std::printf("  share:");
    for (int s = 0; s < static_cast<int>(tessola::Stage::kCount); ++s)
      std::printf("%s %s %.1f %%", s ? "," : "", tessola::stage_name(tessola::Stage(s)),
                  100 * r.seconds[s] / total);
    std::printf("\n");
    std::printf(
        "  volume: start %.10g, end %.10g, change %.4f %%, advection error %.3g, vchgt %.4g\n",
        r.volume0, r.volume_end, 100 * (r.volume_end - r.volume0) / r.volume0, r.adv_error,
        r.vchgt);
    std::printf("  front:");
    for (std::size_t k = 0; k < r.front.size(); ++k)
      std::printf(" t=%.3f x=%.4f;", r.sample_t[k], r.front[k]);
    std::printf("\n");
  }
  return 0;
}
