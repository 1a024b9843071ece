#include "support/wave_case.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "common/errors.hpp"
#include "driver/run.hpp"
#include "mesh/meshgen.hpp"
#include "waves/waves.hpp"

namespace tessola::test {

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string number(double v) {
  std::ostringstream o;
  o.precision(17);
  o << v;
  return o.str();
}

std::string scaled_cells(const std::string& text, double factor) {
  std::regex size(R"((D[XY]\s*=\s*)([0-9.eE+-]+))");
  std::string out;
  std::size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), size); it != std::sregex_iterator();
       ++it) {
    out += text.substr(last, it->position() - last);
    out += (*it)[1].str() + number(std::stod((*it)[2].str()) * factor);
    last = it->position() + it->length();
  }
  return out + text.substr(last);
}

}  // namespace

WaveCaseResult run_wave_texts(const std::string& mesh, const std::string& waves,
                              const std::string& case_text, double coarsen, double twfin,
                              const CycleWatch& watch) {
  std::ofstream("mesh.nml") << scaled_cells(mesh, coarsen);
  std::ofstream("waves.nml") << waves;
  std::string c = std::regex_replace(
      case_text, std::regex(R"((TWFIN|TEND_[A-Z_]+)\s*=\s*[0-9.eE+-]+)"), "$1 = " + number(twfin));
  std::ofstream("case.nml") << c;
  std::ostringstream out, err;
  if (meshgen::run_meshgen({"mesh.nml"}, out, err) != 0)
    throw std::runtime_error("mesh generation failed: " + err.str());
  if (waves::run_waves({"waves.nml"}, out, err) != 0)
    throw std::runtime_error("wave generation failed: " + err.str());

  WaveCaseResult r;
  auto model = std::make_unique<Model>();
  Model& m = *model;
  std::ostringstream console;
  m.console = &console;
  start_up(m, "case.nml");
  run_loop(m, [&](Stage s) {
    if (watch && s == Stage::kFreeSurface) watch(m);
  });
  terminate_run(m);
  r.finished = m.run.t >= twfin;
  r.t_end = m.run.t;
  r.cycles = m.run.ncyc;
  r.repeats = m.run.nrepeat;
  r.console = console.str();
  for (int n = 1; std::filesystem::exists("Sensor_freeSurface/heig" + std::to_string(n)); ++n) {
    std::istringstream in(read_text("Sensor_freeSurface/heig" + std::to_string(n)));
    r.gauge_t.emplace_back();
    r.gauge_h.emplace_back();
    double t, h;
    while (in >> t >> h) {
      r.gauge_t.back().push_back(t);
      r.gauge_h.back().push_back(h);
    }
  }
  return r;
}

WaveCaseResult run_wave_case(const std::string& dir, double coarsen, double twfin,
                             const CycleWatch& watch) {
  return run_wave_texts(read_text(dir + "/mesh.nml"), read_text(dir + "/waves.nml"),
                        read_text(dir + "/case.nml"), coarsen, twfin, watch);
}

double mean_wave_height(const std::vector<double>& t, const std::vector<double>& h, double a,
                        double b) {
  std::vector<double> z;
  std::vector<double> tt;
  for (std::size_t k = 0; k < t.size(); ++k)
    if (t[k] >= a && t[k] <= b) z.push_back(h[k]), tt.push_back(t[k]);
  if (z.size() < 3) return 0.0;
  double mean = 0.0;
  for (double v : z) mean += v;
  mean /= static_cast<double>(z.size());
  double sum = 0.0, hi = -1e30, lo = 1e30;
  int waves = 0;
  bool started = false;
  for (std::size_t k = 1; k < z.size(); ++k) {
    const bool up = z[k - 1] - mean < 0.0 && z[k] - mean >= 0.0;
    if (up) {
      if (started) sum += hi - lo, ++waves;
      started = true;
      hi = -1e30, lo = 1e30;
    }
    hi = std::max(hi, z[k]);
    lo = std::min(lo, z[k]);
  }
  return waves > 0 ? sum / waves : 0.0;
}

std::string flat_flume_mesh(const std::string& title, const std::string& length) {
  return title + "\n&DOMAIN\n  XMIN = 0.0, XMAX = " + length +
         "\n  YMIN = 0.0, YMAX = 0.5\n/\n&WATER\n  LEVEL = 0.4\n/\n&GRID\n  SWL_LINE = T\n/\n"
         "&XZONE\n  X0 = 0.0, X1 = " +
         length +
         ", DX = 0.08\n/\n&YZONE\n  Y0 = 0.0, Y1 = 0.3, DY = 0.04\n/\n"
         "&YZONE\n  Y0 = 0.3, Y1 = 0.5, DY = 0.01\n/\n&OUTPUT\n  MESH_FILE = 'Mesh.mes'\n/\n";
}

}  // namespace tessola::test
