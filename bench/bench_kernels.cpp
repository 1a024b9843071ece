// Cell updates per second of the porous momentum kernels on a 1000 x 200 flume: still water
// in the lower half, a porous mound of rubble in the middle, rigid bottom and ends.
#include <benchmark/benchmark.h>

#include "momentum/explicit_terms.hpp"
#include "momentum/face_materials.hpp"
#include "pressure/face_velocity_correction.hpp"
#include "stencil/views.hpp"
#include "support/tiny_model.hpp"

namespace {

using namespace tessola;

void make_flume(Model& m, int imax, int jmax) {
  test::make_tiny_model(m, imax, jmax, 0.05, 0.02);
  test::fill_rows(m, jmax / 2);
  Geometry& g = m.g;
  g.porous_model = 2;
  g.nmat = 1;
  for (RLine* l : {&g.por_n, &g.por_alpha, &g.por_beta, &g.por_gamma, &g.por_d50, &g.por_a,
                   &g.por_b, &g.por_c})
    l->allocate(2);
  g.por_n[1] = g.por_d50[1] = g.por_a[1] = g.por_b[1] = g.por_c[1] = 1.0;
  g.por_n[2] = 0.4, g.por_d50[2] = 0.01;
  g.por_a[2] = 56.25, g.por_b[2] = 1031.25, g.por_c[2] = 3.775;
  for (int j = 2; j <= jmax / 3; ++j)
    for (int i = imax / 2 - (jmax / 3 - j) - 20; i <= imax / 2 + (jmax / 3 - j) + 20; ++i)
      g.matid(i, j) = 2;
  m.p.KL = m.p.KR = m.p.KB = 2;
  m.p.KT = 3;
  m.p.ISP = 20;
  m.p.ISP2 = imax - 21;
  m.run.delt = 0.001;
  m.p.GY = 0.0;  // keeps the state from drifting towards the velocity limits while timing
  start_run_values(m);
  for (int ij = 1; ij <= g.ncells; ++ij) m.f.U[ij] = 0.1, m.f.V[ij] = 0.01;
  assign_face_materials(m);
}

void BM_C1stStep(benchmark::State& state) {
  Model m;
  make_flume(m, 1000, 200);
  KernelState ks;
  for (auto _ : state) {
    explicit_momentum_terms(m, ks);
    benchmark::DoNotOptimize(m.f.U[m.g.ij(500, 50)]);
  }
  const double cells = double(m.g.imax - 2) * double(m.g.jmax - 2);
  state.counters["cells/s"] =
      benchmark::Counter(cells * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_C1stStep)->Unit(benchmark::kMillisecond);

void BM_C2ndStep(benchmark::State& state) {
  Model m;
  make_flume(m, 1000, 200);
  for (int j = 1; j <= m.g.jmax; ++j)
    for (int i = 1; i <= m.g.imax; ++i) m.f.p(i, j) = 9.81 * (m.g.jmax / 2 - j) * 0.02;
  for (auto _ : state) {
    correct_face_velocities(m);
    benchmark::DoNotOptimize(m.f.U[m.g.ij(500, 50)]);
  }
  const double cells = double(m.g.imax) * double(m.g.jmax);
  state.counters["cells/s"] =
      benchmark::Counter(cells * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_C2ndStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
