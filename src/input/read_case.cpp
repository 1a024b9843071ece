#include "input/read_case.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "boundary/wave_series.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/namelist.hpp"
#include "input/groups.hpp"
#include "model/run_messages.hpp"

namespace tessola {

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The first word of the title line: up to the first blank, comma or slash;
// a quoted title may hold blanks.
std::string title_word(const std::string& line) {
  std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  if (line[a] == '\'' || line[a] == '"') {
    const char q = line[a];
    std::size_t b = line.find(q, a + 1);
    return line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  }
  std::size_t b = line.find_first_of(" \t,/", a);
  return line.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

void read_one_group(Model& m, std::istream& in, const GroupDef& group) {
  say(m, std::string(" Reading ") + group.name + " Namelist ...");
  group.defaults(m.p);
  in.clear();
  in.seekg(0);
  if (nml::find_group(in, group.name)) {
    nml::Group g;
    group.bind(m.p, g);
    if (auto err = nml::read_group(in, group.name, g)) {
      say(m, std::string(" ") + group.name + " namelist: " + *err);
      error_stop(m, group.read_stage);
    }
  } else {
    say(m, std::string("\tWARNING: ") + group.name + " namelist not found! ");
    say(m, std::string("\tUsing ") + group.name + " default settings! ");
  }
  GroupChecks checks(m, group.label);
  group.check(m.p, checks);
  if (checks.failed()) error_stop(m, group.check_stage);
}

// What is done right after a group has been read.
void after_group(Model& m, const std::string& name) {
  Params& p = m.p;
  if (name == "WAVE_PARAMETER") {
    if (p.WAVE_TYPE == "static-paddle" || p.WAVE_GENERATION_SIDE == "right") WAVE_SERIES_READ(m);
    if (p.WAVE_TYPE == "dynamic-paddle" || p.WAVE_GENERATION_SIDE == "right") PADDLE_SERIES_READ(m);
    if (p.WAVE_TYPE == "constant-mass") m.c.qconst = p.H0 * p.AA;
    say(m, " Wave parameter finished!");
  } else if (name == "OUTPUT") {
    m.out.tnext_output = 0;
    m.c.number_lines_copy = p.NUMBER_LINES;
    if (p.WRITEON) {
      if (p.WRITE_VOF) create_directory("filesVof");
      if (p.WRITE_U) create_directory("filesU");
      if (p.WRITE_W) create_directory("filesW");
      if (p.WRITE_K) create_directory("filesK");
      if (p.WRITE_PRESSURE) create_directory("filesPressure");
      if (p.WRITE_VORTEX) create_directory("filesVortex");
    }
  } else if (name == "SENSOR_FREESURFACE") {
    m.out.tnext_fs_sensor = 0;
  } else if (name == "SENSOR_VELOCITY") {
    m.out.tnext_v_sensor = 0;
  } else if (name == "SENSOR_PRESSURE") {
    m.out.tnext_p_sensor = 0;
  } else if (name == "SENSOR_DYNAMICPADDLE") {
    if (p.SENSOR_FREESURFACEON) create_directory("Sensor_freeSurface");
    if (p.SENSOR_VELOCITYON) {
      create_directory("Sensor_vVertical");
      create_directory("Sensor_uHorizontal");
    }
    if (p.SENSOR_PRESSUREON) create_directory("Sensor_p");
  } else if (name == "TURBULENCE") {
    if (m.kepsilon_on()) {
      create_directory("Turbulence");
      m.out.info_k.open("Turbulence/info_k.out", std::ios::trunc);
      if (!m.out.info_k) throw IoError("Turbulence/info_k.out", "cannot be opened for writing");
      if (p.XNU == 0.0) {
        p.XNU = double(1.0e-6f);
        m.out.log << " warning: xnu=0.0 when turbulence model on.\n";
      }
    }
    say(m, " Turbulence model finished!");
  } else if (name == "BOUNDARY") {
    p.H0R = p.H0;
    say(m, " Boundary type finished!");
  } else if (name == "FREESURFACE_TRACKING") {
    if (p.FREESURFACE_METHOD == "vof-eta") {
      m.out.eta_file.open("eta", std::ios::trunc);
      if (!m.out.eta_file) throw IoError("eta", "cannot be opened for writing");
    }
  } else if (name == "RESTART") {
    if (p.RESTARTON) create_directory("Restart");
    m.out.tnext_restart = 0;
  } else if (name == "ZONE_PRESSURE") {
    m.out.tnext_zonepressure = 0;
    if (p.ZONEPRESSUREON) create_directory("ZonePressure");
  } else if (name == "ZONE_RUNUP") {
    m.out.tnext_zonerunup = 0;
    if (p.ZONERUNUPON) create_directory("ZoneRunup");
  } else if (name == "ZONE_Q") {
    m.out.tnext_zoneq = 0;
    if (p.ZONEQON) create_directory("ZoneQ");
  } else if (name == "ENVELOPE") {
    m.out.tnext_envelope = 0;
    if (p.ENVELOPEON) create_directory("Envelope");
  }
}

void derive_constants(Model& m) {
  Params& p = m.p;
  Constants& c = m.c;
  say(m, " Processing input data...");
  c.pi = 3.141592653589793;
  if (p.ICYL == 0) c.twopi = 1.0;
  c.cyl = static_cast<double>(p.ICYL);
  const double fcv_floor = double(1.3f) * p.CON;
  if (p.FCVLIM < fcv_floor) {
    const std::string line = format_record(
        "(1X,'con=',1PE10.3,1X,'and fcvlim=',1PE10.3,1X,"
        "'are incompatible. setting fcvlim=1.3*con.')",
        {p.CON, p.FCVLIM});
    m.out.log << line << '\n';
    m.con() << line << '\n';
    p.FCVLIM = fcv_floor;
  }
  c.dtmin = double(1.0e-4f) * p.DELT;
  c.rhomin = p.FRCTN * p.RHOF;
  c.blend_far = 1.0 - p.ALPHA;
  c.blend_near = 1.0 + p.ALPHA;
  if (p.KL == 5) c.fixed_p_left = 1;
  if (p.KR == 5) c.fixed_p_right = 1;
  if (p.KT == 5) c.fixed_p_top = 1;
  if (p.KB == 5) c.fixed_p_bottom = 1;
  if (p.KL == 5 || p.KR == 5 || p.KT == 5 || p.KB == 5) p.SYM = false;
  c.xmu = p.XNU * p.RHOF;
}

void open_zone_file(std::ofstream& f, const std::string& stem, bool stream) {
  const std::string name = stem + (stream ? ".dat" : ".out");
  f.open(name, std::ios::trunc | (stream ? std::ios::binary : std::ios::openmode{}));
  if (!f) throw IoError(name, "cannot be opened for writing");
}

void open_zone_files(Model& m) {
  const Params& p = m.p;
  if (p.ZONEPRESSUREON) {
    const char* sides[4] = {"left", "right", "bottom", "top"};
    for (int s = 0; s < 4; ++s)
      open_zone_file(m.out.zone_pressure[s], std::string("ZonePressure/Pressure_") + sides[s],
                     p.WRITEBIN_ZONEPRESSURE);
  }
  if (p.ZONERUNUPON) open_zone_file(m.out.zone_runup, "ZoneRunup/run-up", p.WRITEBIN_ZONERUNUP);
  if (p.ZONEQON) open_zone_file(m.out.zone_q, "ZoneQ/q", p.WRITEBIN_ZONEQ);
}

}  // namespace

void read_case(Model& m, const std::string& name) {
  const std::string file = rtrim(name);
  say(m, " Reading input file: \"" + file + "\" ...");
  std::ifstream in(file);
  if (!in) throw IoError(file, "the case file cannot be opened for reading");
  std::string title_line;
  if (!std::getline(in, title_line)) throw IoError(file, "the case file has no title line");
  m.title = title_word(title_line);
  say(m, " File case \"" + m.title + "\" opened correctly!\"");

  RunState& s = m.s;
  s.t = 0, s.ncyc = 0, s.iter = 0, s.nrepeat = 0, s.nonconv_count = 0, s.vchgt = 0;
  m.b.eta_b = 0;
  s.repeat_cycle = false;
  Constants& c = m.c;
  c.fixed_p_left = c.fixed_p_right = c.fixed_p_top = c.fixed_p_bottom = 0;
  c.emf = c.emf1 = 1.0e-6;
  c.emf1p = 1.000001;
  c.em10 = 1.0e-10;
  c.twopi = 6.283185307;
  c.dtcap = 1.0e16;

  for (const GroupDef& group : case_groups()) {
    read_one_group(m, in, group);
    after_group(m, group.name);
  }
  s.delt = m.p.DELT;
  derive_constants(m);
  open_zone_files(m);
  say(m, " Closing input file!");
}

}  // namespace tessola
