#include "support/dam_break.hpp"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "driver/run.hpp"
#include "mesh/meshgen.hpp"

namespace tessola::test {

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Scales every "DX = v" / "DY = v" of the description.
std::string coarsened(const std::string& text, double factor) {
  std::regex size(R"((D[XY]\s*=\s*)([0-9.eE+-]+))");
  std::string out;
  auto it = std::sregex_iterator(text.begin(), text.end(), size);
  std::size_t last = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += text.substr(last, it->position() - last);
    std::ostringstream v;
    v.precision(17);
    v << std::stod((*it)[2].str()) * factor;
    out += (*it)[1].str() + v.str();
    last = it->position() + it->length();
  }
  return out + text.substr(last);
}

// The leading edge of the water on the bottom: the right face of the last
// bottom cell that is at least half full.
double front(const Model& m) {
  double x = 0.0;
  for (int i = 2; i <= m.g.im1; ++i)
    if (m.f.F(i, 2) >= 0.5) x = m.g.x[i];
  return x;
}

double since(std::chrono::steady_clock::time_point& t0) {
  auto t1 = std::chrono::steady_clock::now();
  double s = std::chrono::duration<double>(t1 - t0).count();
  t0 = t1;
  return s;
}

}  // namespace

double interior_volume(const Model& m) {
  const Geometry& g = m.g;
  double v = 0.0;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      v += m.f.F[ij] *
           (g.pore_weight(ij) * (g.ri[i] * (g.x[i] - g.x[i - 1]) * (g.y[j] - g.y[j - 1])));
    }
  return v;
}

DamBreakResult run_dam_break(const std::string& example_dir, double coarsen, double twfin,
                             double sample_dt, std::ostream& console, const std::string& method,
                             const std::function<void(const Model&)>& watch) {
  {
    std::ofstream("mesh.nml") << coarsened(read_file(example_dir + "/mesh.nml"), coarsen);
    std::string c = read_file(example_dir + "/case.nml");
    c = std::regex_replace(c, std::regex(R"((TWFIN|TEND_[A-Z_]+)\s*=\s*[0-9.eE+-]+)"),
                           "$1 = " + std::to_string(twfin));
    if (!method.empty())
      c = std::regex_replace(c, std::regex(R"(FREESURFACE_METHOD\s*=\s*'[a-z-]+')"),
                             "FREESURFACE_METHOD = '" + method + "'");
    std::ofstream("case.nml") << c;
  }
  std::ostringstream mesh_out, mesh_err;
  if (meshgen::run_meshgen({"mesh.nml"}, mesh_out, mesh_err) != 0)
    throw std::runtime_error("mesh generation failed: " + mesh_err.str());

  auto model = std::make_unique<Model>();
  Model& m = *model;
  m.console = &console;
  start_up(m, "case.nml");
  DamBreakResult r;
  r.cells = m.g.im2 * m.g.jm2;
  r.volume0 = interior_volume(m);
  double next_sample = 0.0;
  auto sample = [&] {
    if (m.run.t >= next_sample - 1e-12) {
      r.sample_t.push_back(m.run.t);
      r.front.push_back(front(m));
      next_sample += sample_dt;
    }
  };
  sample();
  auto clock = std::chrono::steady_clock::now();
  const auto start = clock;
  // The run's own loop, with the time of each stage taken as it ends; the
  // front is sampled at the end of a cycle, before the next new-cycle step.
  run_loop(m, [&](Stage s) {
    r.seconds[static_cast<int>(s)] += since(clock);
    if (s == Stage::kFreeSurface) {
      sample();
      if (watch) watch(m);
    }
  });
  r.total_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.sample_t.push_back(m.run.t);
  r.front.push_back(front(m));
  r.cycles = m.run.ncyc;
  r.repeats = m.run.nrepeat;
  r.t_end = m.run.t;
  r.volume_end = interior_volume(m);
  r.adv_error = m.vof.adv_error;
  r.vchgt = m.run.vchgt;
  terminate_run(m);
  return r;
}

}  // namespace tessola::test
