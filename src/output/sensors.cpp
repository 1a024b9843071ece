// Point sensors: velocity and pressure profiles over a column, the water
// column above the bottom, and the record of the moving paddle. Each sensor
// file is opened, appended to and closed at every due instant, so a sensor
// file grows across runs.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/binio.hpp"
#include "common/errors.hpp"
#include "common/files.hpp"
#include "common/format.hpp"
#include "output/cycle_records.hpp"
#include "output/record_text.hpp"

namespace tessola {

namespace {

// Velocity and pressure sensor s sit in the column of free-surface sensor s;
// a record without a column on the mesh is skipped, and the log says so once.
bool column_ok(Model& m, int c, const std::string& what) {
  if (c >= 1 && c <= m.g.imax) return true;
  if (!m.os.warned_sensor_column) {
    m.out.log << list_line({" warning: the column of " + what + " is", c,
                            "which is not on the mesh; its records are skipped."})
              << '\n';
    m.os.warned_sensor_column = true;
  }
  return false;
}

bool sensor_column_ok(Model& m, int c, int s) {
  return column_ok(m, c, "sensor " + std::to_string(s));
}

// Appends t and the profile of `field` over the interior rows of column c.
void profile_record(Model& m, const std::string& file, const RField& field, int c, bool stream) {
  const Geometry& g = m.g;
  OutFile f;
  if (stream) {
    f.open(file, std::ios::binary | std::ios::app);
    put_r8(f.os, m.run.t);
    for (int j = 2; j <= g.jmax - 1; ++j) put_r4(f.os, static_cast<float>(field(c, j)));
  } else {
    f.open(file, std::ios::app);
    FixedTextRecord rec;
    rec.add(m.run.t);
    for (int j = 2; j <= g.jmax - 1; ++j) rec.add(field(c, j));
    f.os << rec.take();
  }
  f.close();
}

// Depth of fluid in column c: the volume fractions times the row heights.
double water_column(const Model& m, int c) {
  const Geometry& g = m.g;
  double h = 0.0;
  for (int j = 2; j <= g.jmax - 1; ++j) h += m.f.F(c, j) * (g.y[j] - g.y[j - 1]);
  return h;
}

void velocity_sensors(Model& m) {
  const Params& p = m.p;
  const double t = m.run.t;
  if (!(p.SENSOR_VELOCITYON && p.TINIT_V_SENSOR < t && m.out.tnext_v_sensor <= t &&
        t < p.TEND_V_SENSOR))
    return;
  const int n = std::min(p.NUM_V_SENSOR, kMaxSensors);
  for (int s = 1; s <= n; ++s) {
    const int c = m.z.fscol[s];
    if (!sensor_column_ok(m, c, s)) continue;
    const std::string num = std::to_string(s);
    profile_record(m, "Sensor_uHorizontal/xu" + num, m.f.U, c, p.WRITEBIN_SENSOR);
    profile_record(m, "Sensor_vVertical/xv" + num, m.f.V, c, p.WRITEBIN_SENSOR);
  }
  advance_instant(m.out.tnext_v_sensor, p.FREQ_V_SENSOR, t, true);
}

void pressure_sensors(Model& m) {
  const Params& p = m.p;
  const double t = m.run.t;
  if (!(p.SENSOR_PRESSUREON && p.TINIT_P_SENSOR < t && m.out.tnext_p_sensor <= t &&
        t < p.TEND_P_SENSOR))
    return;
  const int n = std::min(p.NUM_P_SENSOR, kMaxSensors);
  for (int s = 1; s <= n; ++s) {
    const int c = m.z.fscol[s];
    if (!sensor_column_ok(m, c, s)) continue;
    profile_record(m, "Sensor_p/p" + std::to_string(s), m.f.p, c, p.WRITEBIN_SENSORP);
  }
  advance_instant(m.out.tnext_p_sensor, p.FREQ_P_SENSOR, t, true);
}

void free_surface_sensors(Model& m) {
  const Params& p = m.p;
  const double t = m.run.t;
  if (!(p.SENSOR_FREESURFACEON && p.TINIT_FS_SENSOR < t && m.out.tnext_fs_sensor <= t &&
        t < p.TEND_FS_SENSOR))
    return;
  const int n = std::min(p.NUM_FS_SENSOR, kMaxSensors);
  for (int s = 1; s <= n; ++s) {
    const int c = m.z.fscol[s];
    if (!sensor_column_ok(m, c, s)) continue;
    const double h = water_column(m, c);
    const std::string file = "Sensor_freeSurface/heig" + std::to_string(s);
    OutFile f;
    if (p.WRITEBIN_FS) {
      f.open(file, std::ios::binary | std::ios::app);
      put_r8(f.os, t);
      put_r8(f.os, h);
    } else {
      f.open(file, std::ios::app);
      f.os << list_line({t, h}) << '\n';
    }
    f.close();
  }
  advance_instant(m.out.tnext_fs_sensor, p.FREQ_FS_SENSOR, t, true);
}

// The files dir/stem1 ... dir/stemN start empty; dir/stemK for K > N goes.
void start_files(const std::string& dir, const std::string& stem, int n) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    const std::string digits = name.substr(stem.size());
    if (digits[0] == '0' || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (std::stoi(digits) > n) stale.push_back(it->path());
  }
  for (const fs::path& f : stale) {
    fs::remove(f, ec);
    if (ec) throw IoError(f.string(), "an old record file cannot be removed: " + ec.message());
  }
  for (int s = 1; s <= n; ++s) {
    OutFile f;
    f.open(dir + "/" + stem + std::to_string(s), std::ios::binary | std::ios::trunc);
    f.close();
  }
}

}  // namespace

void start_sensor_files(Model& m) {
  const Params& p = m.p;
  if (p.SENSOR_VELOCITYON) {
    start_files("Sensor_uHorizontal", "xu", std::min(p.NUM_V_SENSOR, kMaxSensors));
    start_files("Sensor_vVertical", "xv", std::min(p.NUM_V_SENSOR, kMaxSensors));
  }
  if (p.SENSOR_PRESSUREON) start_files("Sensor_p", "p", std::min(p.NUM_P_SENSOR, kMaxSensors));
  if (p.SENSOR_FREESURFACEON)
    start_files("Sensor_freeSurface", "heig", std::min(p.NUM_FS_SENSOR, kMaxSensors));
}

void sensor_records(Model& m) {
  velocity_sensors(m);
  pressure_sensors(m);
  free_surface_sensors(m);
}

void paddle_record(Model& m) {
  const Params& p = m.p;
  if (!(p.SENSOR_DYNAMICPADDLEON && m.moving_paddle())) return;
  const RunState& s = m.run;
  // The water column just in front of the paddle face.
  const int c = static_cast<int>(std::floor(s.ipaddle)) + 2;
  if (!column_ok(m, c, "the paddle record")) return;
  const double h = water_column(m, c);
  OutFile& f = m.os.paddle;
  if (!f.is_open()) {
    create_directory("DynamicPaddle");
    if (p.WRITEBIN_DP)
      f.open("DynamicPaddle/heig_at_wave_paddle.dat", std::ios::binary | std::ios::trunc);
    else
      f.open("DynamicPaddle/heig_at_wave_paddle", std::ios::trunc);
  }
  const double values[6] = {s.t, h, s.xpaddle, s.upaddle, s.paddle_force, s.paddle_power};
  if (p.WRITEBIN_DP) {
    for (double v : values) put_r8(f.os, v);
  } else {
    FixedTextRecord rec;
    for (double v : values) rec.add(v);
    f.os << rec.take();
  }
  f.check();
}

}  // namespace tessola
