#include "waves/input.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/errors.hpp"
#include "common/namelist.hpp"
#include "mesh/read_mesh.hpp"

namespace tessola::waves {
namespace {

[[noreturn]] void refuse(const std::string& file, const std::string& what) {
  throw IoError(file, what);
}

std::string num(double v) {
  std::ostringstream s;
  s.precision(10);
  s << v;
  return s.str();
}

bool one_of(const std::string& v, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (v == w) return true;
  return false;
}

}  // namespace

WaveInput parse_wave_input(const std::string& text, const std::string& file) {
  WaveInput in;
  in.file = file;
  std::istringstream s(text);
  nml::Group w;
  w.text("THEORY", in.theory);
  w.real("HEIGHT", in.height);
  w.real("PERIOD", in.period);
  w.real("DEPTH", in.depth);
  w.real("DURATION", in.duration);
  w.real("TIME_STEP", in.time_step);
  w.real("RAMP", in.ramp);
  w.text("CURRENT", in.current);
  w.real("GAMMA", in.gamma);
  w.integer("SEED", in.seed);
  w.integer("N_COMPONENTS", in.n_components);
  w.boolean("RANDOM_AMPLITUDE", in.random_amplitude);
  w.real("FOCUS_TIME", in.focus_time);
  w.real("FOCUS_X", in.focus_x);
  w.integer("ORDER", in.order);
  w.text("RECORD_FILE", in.record_file);
  w.real("F_MAX", in.f_max);
  if (!nml::find_group(s, "WAVES")) refuse(file, "no &WAVES group");
  if (auto e = nml::read_group(s, "WAVES", w)) refuse(file, "&WAVES: " + *e);
  const bool period_given = w.given("PERIOD");
  const bool ramp_given = w.given("RAMP");
  const bool order_given = w.given("ORDER");

  nml::Group g;
  g.text("KIND", in.kind);
  g.text("MESH_FILE", in.mesh_file);
  g.text("SIDE", in.side);
  g.real("PADDLE_BEGIN", in.paddle_begin);
  g.boolean("PLOTS", in.plots);
  g.integer("PADDLE_ORDER", in.paddle_order);
  g.boolean("ABSORBING", in.absorbing);
  s.clear();
  s.seekg(0);
  if (nml::find_group(s, "GENERATOR"))
    if (auto e = nml::read_group(s, "GENERATOR", g)) refuse(file, "&GENERATOR: " + *e);

  auto bad = [&](const char* key, const std::string& value, const std::string& why) {
    refuse(file, std::string("&WAVES: ") + key + " = " + value + ": " + why);
  };
  if (!one_of(in.theory, {"linear", "stokes2", "stokes5", "cnoidal", "stream", "solitary",
                          "jonswap", "pm", "tma", "focused", "file"}))
    bad("THEORY", "'" + in.theory + "'",
        "unknown theory (linear, stokes2, stokes5, cnoidal, stream, solitary, jonswap, pm, tma, "
        "focused, file)");
  const bool solitary = in.theory == "solitary", record = in.theory == "file";
  if (!record && !(in.height > 0.0 && std::isfinite(in.height)))
    bad("HEIGHT", num(in.height), "must be above 0");
  if (!solitary && !record && !period_given)
    bad("PERIOD", "(not given)", "the wave needs a period");
  if (!solitary && period_given && !(in.period > 0.0 && in.period < 1e6))
    bad("PERIOD", num(in.period), "must be above 0");
  if (w.given("DEPTH") && !(in.depth > 0.0 && in.depth < 1e5))
    bad("DEPTH", num(in.depth), "must be above 0");
  if (!(in.duration > 0.0 && in.duration <= 1e6))
    bad("DURATION", num(in.duration), "must be above 0");
  if (!(in.time_step > 0.0)) bad("TIME_STEP", num(in.time_step), "must be above 0");
  if (!solitary && in.period > 0.0 && in.time_step > in.period / 20.0)
    bad("TIME_STEP", num(in.time_step),
        "larger than the period / 20 = " + num(in.period / 20.0) +
            " s: the record would not "
            "resolve the wave");
  if (in.duration / in.time_step > 5e7)
    bad("TIME_STEP", num(in.time_step), "makes more than 5e7 records");
  if (ramp_given && !(in.ramp >= 0.0 && in.ramp <= in.duration))
    bad("RAMP", num(in.ramp), "must be between 0 and DURATION");
  if (!ramp_given) in.ramp = solitary ? 0.0 : std::min(2.0 * in.period, in.duration);
  if (!one_of(in.current, {"eulerian", "mass"}))
    bad("CURRENT", "'" + in.current + "'", "must be 'eulerian' or 'mass'");
  if (!(in.gamma >= 1.0 && in.gamma <= 20.0))
    bad("GAMMA", num(in.gamma), "must be between 1 and 20");
  if (!(in.n_components >= 1 && in.n_components <= 100000))
    bad("N_COMPONENTS", std::to_string(in.n_components), "must be between 1 and 100000");
  if (in.theory == "cnoidal") {
    // Fifth order unless asked: across the cnoidal range it is the closest
    // to the exact (stream-function) wave.
    if (!order_given) in.order = 5;
    if (!(in.order >= 1 && in.order <= 5))
      bad("ORDER", std::to_string(in.order), "a cnoidal wave has order 1 to 5");
  } else if (!(in.order == 1 || in.order == 3)) {
    bad("ORDER", std::to_string(in.order), "must be 1 or 3");
  }
  if (in.theory == "focused" && !w.given("FOCUS_TIME")) in.focus_time = in.duration / 2.0;
  if (in.theory == "focused" && !(in.focus_time >= 0.0 && in.focus_time <= in.duration))
    bad("FOCUS_TIME", num(in.focus_time), "must lie within the record");
  if (record && in.record_file.empty()) bad("RECORD_FILE", "''", "THEORY = 'file' needs a record");
  if (!(in.f_max >= 0.0)) bad("F_MAX", num(in.f_max), "must not be negative");

  auto badg = [&](const char* key, const std::string& value, const std::string& why) {
    refuse(file, std::string("&GENERATOR: ") + key + " = " + value + ": " + why);
  };
  if (!one_of(in.kind, {"static", "piston", "both"}))
    badg("KIND", "'" + in.kind + "'", "must be 'static', 'piston' or 'both'");
  if (!one_of(in.side, {"left", "right"}))
    badg("SIDE", "'" + in.side + "'", "must be 'left' or 'right'");
  if (in.mesh_file.empty()) badg("MESH_FILE", "''", "names no file");
  if (!(in.paddle_order == 1 || in.paddle_order == 2))
    badg("PADDLE_ORDER", std::to_string(in.paddle_order), "must be 1 or 2");
  if (in.paddle_order == 2 && !one_of(in.theory, {"linear", "stokes2", "stokes5", "stream"}))
    badg("PADDLE_ORDER", "2",
         "the second-order paddle motion is for regular waves of the harmonic theories "
         "(cnoidal and solitary paddles already follow the wave's mass flux)");
  if (in.absorbing && in.kind == "static")
    badg("ABSORBING", "T", "is for a piston paddle (KIND = 'piston' or 'both')");
  if (in.absorbing && one_of(in.theory, {"cnoidal", "solitary"}))
    badg("ABSORBING", "T",
         "the absorbing gain is corrected per frequency component; cnoidal and solitary paddles "
         "follow the wave's mass flux");
  return in;
}

WaveInput read_wave_input(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) refuse(path, "cannot be opened");
  std::ostringstream s;
  s << f.rdbuf();
  if (s.str().size() > (64u << 20)) refuse(path, "is too large for a wave description");
  return parse_wave_input(s.str(), path);
}

