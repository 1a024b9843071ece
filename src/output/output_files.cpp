#include "output/output_files.hpp"

#include <string>
#include <vector>

#include "common/errors.hpp"

namespace tessola {

namespace {

struct NamedStream {
  std::ofstream* os;
  std::string name;
};

std::vector<NamedStream> kept_open(Model& m) {
  const Params& p = m.p;
  Outputs& o = m.out;
  std::vector<NamedStream> all = {
      {&o.log, "mesh_info.out"},
      {&o.obs_info, "obs_info.out"},
      {&o.porous_info, "porous_info.out"},
      {&o.xc_info, "xc_info.out"},
      {&o.yc_info, "yc_info.out"},
      {&o.info_k, "Turbulence/info_k.out"},
      {&o.eta_file, "eta"},
      {&o.youngs_err, "Youngs.err"},
  };
  const char* sides[4] = {"left", "right", "bottom", "top"};
  const char* zp = p.WRITEBIN_ZONEPRESSURE ? ".dat" : ".out";
  for (int s = 0; s < 4; ++s)
    all.push_back({&o.zone_pressure[s], std::string("ZonePressure/Pressure_") + sides[s] + zp});
  all.push_back(
      {&o.zone_runup, std::string("ZoneRunup/run-up") + (p.WRITEBIN_ZONERUNUP ? ".dat" : ".out")});
  all.push_back({&o.zone_q, std::string("ZoneQ/q") + (p.WRITEBIN_ZONEQ ? ".dat" : ".out")});
  return all;
}

}  // namespace

void check_output_files(Model& m) {
  for (const NamedStream& s : kept_open(m))
    if (s.os->is_open() && !*s.os) throw IoError(s.name, "write failed");
}

void close_output_files(Model& m) {
  std::string failed;
  for (const NamedStream& s : kept_open(m)) {
    if (!s.os->is_open()) continue;
    s.os->flush();
    const bool ok = static_cast<bool>(*s.os);
    s.os->close();
    if ((!ok || !*s.os) && failed.empty()) failed = s.name;
  }
  if (!failed.empty()) throw IoError(failed, "write failed");
}

}  // namespace tessola
