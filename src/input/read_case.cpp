#include "input/read_case.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/namelist.hpp"
#include "input/groups.hpp"
#include "model/run_messages.hpp"
#include "waves/wave_series.hpp"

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

// A word from the file quoted in a message: short and printable.
std::string shown(const std::string& word) {
  std::string out;
  for (std::size_t i = 0; i < word.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  return word.size() > 40 ? out + "..." : out;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Edits (insert, delete, replace one character) that turn a into b.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

const GroupDef* group_named(const std::string& word) {
  const std::string w = upper(word);
  for (const GroupDef& g : case_groups())
    if (w == g.name) return &g;
  return nullptr;
}

const char* closest_group(const std::string& word) {
  const std::string w = upper(word);
  const char* best = case_groups().front().name;
  std::size_t best_distance = SIZE_MAX;
  for (const GroupDef& g : case_groups()) {
    const std::size_t d = edit_distance(w, g.name);
    if (d < best_distance) best = g.name, best_distance = d;
  }
  return best;
}

// Every line that starts a group must name one of the groups, alone on its
// line, and no group may be given twice: otherwise the reader would skip the
// group and run on its defaults, which looks like success.
void check_group_lines(Model& m, std::istream& in, const std::string& file) {
  const std::vector<nml::GroupLine> lines = nml::group_lines(in, 2);
  const std::string where = " FATAL ERROR in case file \"" + file + "\": line ";
  std::vector<std::pair<const GroupDef*, long long>> seen;
  bool bad = false;
  for (const nml::GroupLine& l : lines) {
    const std::string at = where + std::to_string(l.line) + ": ";
    const GroupDef* g = group_named(l.word);
    if (l.word.empty()) {
      say(m, at + "'&' or '$' without a group name after it");
      bad = true;
    } else if (g == nullptr) {
      say(m, at + "&" + shown(l.word) + " is not a group name; did you mean &" +
                 closest_group(l.word) + "?");
      bad = true;
    } else if (!l.alone) {
      say(m, at + "&" + shown(l.word) +
                 " must stand alone on its line (the keys start on the next line)");
      bad = true;
    }
    if (g == nullptr) continue;
    bool again = false;
    for (const auto& [other, first] : seen)
      if (other == g) {
        say(m, at + "&" + g->name + " is given again; it is first given on line " +
                   std::to_string(first));
        bad = again = true;
        break;
      }
    if (!again) seen.emplace_back(g, l.line);
  }
  if (bad) error_stop(m, "case file");
}

void read_one_group(Model& m, std::istream& in, const GroupDef& group) {
  say(m, std::string(" Reading ") + group.name + " Namelist ...");
  group.defaults(m.p);
  in.clear();
  in.seekg(0);
  if (nml::find_group(in, group.name)) {
    nml::Group g;
    bind_keys(group, m.p, g);
    if (auto err = nml::read_group(in, group.name, g)) {
      say(m, std::string(" ") + group.name + " namelist: " + *err);
      error_stop(m, group.read_stage);
    }
  } else {
    say(m, std::string("\tWARNING: ") + group.name + " namelist not found! ");
    say(m, std::string("\tUsing ") + group.name + " default settings! ");
  }
  GroupChecks checks(m, group.label);
  check_keys(group, m.p, checks);
  if (checks.failed()) error_stop(m, group.check_stage);
  parse_options(m.p);
}

// The generating and absorbing sides move water at the long-wave celerity
// sqrt(g h) of the case's own gravity, g = -GY. Without a downward gravity
// there is no such celerity: the side would take the square root of a
// negative number or divide by zero, and the first cycle would carry NaN.
// Each side that would is named on its own line. Checked once the side
// types, the generation and the radiation options have all been read.
void check_gravity(Model& m) {
  const Params& p = m.p;
  if (p.GY < 0.0) return;
  const std::pair<bool, const char*> sides[] = {
      {p.KL == kSideInflow && p.wave_type == WaveType::StaticPaddle,
       "the generating left side (kl= 6, wave_type= static-paddle)"},
      {p.KL == kSideOutflow && p.sommerfield == Radiation::Varesko,
       "the radiating left side (kl= 3, sommerfield= varesko)"},
      {p.weak_reflexion == Reflexion::Reflexion,
       "the radiating left side (weak_reflexion= reflexion)"},
      {m.moving_paddle() && absorbing_paddle(p), "the absorbing paddle (aa1= 1)"},
      {p.KR == kSideOutflow, "the absorbing right side (kr= 3)"},
      {p.KR == kSideInflow && p.generation_side == GenerationSide::Right,
       "the generating right side (kr= 6, wave_generation_side= right)"},
  };
  const GroupDef* fluid = group_named("FLUID_PARAMETER");
  GroupChecks checks(m, fluid->label);
  for (const auto& [uses, side] : sides)
    if (uses)
      checks.fail("gy", p.GY,
                  std::string(" is invalid; ") + side +
                      " needs gravity pointing down (gy < 0.0) for its long-wave celerity!");
  if (checks.failed()) error_stop(m, fluid->check_stage);
}

// What is done right after a group has been read.
void after_group(Model& m, const std::string& name) {
  Params& p = m.p;
  if (name == "WAVE_PARAMETER") {
    m.boundary.XXT = p.XXT;  // the series, when read, brings its own period
    const bool right = p.generation_side == GenerationSide::Right;
    if (p.wave_type == WaveType::StaticPaddle || right) read_wave_series(m);
    if (p.wave_type == WaveType::DynamicPaddle || right) read_paddle_series(m);
    if (p.wave_type == WaveType::ConstantMass) m.derived.qconst = p.H0 * constant_mass_velocity(p);
    say(m, " Wave parameter finished!");
  } else if (name == "OUTPUT") {
    m.out.tnext_output = 0;
    m.derived.number_lines_copy = p.NUMBER_LINES;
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
    check_gravity(m);
    p.H0R = p.H0;
    say(m, " Boundary type finished!");
  } else if (name == "FREESURFACE_TRACKING") {
    if (p.freesurface_method == SurfaceMethod::VofEta) {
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
  Constants& c = m.derived;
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
  if (p.KL == kSidePressure) c.fixed_p_left = 1;
  if (p.KR == kSidePressure) c.fixed_p_right = 1;
  if (p.KT == kSidePressure) c.fixed_p_top = 1;
  if (p.KB == kSidePressure) c.fixed_p_bottom = 1;
  if (p.KL == kSidePressure || p.KR == kSidePressure || p.KT == kSidePressure ||
      p.KB == kSidePressure)
    p.SYM = false;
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
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    throw IoError(file, "is a directory; give the case file inside it");
  std::ifstream in(file);
  if (!in) throw IoError(file, "the case file cannot be opened for reading");
  std::string title_line;
  if (!std::getline(in, title_line)) throw IoError(file, "the case file has no title line");
  m.title = title_word(title_line);
  say(m, " File case \"" + m.title + "\" opened correctly!\"");
  check_group_lines(m, in, file);

  RunState& s = m.run;
  s.t = 0, s.ncyc = 0, s.iter = 0, s.nrepeat = 0, s.nonconv_count = 0, s.vchgt = 0;
  m.boundary.eta_b = 0;
  s.repeat_cycle = false;
  Constants& c = m.derived;
  c.fixed_p_left = c.fixed_p_right = c.fixed_p_top = c.fixed_p_bottom = 0;
  c.emf = c.emf1 = 1.0e-6;
  c.one_plus_emf1 = 1.000001;
  c.division_floor = 1.0e-10;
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
