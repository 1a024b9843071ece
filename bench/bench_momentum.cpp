// Cell updates per second of the explicit momentum step on a 1000 x 200 flume: water up to
// mid-depth under a wavy surface, a progressive-wave velocity field, both advection
// schemes. "Stage" is the whole momentum_step (advection, explicit_momentum_terms and both boundary
// passes); "Advection" the advection routine alone with its boundary pass.
#include <benchmark/benchmark.h>

#include <cmath>

#include "boundary/boundary_conditions.hpp"
#include "momentum/momentum_step.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

constexpr int kImax = 1000, kJmax = 200;

void build_flume(Model& m, bool conserve) {
  test::make_tiny_model(m, kImax, kJmax, 0.05, 0.02);
  m.p.CONSERVE = conserve;
  m.p.ALPHA = double(0.3f);
  m.derived.blend_near = 1.0 + m.p.ALPHA;
  m.derived.blend_far = 1.0 - m.p.ALPHA;
  m.run.delt = 0.002;
  const Geometry& g = m.g;
  const double k = 2.0 * 3.141592653589793 / 5.0;  // 5 m waves
  for (int i = 1; i <= g.imax; ++i) {
    const double x = g.xi[i];
    // Surface height in rows: 100 rows of water, a 6-row wave on top.
    const double level = 100.0 + 3.0 * std::sin(k * x);
    for (int j = 1; j <= g.jmax; ++j) {
      const double f = std::fmin(1.0, std::fmax(0.0, level - (j - 1)));
      m.f.F(i, j) = f;
      m.f.nf(i, j) = f >= 1.0 ? 0 : f > 0.0 ? 3 : 6;
      m.f.nfn(i, j) = m.f.nf(i, j);
      const double decay = std::exp(k * (g.yj[j] - 2.0));
      m.f.Un(i, j) = f > 0.0 ? 0.3 * std::cos(k * x) * decay : 0.0;
      m.f.Vn(i, j) = f > 0.0 ? 0.3 * std::sin(k * x) * decay : 0.0;
    }
  }
}

void BM_MomentumStage(benchmark::State& state) {
  Model m;
  build_flume(m, state.range(0) != 0);
  MomentumWork mw;
  mw.allocate(m.g.imax, m.g.jmax);
  KernelState ks;
  for (auto _ : state) {
    momentum_step(m, mw, ks);
    apply_boundary_conditions(m, kBcPlain);
    benchmark::DoNotOptimize(m.f.U.cells());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kImax} * kJmax);
  state.SetLabel(state.range(0) ? "flux form" : "non-conservative");
}
BENCHMARK(BM_MomentumStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MomentumAdvection(benchmark::State& state) {
  Model m;
  const bool conserve = state.range(0) != 0;
  build_flume(m, conserve);
  MomentumWork mw;
  mw.allocate(m.g.imax, m.g.jmax);
  for (auto _ : state) {
    m.f.U = m.f.Un;
    m.f.V = m.f.Vn;
    if (conserve)
      advect_momentum_conservative(m, mw);
    else
      advect_momentum_nonconservative(m);
    benchmark::DoNotOptimize(m.f.U.cells());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kImax} * kJmax);
  state.SetLabel(conserve ? "flux form" : "non-conservative");
}
BENCHMARK(BM_MomentumAdvection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessola
