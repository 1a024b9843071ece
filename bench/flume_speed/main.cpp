// Whole-run speed of the two cases behind the pressure-solver figures, run in-process in the
// current directory (use an empty one):
//
//   bench_flume_speed dam-break N [SOLVER] [THREADS]
//       The collapse of a water column a wide and 2a high (a = 0.05715 m) against the left
//       wall of a closed tank 7a x 3.5a with free-slip walls, on a uniform N x N/2 mesh, to
//       t = 0.2 s. Prints the wall time, cycles, solver iterations, the share of each stage
//       and the water front on the bottom every 0.05 s.
//   bench_flume_speed tank N CYCLES [SOLVER] [THREADS]
//       A closed N x N tank, 1 m x 1 m, half full of still water, for CYCLES cycles from rest
//       at a fixed step: iterations of each cycle, time per cycle and the peak memory.
//
// SOLVER is the PRESSURE_SOLVER of the case ('iccg' when left out); THREADS, when given,
// goes into TESSOLA_THREADS. One line per figure, "name value", for bench/speed_table.sh.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "mesh/meshgen.hpp"
#include "model/model.hpp"

namespace {

using namespace tessola;

constexpr double kColumn = 0.05715;

void write_mesh(double xmax, double ymax, int nx, int ny, double wx, double wy) {
  std::ofstream o("mesh.nml");
  o.precision(17);
  o << "bench\n&DOMAIN\n XMIN = 0.0, XMAX = " << xmax << ", YMIN = 0.0, YMAX = " << ymax << "\n/\n";
  o << "&GRID\n DX = " << xmax / nx << ", DY = " << ymax / ny << "\n/\n";
  o << "&WATER_POLYGON\n X = 0.0, " << wx << ", " << wx << ", 0.0\n  Y = 0.0, 0.0, " << wy << ", "
    << wy << "\n/\n";
  o << "&OUTPUT\n MESH_FILE = 'Mesh.mes', SVG_FILE = 'mesh.svg', TITLE = 'bench'\n/\n";
}

void write_case(double delt, double twfin, bool fixed_step, const std::string& solver) {
  std::ofstream o("case.nml");
  o << "bench\n&NUMERIC_PARAMETER\n  DELT = " << delt << ", TWFIN = " << twfin << "\n";
  o << "  KL = 1, KR = 1, KB = 1, KT = 1\n  CON = 0.3, FCVLIM = 0.45, DTMAX = 1.0e-3\n";
  o << "  ITMXICCG = 1000\n";
  if (fixed_step) o << "  AUTOT = 0.0\n";
  if (!solver.empty()) o << "  PRESSURE_SOLVER = '" << solver << "'\n";
  o << "/\n&FLUID_PARAMETER\n XNU = 1.0e-6, RHOF = 1000.0\n/\n";
  o << "&FREESURFACE_TRACKING\n FREESURFACE_METHOD = 'young'\n/\n";
}

double front(const Model& m) {
  double x = 0.0;
  for (int i = 2; i <= m.g.im1; ++i)
    if (m.f.F(i, 2) >= 0.5) x = m.g.x[i];
  return x;
}

// Processor time of the process (user + system): on a shared machine it says what the run
// cost better than the wall time, which grows with the other users' load.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + 1e-6 * u.ru_utime.tv_usec + u.ru_stime.tv_sec +
         1e-6 * u.ru_stime.tv_usec;
}

double peak_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

std::unique_ptr<Model> start(std::ostream& console) {
  std::ostringstream mo, me;
  if (meshgen::run_meshgen({"mesh.nml"}, mo, me) != 0) {
    std::cerr << "mesh generation failed: " << me.str();
    std::exit(1);
  }
  auto m = std::make_unique<Model>();
  m->console = &console;
  start_up(*m, "case.nml");
  return m;
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point& t0) {
  const auto t1 = Clock::now();
  const double s = std::chrono::duration<double>(t1 - t0).count();
  t0 = t1;
  return s;
}

