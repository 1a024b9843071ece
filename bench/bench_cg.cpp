// The pressure solver on a 1000 x 200 tank half full of water, closed all round:
//   BM_CgSolve_ColdStart  one solve of the system after a gravity step, from a zero guess
//                         (the first cycle of a run): iterations and time per iteration;
//   BM_StillWaterCycle    whole cycles (new-cycle step, momentum, pressure with its velocity
//                         correction) once the water has settled: iterations per cycle with
//                         the extrapolated guess, and the share of the solver in the cycle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "boundary/boundary_conditions.hpp"
#include "momentum/momentum_step.hpp"
#include "pressure/assembly.hpp"
#include "pressure/iccg.hpp"
#include "pressure/pressure_step.hpp"
#include "pressure/velocity_correction.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "time/new_cycle.hpp"

namespace {

using namespace tessola;

constexpr int kCols = 1000, kRows = 200;

void make_tank(Model& m, std::ostream& console) {
  m.p.RHOF = 1000.0;
  m.p.AUTOT = 0.0;
  m.p.DELT = 0.005;
  m.p.DTMAX = 0.005;
  m.p.TWFIN = 1.0e9;
  m.p.ITMXICCG = 1000;  // never stop the run on the iteration count while timing
  test::make_tiny_model(m, kCols + 2, kRows + 2, 0.05, 0.01);
  m.console = &console;
  test::fill_rows(m, kRows / 2 + 1);
  set_surface_flags(m);
  apply_boundary_conditions(m, kBcPlain);
}

// Output that goes nowhere: the cycle report is still formatted, as in a run.
struct NullStream : std::ostream {
  NullStream() : std::ostream(nullptr) {}
};

void BM_CgSolve_ColdStart(benchmark::State& state) {
  NullStream null;
  Model m;
  make_tank(m, null);
  m.run.delt = m.p.DELT;
  for (int j = 2; j <= kRows / 2 + 1; ++j)
    for (int i = 2; i <= m.g.im1; ++i) m.f.V(i, j) = m.run.delt * m.p.GY;
  PressureSystem ps;
  ps.allocate(m.g.imax, m.g.jmax);
  assemble_pressure(m, ps);
  const int nx = m.g.im2, ny = m.g.jm2, n = nx * ny;
  std::vector<double> W(n), S(n), G(n), x(n);
  long long total = 0;
  int nit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < n; ++k) {
      W[k] = ps.pwest.cells()[k];
      S[k] = ps.psouth.cells()[k];
      G[k] = 0.0;
      x[k] = 0.0;
    }
    state.ResumeTiming();
    nit = 1000;
    CgMeasures mz;
    solve_iccg({ps.pdiag.cells(), ps.peast.cells(), ps.pnorth.cells(), nx, ny},
               {ps.cg_d.cells(), W.data(), G.data(), S.data()}, x.data(), ps.prhs.cells(),
               {ps.cg_r.cells(), ps.cg_z.cells(), ps.cg_p.cells()}, nit, m.p.ERRICCG, mz, null);
    benchmark::DoNotOptimize(x.data());
    total += nit;
  }
  state.counters["iterations"] = nit;
  state.counters["s/iteration"] =
      benchmark::Counter(double(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CgSolve_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StillWaterCycle(benchmark::State& state) {
  NullStream null;
  Model m;
  make_tank(m, null);
  PressureSystem ps;
  MomentumWork mw;
  KernelState ks;
  auto cycle = [&] {
    new_cycle(m);
    momentum_step(m, mw, ks);
    apply_boundary_conditions(m, kBcPlain);
    pressure_step(m, ps);
    velocity_correction(m);
    apply_boundary_conditions(m, kBcPlain);
  };
  for (int c = 0; c < 5; ++c) cycle();  // the history of the guess fills up
  long long iters = 0;
  double pressure_seconds = 0.0;
  for (auto _ : state) {
    new_cycle(m);
    momentum_step(m, mw, ks);
    apply_boundary_conditions(m, kBcPlain);
    const auto t0 = std::chrono::steady_clock::now();
    pressure_step(m, ps);
    velocity_correction(m);
    apply_boundary_conditions(m, kBcPlain);
    pressure_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    iters += m.run.iter;
  }
  const double cycles = double(state.iterations());
  state.counters["iterations/cycle"] = double(iters) / cycles;
  state.counters["pressure ms/cycle"] = 1e3 * pressure_seconds / cycles;
  state.counters["cell-cycles/s"] =
      benchmark::Counter(double(kCols) * kRows * cycles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StillWaterCycle)->Unit(benchmark::kMillisecond);

}  // namespace
