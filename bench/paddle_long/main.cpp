// A long run of the absorbing piston paddle: 200 periods of regular waves
// (T = 1.5 s) in a small flume, timed per cycle over the first and the last
// tenth of the simulated time (processor time of the process, so that other
// work on a shared machine does not count). The paddle keeps one history entry per cycle;
// its absorption integral and drift fit must not get slower as they grow.
// With a second argument "paddle" only the paddle law runs, once per 5 ms of
// simulated time over the same span, on the start-up flow: its cost per call
// in the first and last tenth shows whether the histories slow it down.
// Usage: bench_paddle_long [PERIODS [paddle]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.hpp"
#include "mesh/meshgen.hpp"
#include "time/new_cycle.hpp"
#include "waves/paddle_motion.hpp"
#include "waves/wave_generation.hpp"
#include "waves/waves.hpp"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tessola;
  const int periods = argc > 1 ? std::atoi(argv[1]) : 200;
  const double T = 1.5, twfin = periods * T;
  const fs::path dir = fs::temp_directory_path() / "tessola-bench-paddle";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  std::ofstream("mesh.nml") << "small flume\n&DOMAIN\n XMIN = 0.0, XMAX = 6.0\n"
                               " YMIN = 0.0, YMAX = 0.5\n/\n&WATER\n LEVEL = 0.4\n/\n"
                               "&GRID\n SWL_LINE = T\n/\n&XZONE\n X0 = 0.0, X1 = 6.0, DX = 0.1\n/\n"
                               "&YZONE\n Y0 = 0.0, Y1 = 0.5, DY = 0.02\n/\n"
                               "&OUTPUT\n MESH_FILE = 'Mesh.mes'\n/\n";
  std::ostringstream w;
  w << "&WAVES\n THEORY = 'stokes5', HEIGHT = 0.04, PERIOD = " << T
    << "\n DURATION = " << twfin + 1.0
    << ", TIME_STEP = 0.01, RAMP = 3.0\n/\n&GENERATOR\n KIND = 'piston', PADDLE_BEGIN = 0.5,"
       " PLOTS = F\n/\n";
  std::ofstream("waves.nml") << w.str();
  std::ostringstream c;
  c << "long run\n&NUMERIC_PARAMETER\n DELT = 1.0e-3, TWFIN = " << twfin
    << "\n KL = 1, KR = 1, KB = 1, KT = 1\n CON = 0.3, FCVLIM = 0.45, DTMAX = 5.0e-3\n/\n"
       "&FLUID_PARAMETER\n XNU = 1.0e-6, RHOF = 1000.0\n/\n"
       "&WAVE_PARAMETER\n WAVE_TYPE = 'dynamic-paddle', AA1 = 1.0, H0 = 0.4,"
       " PADDLE_BEGIN = 0.5, PADDLE_MAX = 1.0\n/\n"
       "&SPONGELAYER\n SPONGE_LAYER = 'right-boundary', ISP2 = 35\n/\n"
       "&FREESURFACE_TRACKING\n FREESURFACE_METHOD = 'young'\n/\n";
  std::ofstream("case.nml") << c.str();
  std::ostringstream out, err;
  if (meshgen::run_meshgen({"mesh.nml"}, out, err) != 0 ||
      waves::run_waves({"waves.nml"}, out, err) != 0) {
    std::fprintf(stderr, "set-up failed: %s\n", err.str().c_str());
    return 1;
  }
  auto model = std::make_unique<Model>();
  Model& m = *model;
  std::ofstream sink("console.txt");
  m.console = &sink;
  start_up(m, "case.nml");
  using clock = std::chrono::steady_clock;
  auto cpu = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
  };
  double sec[2] = {0, 0};
  int cyc[2] = {0, 0};
  if (argc > 2 && std::string(argv[2]) == "paddle") {
    const int calls = static_cast<int>(twfin / 0.005);
    for (int n = 1; n <= calls; ++n) {
      m.run.t = 0.005 * n;
      const int part = n <= calls / 10 ? 0 : n > calls - calls / 10 ? 1 : -1;
      const double t0 = cpu();
      move_paddle(m);
      if (part >= 0) sec[part] += cpu() - t0, ++cyc[part];
    }
    std::printf("paddle law only: %d calls, %d history entries\n", calls, m.pad.nhist);
    std::printf("first tenth: %.3f us per call\n", 1e6 * sec[0] / cyc[0]);
    std::printf("last tenth:  %.3f us per call\n", 1e6 * sec[1] / cyc[1]);
    return 0;
  }
  const auto start = clock::now();
  for (;;) {
    const double t = m.run.t;
    const int part = t < 0.1 * twfin ? 0 : t >= 0.9 * twfin ? 1 : -1;
    const double t0 = cpu();
    new_cycle(m);
    if (m.run.stop_run) break;
    if (!run_cycle(m)) break;
    if (part >= 0) {
      sec[part] += cpu() - t0;
      ++cyc[part];
    }
  }
  const double total = std::chrono::duration<double>(clock::now() - start).count();
  std::printf(
      "%d periods, %d cells, %d cycles (%d repeated), %d paddle history entries, %.1f s wall\n",
      periods, m.g.im2 * m.g.jm2, m.run.ncyc, m.run.nrepeat, m.pad.nhist, total);
  std::printf("first tenth: %d cycles, %.1f us per cycle\n", cyc[0], 1e6 * sec[0] / cyc[0]);
  std::printf("last tenth:  %d cycles, %.1f us per cycle\n", cyc[1], 1e6 * sec[1] / cyc[1]);
  terminate_run(m);
  return 0;
}