GeneratingColumn read_generating_column(const std::string& mesh_file, const std::string& side) {
  Model m;
  std::ostringstream sink;
  m.console = &sink;
  m.p.MESH_NAME = mesh_file;
  read_mesh(m);
  const Geometry& g = m.g;
  GeneratingColumn c;
  c.jmax = g.jmax;
  const int i = side == "left" ? 2 : g.im1;
  c.x_face = side == "left" ? g.x[1] : g.x[g.im1];
  c.z.assign(g.jmax + 1, 0.0);
  c.dz.assign(g.jmax + 1, 0.0);
  c.closed.assign(g.jmax + 1, true);
  // The solver closes cells whose open fraction is below 0.1 (single
  // precision) and takes the column's water as the sum of AC F dy.
  const double closed_below = double(0.1f);
  double level = 0.0, depth = 0.0;
  bool wet = false;
  for (int j = 2; j <= g.jm1; ++j) {
    const double dy = g.y[j] - g.y[j - 1];
    c.dz[j] = dy;
    c.z[j] = 0.5 * (g.y[j] + g.y[j - 1]);
    c.closed[j] = g.AC(i, j) < closed_below;
    const double F = m.f.F(i, j);
    depth += g.AC(i, j) * F * dy;
    if (F > 0.0) {
      wet = true;
      level = g.y[j - 1] + F * dy;
    }
  }
  if (!wet || !(depth > 0.0))
    throw IoError(mesh_file, "the generating column (" + side + " side) holds no water");
  // Ring rows: row 1 below the domain, row jmax above it.
  c.dz[1] = g.y[2] - g.y[1];
  c.z[1] = g.y[1] - 0.5 * c.dz[1];
  c.dz[g.jmax] = g.y[g.jm1] - g.y[g.jm1 - 1];
  c.z[g.jmax] = g.y[g.jm1] + 0.5 * c.dz[g.jmax];
  c.closed[g.jmax] = false;
  c.level = level;
  c.depth = depth;
  for (int j = 1; j <= g.jmax; ++j) c.z[j] -= level;
  return c;
}

}  // namespace tessola::waves