int dam_break(int n, const std::string& solver) {
  write_mesh(7 * kColumn, 3.5 * kColumn, n, n / 2, kColumn, 2 * kColumn);
  write_case(1.0e-4, 0.2, false, solver);
  std::ostringstream console;
  auto mp = start(console);
  Model& m = *mp;
  double seconds[static_cast<int>(Stage::kCount)] = {};
  long long iterations = 0;
  std::vector<double> fronts;
  double next_sample = 0.05;
  auto clock = Clock::now();
  const auto t0 = clock;
  const double cpu0 = cpu_seconds();
  run_loop(m, [&](Stage s) {
    seconds[static_cast<int>(s)] += since(clock);
    if (s == Stage::kPressure) iterations += m.run.iter;
    if (s == Stage::kFreeSurface && m.run.t >= next_sample - 1e-12) {
      fronts.push_back(front(m));
      next_sample += 0.05;
    }
  });
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  if (m.run.t >= next_sample - 1e-9) fronts.push_back(front(m));
  std::printf("case dam-break\ncells %d\nsolver %s\n", m.g.im2 * m.g.jm2,
              solver.empty() ? "iccg" : solver.c_str());
  std::printf("cpu_s %.3f\n", cpu_seconds() - cpu0);
  std::printf("wall_s %.3f\ncycles %d\nrepeats %d\niterations_per_cycle %.2f\n", wall, m.run.ncyc,
              m.run.nrepeat, double(iterations) / m.run.ncyc);
  for (int s = 0; s < static_cast<int>(Stage::kCount); ++s)
    std::printf("share_%s %.1f\n", stage_name(Stage(s)), 100 * seconds[s] / wall);
  for (std::size_t k = 0; k < fronts.size(); ++k)
    std::printf("front_%.2f %.6f\n", 0.05 * double(k + 1), fronts[k]);
  std::printf("peak_mib %.0f\n", peak_mib());
  terminate_run(m);
  return 0;
}

int tank(int n, int cycles, const std::string& solver) {
  write_mesh(1.0, 1.0, n, n, 1.0, 0.5);
  write_case(1.0e-3, 1.0e9, true, solver);
  std::ostringstream console;
  auto mp = start(console);
  Model& m = *mp;
  std::vector<int> its;
  double pressure = 0.0;
  auto clock = Clock::now();
  const auto t0 = clock;
  const double cpu0 = cpu_seconds();
  bool failed = false;
  run_loop(m, [&](Stage s) {
    const double dt = since(clock);
    if (s == Stage::kPressure) {
      pressure += dt;
      its.push_back(m.run.iter);
      if (m.run.iter >= 1000) failed = true;
      if (static_cast<int>(its.size()) >= cycles) m.run.stop_run = true;
    }
  });
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const int done = static_cast<int>(its.size());
  std::printf("case tank\ncells %d\nsolver %s\ncycles %d\n", m.g.im2 * m.g.jm2,
              solver.empty() ? "iccg" : solver.c_str(), done);
  long long sum = 0;
  int most = 0;
  for (int k : its) sum += k, most = std::max(most, k);
  std::printf("first_cycle_iterations %d\niterations_per_cycle %.2f\nmost_iterations %d\n",
              its.empty() ? 0 : its[0], done ? double(sum) / done : 0.0, most);
  std::printf("cpu_seconds_per_cycle %.4f\n", (cpu_seconds() - cpu0) / done);
  std::printf("seconds_per_cycle %.4f\npressure_seconds_per_cycle %.4f\n", wall / done,
              pressure / done);
  std::printf("converged %s\npeak_mib %.0f\n", failed ? "no" : "yes", peak_mib());
  terminate_run(m);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: bench_flume_speed dam-break N [SOLVER] [THREADS]\n"
      "       bench_flume_speed tank N CYCLES [SOLVER] [THREADS]\n";
  if (argc < 3) {
    std::cerr << usage;
    return 2;
  }
  const std::string which = argv[1];
  const int n = std::atoi(argv[2]);
  const int extra = which == "tank" ? 1 : 0;
  const std::string solver = argc > 3 + extra ? argv[3 + extra] : "";
  if (argc > 4 + extra) setenv("TESSOLA_THREADS", argv[4 + extra], 1);
  if (which == "dam-break" && n >= 4) return dam_break(n, solver);
  if (which == "tank" && n >= 4 && argc > 3) return tank(n, std::atoi(argv[3]), solver);
  std::cerr << usage;
  return 2;
}
