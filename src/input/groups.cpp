#include "input/groups.hpp"

#include <array>
#include <initializer_list>

#include "common/format.hpp"

namespace tessola {

void GroupChecks::line(std::string_view key, const std::string& value_text, std::string_view why) {
  failed_ = true;
  // Free-format output: the line's leading blank, then the items.
  m_.con() << "  FATAL ERROR in " << label_ << " namelist: " << key << "= " << value_text << why
           << '\n';
}

void GroupChecks::fail(std::string_view key, double value, std::string_view why) {
  line(key, list_real(value), why);
}

void GroupChecks::fail(std::string_view key, int value, std::string_view why) {
  line(key, std::to_string(value), why);
}

void GroupChecks::fail_keyword(std::string_view key, const std::string& value) {
  std::string padded = value;
  if (padded.size() < 256) padded.resize(256, ' ');
  line(key, padded, " not implemented!");
}

namespace {

bool one_of(const std::string& v, std::initializer_list<const char*> words) {
  std::string s = v;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (const char* w : words)
    if (s == w) return true;
  return false;
}

void keyword(GroupChecks& c, const char* key, const std::string& v,
             std::initializer_list<const char*> words) {
  if (!one_of(v, words)) c.fail_keyword(key, v);
}

void non_negative(GroupChecks& c, const char* key, double v) {
  if (v < 0) c.fail(key, v, kMustBePositiveReal);
}

void non_negative(GroupChecks& c, const char* key, int v) {
  if (v < 0) c.fail(key, v, kMustBePositiveInt);
}

void before_end(GroupChecks& c, const char* key, double v, const Params& p) {
  if (v < 0 || v > p.TWFIN) c.fail(key, v, kMustBeBeforeEnd);
}

// Sensor counts index fixed tables of positions and share the free-surface
// sensors' columns; a count the tables cannot hold is refused here rather
// than read past their end later.
void sensor_count(GroupChecks& c, const char* key, int v) {
  if (v < 0)
    c.fail(key, v, kMustBePositiveInt);
  else if (v > kMaxSensors)
    c.fail(key, v, " is invalid; must be between 0 and 300!");
}

template <class G>
void reset(Params& p) {
  static_cast<G&>(p) = G{};
}

const std::array<GroupDef, 19> kGroups = {{
    {"NUMERIC_PARAMETER", "NUMERIC_PARAMETER", "NUMERIC_PARAMETER Namelist",
     "NUMERIC_PARAMETER Namelist", reset<NumericParameter>,
     [](Params& p, nml::Group& g) {
       g.real("DELT", p.DELT);
       g.real("TWFIN", p.TWFIN);
       g.real("ALPHA", p.ALPHA);
       g.real("BETA", p.BETA);
       g.integer("KL", p.KL);
       g.integer("KR", p.KR);
       g.integer("KT", p.KT);
       g.integer("KB", p.KB);
       g.real("AUTOT", p.AUTOT);
       g.integer("NPACK", p.NPACK);
       g.real("CON", p.CON);
       g.real("DTMAX", p.DTMAX);
       g.integer("IDIV", p.IDIV);
       g.real("ERRICCG", p.ERRICCG);
       g.real("FCVLIM", p.FCVLIM);
       g.real("FRCTN", p.FRCTN);
       g.boolean("CONSERVE", p.CONSERVE);
       g.integer("ITMXICCG", p.ITMXICCG);
       g.boolean("SYM", p.SYM);
       g.real("MAXVELUCOMP", p.MAXVELUCOMP);
       g.real("MAXVELVCOMP", p.MAXVELVCOMP);
       g.boolean("SETVELTOZERO", p.SETVELTOZERO);
     },
     [](const Params& p, GroupChecks& c) {
       if (p.TWFIN < 0) c.fail("twfin", p.TWFIN, kMustBeNonNegative);
       if (p.ALPHA < 0 || p.ALPHA > 1) c.fail("alpha", p.ALPHA, kMustBeUnit);
       if (p.CON < 0 || p.CON > 0.5) c.fail("con", p.CON, kMustBeHalf);
       if (p.FCVLIM < 0 || p.FCVLIM > 0.5) c.fail("FCVLIM", p.FCVLIM, kMustBeHalf);
       if (p.FRCTN < 0 || p.FRCTN > 1) c.fail("FRCTN", p.FRCTN, kMustBeUnit);
     }},
    {"FLUID_PARAMETER", "FLUID_PARAMETER", "FLUID_PARAMETER Namelist-2",
     "FLUID_PARAMETER Namelist-3", reset<FluidParameter>,
     [](Params& p, nml::Group& g) {
       g.real("XNU", p.XNU);
       g.integer("ICYL", p.ICYL);
       g.real("GX", p.GX);
       g.real("GY", p.GY);
       g.real("UI", p.UI);
       g.real("VI", p.VI);
       g.real("PSAT", p.PSAT);
       g.real("RHOF", p.RHOF);
       g.real_array("UINF", &p.UINF[1], 1, 4);
       g.real_array("VINF", &p.VINF[1], 1, 4);
       g.real_array("PBC", &p.PBC[1], 1, 4);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "xnu", p.XNU);
       if (p.ICYL != 0 && p.ICYL != 1) c.fail("icyl", p.ICYL, kMustBeBinary);
       non_negative(c, "rhof", p.RHOF);
     }},
    {"MESH", "MESH", "MESH Namelist", "MESH Namelist", reset<MeshParameter>,
     [](Params& p, nml::Group& g) { g.text("MESH_NAME", p.MESH_NAME); },
     [](const Params&, GroupChecks&) {}},
    {"WAVE_PARAMETER", "WAVE_PARAMETER", "WAVE_PARAMETER Namelist", "WAVE_PARAMETER Namelist",
     reset<WaveParameter>,
     [](Params& p, nml::Group& g) {
       g.real("AA", p.AA);
       g.real("H0", p.H0);
       g.text("WAVE_TYPE", p.WAVE_TYPE);
       g.text("WAVE_GENERATION_SIDE", p.WAVE_GENERATION_SIDE);
       g.real("AA1", p.AA1);
       g.real("PADDLE_BEGIN", p.PADDLE_BEGIN);
       g.real("PADDLE_MAX", p.PADDLE_MAX);
       g.real("XXT", p.XXT);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "aa", p.AA);
       non_negative(c, "h0", p.H0);
       keyword(c, "wave_type", p.WAVE_TYPE,
               {"static-paddle", "dynamic-paddle", "constant-mass", "none"});
       keyword(c, "wave_generation_side", p.WAVE_GENERATION_SIDE, {"left", "right", "none"});
     }},
    {"OUTPUT", "OUTPUT", "OUTPUT Namelist", "OUTPUT Namelist", reset<OutputParameter>,
     [](Params& p, nml::Group& g) {
       g.integer("IBG", p.IBG);
       g.integer("IEG", p.IEG);
       g.integer("JBG", p.JBG);
       g.integer("JEG", p.JEG);
       g.integer("INTERX", p.INTERX);
       g.integer("INTERY", p.INTERY);
       g.boolean("WRITEON", p.WRITEON);
       g.boolean("WRITEBIN_OUTPUT", p.WRITEBIN_OUTPUT);
       g.real("TINIT_OUTPUT", p.TINIT_OUTPUT);
       g.real("TEND_OUTPUT", p.TEND_OUTPUT);
       g.real("FREQ_OUTPUT", p.FREQ_OUTPUT);
       g.integer("NUMBER_LINES", p.NUMBER_LINES);
       g.integer("START_NUMBER_LINES", p.START_NUMBER_LINES);
       g.boolean("TOREAL4", p.TOREAL4);
       g.boolean("WRITE_VOF", p.WRITE_VOF);
       g.boolean("WRITE_U", p.WRITE_U);
       g.boolean("WRITE_W", p.WRITE_W);
       g.boolean("WRITE_PRESSURE", p.WRITE_PRESSURE);
       g.boolean("WRITE_K", p.WRITE_K);
       g.boolean("WRITE_VORTEX", p.WRITE_VORTEX);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "ibg", p.IBG);
       non_negative(c, "ieg", p.IEG);
       non_negative(c, "jbg", p.JBG);
       non_negative(c, "jeg", p.JEG);
       before_end(c, "tend_output", p.TEND_OUTPUT, p);
     }},
    {"SENSOR_FREESURFACE", "SENSOR", "SENSOR_FREESURFACE Namelist", "SENSOR_FREESURFACE Namelist",
     reset<SensorFreeSurfaceParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("SENSOR_FREESURFACEON", p.SENSOR_FREESURFACEON);
       g.boolean("WRITEBIN_FS", p.WRITEBIN_FS);
       g.integer("NUM_FS_SENSOR", p.NUM_FS_SENSOR);
       g.real_array("XOUT_FS", &p.XOUT_FS[1], 1, kMaxSensors);
       g.real("TINIT_FS_SENSOR", p.TINIT_FS_SENSOR);
       g.real("TEND_FS_SENSOR", p.TEND_FS_SENSOR);
       g.real("FREQ_FS_SENSOR", p.FREQ_FS_SENSOR);
     },
     [](const Params& p, GroupChecks& c) {
       sensor_count(c, "num_fs_sensor", p.NUM_FS_SENSOR);
       non_negative(c, "tinit_fs_sensor", p.TINIT_FS_SENSOR);
       non_negative(c, "tend_fs_sensor", p.TEND_FS_SENSOR);
     }},
    {"SENSOR_VELOCITY", "SENSOR", "SENSOR_VELOCITY Namelist", "SENSOR_VELOCITY Namelist",
     reset<SensorVelocityParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("SENSOR_VELOCITYON", p.SENSOR_VELOCITYON);
       g.boolean("WRITEBIN_SENSOR", p.WRITEBIN_SENSOR);
       g.integer("NUM_V_SENSOR", p.NUM_V_SENSOR);
       g.real_array("XOUT_V", &p.XOUT_V[1], 1, kMaxSensors);
       g.real("TINIT_V_SENSOR", p.TINIT_V_SENSOR);
       g.real("TEND_V_SENSOR", p.TEND_V_SENSOR);
       g.real("FREQ_V_SENSOR", p.FREQ_V_SENSOR);
     },
     [](const Params& p, GroupChecks& c) {
       sensor_count(c, "num_v_sensor", p.NUM_V_SENSOR);
       // Velocity sensor s sits in the column of free-surface sensor s.
       if (p.SENSOR_VELOCITYON && p.NUM_V_SENSOR > p.NUM_FS_SENSOR)
         c.fail("num_v_sensor", p.NUM_V_SENSOR, " is invalid; must not exceed num_fs_sensor!");
       non_negative(c, "tinit_v_sensor", p.TINIT_V_SENSOR);
       non_negative(c, "tend_v_sensor", p.TEND_V_SENSOR);
     }},
    {"SENSOR_PRESSURE", "SENSOR", "SENSOR_PRESSURE Namelist", "SENSOR_PRESSURE Namelist",
     reset<SensorPressureParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("SENSOR_PRESSUREON", p.SENSOR_PRESSUREON);
       g.boolean("WRITEBIN_SENSORP", p.WRITEBIN_SENSORP);
       g.integer("NUM_P_SENSOR", p.NUM_P_SENSOR);
       g.real_array("XOUT_P", &p.XOUT_P[1], 1, kMaxSensors);
       g.real("TINIT_P_SENSOR", p.TINIT_P_SENSOR);
       g.real("TEND_P_SENSOR", p.TEND_P_SENSOR);
       g.real("FREQ_P_SENSOR", p.FREQ_P_SENSOR);
     },
     [](const Params& p, GroupChecks& c) {
       sensor_count(c, "num_p_sensor", p.NUM_P_SENSOR);
       if (p.SENSOR_PRESSUREON && p.NUM_P_SENSOR > p.NUM_FS_SENSOR)
         c.fail("num_p_sensor", p.NUM_P_SENSOR, " is invalid; must not exceed num_fs_sensor!");
       non_negative(c, "tinit_p_sensor", p.TINIT_P_SENSOR);
       non_negative(c, "tend_p_sensor", p.TEND_P_SENSOR);
     }},
    {"ZONE_SOIL", "ZONE_SOIL", "ZONE_SOIL Namelist", "ZONE_SOIL Namelist", reset<SoilParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("ZONESOILON", p.ZONESOILON);
       g.real("KW", p.KW);
       g.real("SATURATION", p.SATURATION);
       g.real("PERMEABILITY", p.PERMEABILITY);
       g.real("PORO", p.PORO);
       g.real("Z_SOIL", p.Z_SOIL);
     },
     [](const Params&, GroupChecks&) {}},
    {"SENSOR_DYNAMICPADDLE", "SENSOR_DYNAMICPADDLE", "SENSOR_DYNAMICPADDLE Namelist",
     "SENSOR_DYNAMICPADDLE Namelist", reset<SensorPaddleParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("SENSOR_DYNAMICPADDLEON", p.SENSOR_DYNAMICPADDLEON);
       g.boolean("WRITEBIN_DP", p.WRITEBIN_DP);
     },
     [](const Params&, GroupChecks&) {}},
    {"TURBULENCE", "TURBULENCE", "TURBULENCE Namelist-2", "TURBULENCE Namelist-3",
     reset<TurbulenceParameter>,
     [](Params& p, nml::Group& g) {
       g.text("KEMODEL", p.KEMODEL);
       g.real("TICF", p.TICF);
       g.real("EDDYCOEF", p.EDDYCOEF);
       g.integer("KOPEN", p.KOPEN);
       g.boolean("ISEXNONTURBAREA", p.ISEXNONTURBAREA);
       g.integer("LOWTURBLENGTH", p.LOWTURBLENGTH);
     },
     [](const Params& p, GroupChecks& c) {
       keyword(c, "kemodel", p.KEMODEL, {"k-epsilon", "k-epsilon-anisotropic", "none"});
       non_negative(c, "ticf", p.TICF);
       // The k-epsilon limiter divides by EDDYCOEF*XNU: zero is refused too.
       if (p.EDDYCOEF <= 0) c.fail("eddycoef", p.EDDYCOEF, kMustBePositiveReal);
     }},
    {"BOUNDARY", "BOUNDARY", "BOUNDARY Namelist", "BOUNDARY Namelist", reset<BoundaryParameter>,
     [](Params& p, nml::Group& g) {
       g.text("WEAK_REFLEXION", p.WEAK_REFLEXION);
       g.text("SOMMERFIELD", p.SOMMERFIELD);
       g.text("SLIP_SOLID_BOUNDARY", p.SLIP_SOLID_BOUNDARY);
       g.boolean("ROUGH_SOLID_BOUNDARY", p.ROUGH_SOLID_BOUNDARY);
       g.real("SD", p.SD);
       g.integer("NKS", p.NKS);
       g.real("H0R", p.H0R);
     },
     [](const Params& p, GroupChecks& c) {
       keyword(c, "weak_reflexion", p.WEAK_REFLEXION,
               {"no-reflexion", "reflexion", "mass-reflexion", "none"});
       keyword(c, "sommerfield", p.SOMMERFIELD, {"standard", "varesko", "none"});
       keyword(c, "slip_solid_boundary", p.SLIP_SOLID_BOUNDARY,
               {"logartimic", "free-displacement", "no-displacement", "none"});
     }},
    {"SPONGELAYER", "SPONGE_LAYER", "SPONGELAYER Namelist", "SPONGELAYER Namelist",
     reset<SpongeParameter>,
     [](Params& p, nml::Group& g) {
       g.text("SPONGE_LAYER", p.SPONGE_LAYER);
       g.integer("ISP", p.ISP);
       g.integer("ISP2", p.ISP2);
     },
     [](const Params& p, GroupChecks& c) {
       keyword(c, "sponge_layer", p.SPONGE_LAYER,
               {"right-boundary", "left-boundary", "both-boundaries", "between-both-boundaries",
                "none"});
       non_negative(c, "isp", p.ISP);
       non_negative(c, "isp2", p.ISP2);
     }},
    {"FREESURFACE_TRACKING", "FREESURFACE_TRACKING", "FREESURFACE_TRACKING Namelist",
     "FREESURFACE_TRACKING Namelist", reset<FreeSurfaceParameter>,
     [](Params& p, nml::Group& g) {
       g.text("FREESURFACE_METHOD", p.FREESURFACE_METHOD);
       g.boolean("KEEP_PARTIAL_CELLS", p.KEEP_PARTIAL_CELLS);
     },
     [](const Params& p, GroupChecks& c) {
       keyword(c, "freesurface_method", p.FREESURFACE_METHOD,
               {"vof", "vof-eta", "mac", "young", "none"});
     }},
    {"RESTART", "RESTART", "RESTART Namelist", "RESTART Namelist", reset<RestartParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("RESTARTON", p.RESTARTON);
       g.boolean("ACTIVATERESTARTREAD", p.ACTIVATERESTARTREAD);
       g.real("TINIT_RESTART", p.TINIT_RESTART);
       g.real("TEND_RESTART", p.TEND_RESTART);
       g.real("FREQ_RESTART", p.FREQ_RESTART);
     },
     [](const Params& p, GroupChecks& c) { before_end(c, "tend_restart", p.TEND_RESTART, p); }},
    {"ZONE_PRESSURE", "ZONE_PRESSURE", "ZONE_PRESSURE Namelist-2", "ZONE_PRESSURE Namelist-3",
     reset<ZonePressureParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("ZONEPRESSUREON", p.ZONEPRESSUREON);
       g.boolean("WRITEBIN_ZONEPRESSURE", p.WRITEBIN_ZONEPRESSURE);
       g.real("X_PRES_INI_M", p.X_PRES_INI_M);
       g.real("X_PRES_FIN_M", p.X_PRES_FIN_M);
       g.real("Y_PRES_INI_M", p.Y_PRES_INI_M);
       g.real("Y_PRES_FIN_M", p.Y_PRES_FIN_M);
       g.real("TINIT_ZONEPRESSURE", p.TINIT_ZONEPRESSURE);
       g.real("TEND_ZONEPRESSURE", p.TEND_ZONEPRESSURE);
       g.real("FREQ_ZONEPRESSURE", p.FREQ_ZONEPRESSURE);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "x_pres_ini_m", p.X_PRES_INI_M);
       non_negative(c, "x_pres_fin_m", p.X_PRES_FIN_M);
       non_negative(c, "y_pres_ini_m", p.Y_PRES_INI_M);
       non_negative(c, "y_pres_fin_m", p.Y_PRES_FIN_M);
       before_end(c, "tend_ZonePressure", p.TEND_ZONEPRESSURE, p);
     }},
    {"ZONE_RUNUP", "ZONE_RUNUP", "ZONE_RUNUP Namelist", "ZONE_RUNUP Namelist",
     reset<ZoneRunupParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("ZONERUNUPON", p.ZONERUNUPON);
       g.boolean("WRITEBIN_ZONERUNUP", p.WRITEBIN_ZONERUNUP);
       g.boolean("ACTIVATE_ZONERUP_POROS", p.ACTIVATE_ZONERUP_POROS);
       g.real("X_RUN_INI_M", p.X_RUN_INI_M);
       g.real("X_RUN_FIN_M", p.X_RUN_FIN_M);
       g.real("Y_RUN_INI_M", p.Y_RUN_INI_M);
       g.real("Y_RUN_FIN_M", p.Y_RUN_FIN_M);
       g.real("TINIT_ZONERUNUP", p.TINIT_ZONERUNUP);
       g.real("TEND_ZONERUNUP", p.TEND_ZONERUNUP);
       g.real("FREQ_ZONERUNUP", p.FREQ_ZONERUNUP);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "x_run_ini_m", p.X_RUN_INI_M);
       non_negative(c, "x_run_fin_m", p.X_RUN_FIN_M);
       non_negative(c, "y_run_ini_m", p.Y_RUN_INI_M);
       non_negative(c, "y_run_fin_m", p.Y_RUN_FIN_M);
       before_end(c, "tend_ZoneRunup", p.TEND_ZONERUNUP, p);
     }},
    {"ZONE_Q", "ZONE_Q", "ZONE_Q Namelist", "ZONE_Q Namelist", reset<ZoneQParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("ZONEQON", p.ZONEQON);
       g.boolean("WRITEBIN_ZONEQ", p.WRITEBIN_ZONEQ);
       g.boolean("ACTIVATE_ZONEQ_POROS", p.ACTIVATE_ZONEQ_POROS);
       g.real("X_Q_INI_M", p.X_Q_INI_M);
       g.real("X_Q_FIN_M", p.X_Q_FIN_M);
       g.real("Y_Q_INI_M", p.Y_Q_INI_M);
       g.real("Y_Q_FIN_M", p.Y_Q_FIN_M);
       g.real("TINIT_ZONEQ", p.TINIT_ZONEQ);
       g.real("TEND_ZONEQ", p.TEND_ZONEQ);
       g.real("FREQ_ZONEQ", p.FREQ_ZONEQ);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "x_q_ini_m", p.X_Q_INI_M);
       non_negative(c, "x_q_fin_m", p.X_Q_FIN_M);
       non_negative(c, "y_q_ini_m", p.Y_Q_INI_M);
       non_negative(c, "y_q_fin_m", p.Y_Q_FIN_M);
       before_end(c, "tend_ZoneQ", p.TEND_ZONEQ, p);
     }},
    {"ENVELOPE", "ENVELOPE", "ENVELOPE Namelist-1", "ENVELOPE Namelist-3", reset<EnvelopeParameter>,
     [](Params& p, nml::Group& g) {
       g.boolean("ENVELOPEON", p.ENVELOPEON);
       g.boolean("WRITEBIN_ENVELOPE", p.WRITEBIN_ENVELOPE);
       g.real("X_ENV_INI_M", p.X_ENV_INI_M);
       g.real("X_ENV_FIN_M", p.X_ENV_FIN_M);
       g.real("Y_ENV_INI_M", p.Y_ENV_INI_M);
       g.real("Y_ENV_FIN_M", p.Y_ENV_FIN_M);
       g.real("TINIT_ENVELOPE", p.TINIT_ENVELOPE);
       g.real("TEND_ENVELOPE", p.TEND_ENVELOPE);
       g.real("FREQ_ENVELOPE", p.FREQ_ENVELOPE);
     },
     [](const Params& p, GroupChecks& c) {
       non_negative(c, "x_env_ini_m", p.X_ENV_INI_M);
       non_negative(c, "x_env_fin_m", p.X_ENV_FIN_M);
       non_negative(c, "y_env_ini_m", p.Y_ENV_INI_M);
       non_negative(c, "y_env_fin_m", p.Y_ENV_FIN_M);
       before_end(c, "tend_envelope", p.TEND_ENVELOPE, p);
     }},
}};

}  // namespace

std::span<const GroupDef> case_groups() {
  return kGroups;
}

}  // namespace tessola
