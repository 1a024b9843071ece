#include "input/groups.hpp"

#include <array>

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

void GroupChecks::fail(std::string_view key, bool value, std::string_view why) {
  line(key, value ? "T" : "F", why);
}

void GroupChecks::fail_keyword(std::string_view key, const std::string& value) {
  std::string padded = value;
  if (padded.size() < 256) padded.resize(256, ' ');
  line(key, padded, " not implemented!");
}

namespace {

// ---------------------------------------------------------------------------
// Building the table.

constexpr Rule none() {
  return {};
}
constexpr Rule rule(Check c, const char* text, const char* why = nullptr) {
  Rule r;
  r.check = c;
  r.text = text;
  r.why = why;
  return r;
}
constexpr Rule codes(const char* text, std::span<const int> list) {
  Rule r = rule(Check::Codes, text);
  r.codes = list;
  return r;
}
constexpr Rule words(const char* text, std::span<const char* const> list) {
  Rule r = rule(Check::Words, text);
  r.words = list;
  return r;
}

constexpr KeyDef key(const char* name, KeyType type, Rule r, const char* meaning,
                     const char* note) {
  KeyDef k{name, type};
  k.rule = r;
  k.meaning = meaning;
  k.note = note;
  return k;
}
constexpr KeyDef real(const char* name, double Params::*v, Rule r, const char* meaning,
                      const char* note = nullptr) {
  KeyDef k = key(name, KeyType::Real, r, meaning, note);
  k.real = v;
  return k;
}
constexpr KeyDef integer(const char* name, int Params::*v, Rule r, const char* meaning,
                         const char* note = nullptr) {
  KeyDef k = key(name, KeyType::Integer, r, meaning, note);
  k.integer = v;
  return k;
}
constexpr KeyDef logical(const char* name, bool Params::*v, const char* meaning,
                         const char* note = nullptr) {
  KeyDef k = key(name, KeyType::Logical, none(), meaning, note);
  k.logical = v;
  return k;
}
constexpr KeyDef text(const char* name, std::string Params::*v, Rule r, const char* meaning) {
  KeyDef k = key(name, KeyType::Text, r, meaning, nullptr);
  k.text = v;
  return k;
}
constexpr KeyDef sides(const char* name, SideTable Params::*v, const char* meaning) {
  KeyDef k = key(name, KeyType::SideReals, none(), meaning, nullptr);
  k.sides = v;
  return k;
}
constexpr KeyDef sensors(const char* name, SensorTable Params::*v, const char* meaning,
                         const char* note = nullptr) {
  KeyDef k = key(name, KeyType::SensorReals, none(), meaning, note);
  k.sensors = v;
  return k;
}

template <class G>
void reset(Params& p) {
  static_cast<G&>(p) = G{};
}

using P = Params;
using C = Check;

// Side types each side knows; anything else would leave the side without a
// rule (and its pressure at 0).
constexpr int kLeftSides[] = {1, 2, 3, 4, 5, 6, 7};
constexpr int kRightSides[] = {1, 2, 3, 4, 5, 6};
constexpr int kBottomSides[] = {1, 2, 3, 4, 5, 6, 7};
constexpr int kTopSides[] = {1, 2, 3, 4, 5, 6};

constexpr const char* kWaveTypes[] = {"static-paddle", "dynamic-paddle", "constant-mass", "none"};
constexpr const char* kGenerationSides[] = {"left", "right", "none"};
constexpr const char* kTurbulenceModels[] = {"k-epsilon", "k-epsilon-anisotropic", "none"};
constexpr const char* kReflexions[] = {"no-reflexion", "reflexion", "mass-reflexion", "none"};
constexpr const char* kRadiations[] = {"standard", "varesko", "none"};
constexpr const char* kWallLaws[] = {"logartimic", "free-displacement", "no-displacement", "none"};
constexpr const char* kSponges[] = {"right-boundary", "left-boundary", "both-boundaries",
                                    "between-both-boundaries", "none"};
constexpr const char* kPressureSolvers[] = {"iccg", "multigrid"};
constexpr const char* kSurfaceMethods[] = {"vof", "vof-eta", "mac", "young", "none"};

constexpr KeyDef kNumeric[] = {
    real("DELT", &P::DELT, rule(C::Positive, "delt"), "first time step (s); then the current step"),
    real("TWFIN", &P::TWFIN, rule(C::NonNegative, "twfin", kMustBeNonNegative),
         "final simulated time (s)"),
    real("ALPHA", &P::ALPHA, rule(C::Unit, "alpha"),
         "upwind weight of the momentum advection: 0 centred, 1 donor cell"),
    real("BETA", &P::BETA, none(), "weight of the donor-acceptor surface step"),
    integer("KL", &P::KL, codes("kl", kLeftSides),
            "type of the left side: 1 free-slip wall, 2 no-slip wall, 3 outflow, 4 periodic, 5 "
            "prescribed pressure `PBC`, 6 wave generation, 7 fixed turbulent inflow",
            "4 needs `KR` = 4"),
    integer("KR", &P::KR, codes("kr", kRightSides),
            "type of the right side: 1 free-slip wall, 2 no-slip wall, 3 absorbing outflow, 4 "
            "periodic, 5 prescribed pressure `PBC`, 6 prescribed inflow `UINF`(4) or generation",
            "4 needs `KL` = 4"),
    integer("KT", &P::KT, codes("kt", kTopSides),
            "type of the top side: 1 free-slip wall, 2 no-slip wall, 3 outflow, 4 periodic, 5 "
            "prescribed pressure `PBC`, 6 prescribed inflow `VINF`(2)"),
    integer("KB", &P::KB, codes("kb", kBottomSides),
            "type of the bottom side: 1 free-slip wall, 2 no-slip wall, 3 outflow, 4 periodic, 5 "
            "prescribed pressure `PBC`, 6 prescribed vertical velocity `VINF`(1), 7 wall row"),
    real("AUTOT", &P::AUTOT, none(),
         "non-zero: automatic time step with repetition of a cycle that broke the limits; 0: "
         "fixed step `DELT`"),
    integer("NPACK", &P::NPACK, none(), "option of the donor-acceptor surface step"),
    real("CON", &P::CON, rule(C::PositiveHalf, "con", kMustBeHalf),
         "Courant number of the automatic time step"),
    real("DTMAX", &P::DTMAX, rule(C::Positive, "dtmax"), "largest time step (s)"),
    integer("IDIV", &P::IDIV, none(), "option of the donor-acceptor surface step"),
    real("ERRICCG", &P::ERRICCG, rule(C::Positive, "erriccg"),
         "convergence tolerance of the pressure solver"),
    real("FCVLIM", &P::FCVLIM, rule(C::Half, "FCVLIM"),
         "limit of the fluid fraction moved through a face in one step; raised to 1.3 `CON` "
         "when smaller"),
    real("FRCTN", &P::FRCTN, rule(C::Unit, "FRCTN"),
         "fraction of `RHOF` below which a face carries no velocity"),
    logical("CONSERVE", &P::CONSERVE, "conservative form of the momentum advection"),
    integer("ITMXICCG", &P::ITMXICCG, rule(C::AtLeastOne, "itmxiccg"),
            "largest number of pressure-solver iterations in one step"),
    logical("SYM", &P::SYM, "set false when a side has prescribed pressure; no other use"),
    real("MAXVELUCOMP", &P::MAXVELUCOMP, rule(C::Positive, "maxvelucomp"),
         "largest horizontal velocity (m/s); a larger one is cut (see `SETVELTOZERO`)"),
    real("MAXVELVCOMP", &P::MAXVELVCOMP, rule(C::Positive, "maxvelvcomp"),
         "largest vertical velocity (m/s)"),
    logical("SETVELTOZERO", &P::SETVELTOZERO,
            "a velocity above its limit is set to 0 (T) or to the limit (F)"),
    text("PRESSURE_SOLVER", &P::PRESSURE_SOLVER, words("pressure_solver", kPressureSolvers),
         "pressure solver: 'iccg' conjugate gradients with incomplete Cholesky, 'multigrid' "
         "conjugate gradients with a multigrid cycle (iterations nearly independent of the mesh "
         "size; same tolerance `ERRICCG`, same iteration limits)"),
};

constexpr KeyDef kFluid[] = {
    real("XNU", &P::XNU, rule(C::NonNegative, "xnu"),
         "kinematic viscosity (m²/s); 0 with a k-epsilon model becomes 1.0e-6"),
    integer("ICYL", &P::ICYL, rule(C::Binary, "icyl", kMustBeBinary),
            "1: axisymmetric coordinates, 0: plane"),
    real("GX", &P::GX, none(), "gravity along x (m/s²)"),
    real("GY", &P::GY, none(),
         "gravity along y (m/s²), negative downward; -`GY` is the g of the long-wave celerity "
         "sqrt(g h) with which the generating and absorbing sides move water",
         "below 0 when a side takes the long-wave celerity: `KR` = 3, `KR` = 6 generating on the "
         "right, "
         "`KL` = 6 with 'static-paddle', `KL` = 3 with `SOMMERFIELD` = 'varesko', "
         "`WEAK_REFLEXION` = 'reflexion', an absorbing moving paddle (`AA1` = 1)"),
    real("UI", &P::UI, none(), "initial horizontal velocity of the water (m/s)"),
    real("VI", &P::VI, none(), "initial vertical velocity of the water (m/s)"),
    real("PSAT", &P::PSAT, none(), "reference pressure of empty cells (Pa)"),
    real("RHOF", &P::RHOF, rule(C::Positive, "rhof"), "fluid density (kg/m³)"),
    sides("UINF", &P::UINF,
          "prescribed horizontal velocity per side: 1 bottom, 2 top, 3 left, 4 right"),
    sides("VINF", &P::VINF, "prescribed vertical velocity per side, same order"),
    sides("PBC", &P::PBC, "prescribed pressure per side (side type 5), same order"),
};

constexpr KeyDef kMesh[] = {
    text("MESH_NAME", &P::MESH_NAME, none(), "mesh file; 'none' reads \"Mesh.mes\""),
};

constexpr KeyDef kWave[] = {
    real("AA", &P::AA, rule(C::NonNegative, "aa"),
         "gain of the active absorption of a generating side (dimensionless; 1 absorbs fully, "
         "0 not at all); with 'constant-mass' the inflow velocity (m/s), the discharge being "
         "`H0`·`AA`; under a k-epsilon model the wave amplitude that sets the velocity scale "
         "of the inflow turbulence (m); with a timed top side (`KT` = 7) the time after which the "
         "viscosity is switched off (s)"),
    real("H0", &P::H0, rule(C::NonNegative, "h0"),
         "still-water depth (m); with a timed top side (`KT` = 7) the time after which the top "
         "becomes a free-slip wall (s)"),
    text("WAVE_TYPE", &P::WAVE_TYPE, words("wave_type", kWaveTypes), "kind of wave generation"),
    text("WAVE_GENERATION_SIDE", &P::WAVE_GENERATION_SIDE,
         words("wave_generation_side", kGenerationSides), "side of the wave generator"),
    real("AA1", &P::AA1, none(),
         "switch of a moving paddle: 1 absorbs the waves that come back to it, any other value "
         "drives it along its series alone"),
    real("PADDLE_BEGIN", &P::PADDLE_BEGIN, none(), "rest position of the moving paddle (m)"),
    real("PADDLE_MAX", &P::PADDLE_MAX, none(), "largest x the moving paddle reaches (m)"),
    real("XXT", &P::XXT, none(), "wave period (s); read from \"info_ext.in\" with the series"),
};

constexpr KeyDef kOutput[] = {
    integer("IBG", &P::IBG, rule(C::NonNegative, "ibg"), "first column of the snapshots"),
    integer("IEG", &P::IEG, rule(C::NonNegative, "ieg"),
            "last column of the snapshots; 0: the mesh's last face", "at most the mesh's imax"),
    integer("JBG", &P::JBG, rule(C::NonNegative, "jbg"), "first row of the snapshots"),
    integer("JEG", &P::JEG, rule(C::NonNegative, "jeg"),
            "last row of the snapshots; 0: the mesh's last face", "at most the mesh's jmax"),
    integer("INTERX", &P::INTERX, none(), "step between snapshot columns; 0 or less: 1"),
    integer("INTERY", &P::INTERY, none(), "step between snapshot rows; 0 or less: 1"),
    logical("WRITEON", &P::WRITEON, "field snapshots on"),
    logical("WRITEBIN_OUTPUT", &P::WRITEBIN_OUTPUT, "snapshots as binary streams instead of text"),
    real("TINIT_OUTPUT", &P::TINIT_OUTPUT, none(), "first snapshot time (s)"),
    real("TEND_OUTPUT", &P::TEND_OUTPUT, rule(C::BeforeEnd, "tend_output"),
         "last snapshot time (s)"),
    real("FREQ_OUTPUT", &P::FREQ_OUTPUT, none(),
         "interval between snapshots (s); 0 or less: every cycle"),
    integer("NUMBER_LINES", &P::NUMBER_LINES, none(),
            "snapshots per file set; 0 or less: one set for the run"),
    integer("START_NUMBER_LINES", &P::START_NUMBER_LINES,
            rule(C::NonNegative, "start_number_lines"), "number of the first snapshot file set"),
    logical("TOREAL4", &P::TOREAL4, "binary snapshots in single precision"),
    logical("WRITE_VOF", &P::WRITE_VOF, "snapshots of the fluid fraction (\"filesVof\")"),
    logical("WRITE_U", &P::WRITE_U, "snapshots of the horizontal velocity (\"filesU\")"),
    logical("WRITE_W", &P::WRITE_W, "snapshots of the vertical velocity (\"filesW\")"),
    logical("WRITE_PRESSURE", &P::WRITE_PRESSURE, "snapshots of the pressure (\"filesPressure\")"),
    logical("WRITE_K", &P::WRITE_K, "snapshots of the turbulence velocity scale (\"filesK\")"),
    logical("WRITE_VORTEX", &P::WRITE_VORTEX, "snapshots of the vorticity (\"filesVortex\")"),
};

constexpr KeyDef kSensorFreeSurface[] = {
    logical("SENSOR_FREESURFACEON", &P::SENSOR_FREESURFACEON,
            "free-surface gauges on (\"Sensor_freeSurface/heigN\")"),
    logical("WRITEBIN_FS", &P::WRITEBIN_FS, "gauge records as binary streams"),
    integer("NUM_FS_SENSOR", &P::NUM_FS_SENSOR, rule(C::SensorCount, "num_fs_sensor"),
            "number of gauges"),
    sensors("XOUT_FS", &P::XOUT_FS, "x of each gauge (m), increasing",
            "inside the mesh, in increasing order; a negative first entry puts gauge 1 in "
            "column 1"),
    real("TINIT_FS_SENSOR", &P::TINIT_FS_SENSOR, rule(C::NonNegative, "tinit_fs_sensor"),
         "records after this time (s)"),
    real("TEND_FS_SENSOR", &P::TEND_FS_SENSOR, rule(C::NonNegative, "tend_fs_sensor"),
         "records before this time (s)"),
    real("FREQ_FS_SENSOR", &P::FREQ_FS_SENSOR, none(),
         "interval between records (s); 0 or less: every cycle"),
};

constexpr KeyDef kSensorVelocity[] = {
    logical("SENSOR_VELOCITYON", &P::SENSOR_VELOCITYON,
            "velocity profiles on (\"Sensor_uHorizontal/xuN\", \"Sensor_vVertical/xvN\")"),
    logical("WRITEBIN_SENSOR", &P::WRITEBIN_SENSOR, "profile records as binary streams"),
    integer("NUM_V_SENSOR", &P::NUM_V_SENSOR, rule(C::SensorCount, "num_v_sensor"),
            "number of profiles; profile s lies in the column of free-surface gauge s",
            "at most `NUM_FS_SENSOR` when on"),
    sensors("XOUT_V", &P::XOUT_V, "accepted and not used: the gauges' columns are used"),
    real("TINIT_V_SENSOR", &P::TINIT_V_SENSOR, rule(C::NonNegative, "tinit_v_sensor"),
         "records after this time (s)"),
    real("TEND_V_SENSOR", &P::TEND_V_SENSOR, rule(C::NonNegative, "tend_v_sensor"),
         "records before this time (s)"),
    real("FREQ_V_SENSOR", &P::FREQ_V_SENSOR, none(),
         "interval between records (s); 0 or less: every cycle"),
};

constexpr KeyDef kSensorPressure[] = {
    logical("SENSOR_PRESSUREON", &P::SENSOR_PRESSUREON, "pressure profiles on (\"Sensor_p/pN\")"),
    logical("WRITEBIN_SENSORP", &P::WRITEBIN_SENSORP, "profile records as binary streams"),
    integer("NUM_P_SENSOR", &P::NUM_P_SENSOR, rule(C::SensorCount, "num_p_sensor"),
            "number of profiles; profile s lies in the column of free-surface gauge s",
            "at most `NUM_FS_SENSOR` when on"),
    sensors("XOUT_P", &P::XOUT_P, "accepted and not used: the gauges' columns are used"),
    real("TINIT_P_SENSOR", &P::TINIT_P_SENSOR, rule(C::NonNegative, "tinit_p_sensor"),
         "records after this time (s)"),
    real("TEND_P_SENSOR", &P::TEND_P_SENSOR, rule(C::NonNegative, "tend_p_sensor"),
         "records before this time (s)"),
    real("FREQ_P_SENSOR", &P::FREQ_P_SENSOR, none(),
         "interval between records (s); 0 or less: every cycle"),
};

constexpr KeyDef kSoil[] = {
    logical("ZONESOILON", &P::ZONESOILON, "a soil layer under the bed"),
    real("KW", &P::KW, rule(C::Positive, "kw"), "compressibility of the pore water"),
    real("SATURATION", &P::SATURATION, rule(C::Unit, "saturation"),
         "degree of saturation of the soil"),
    real("PERMEABILITY", &P::PERMEABILITY, rule(C::Positive, "permeability"),
         "permeability of the soil (m/s)"),
    real("PORO", &P::PORO, rule(C::PositiveUnit, "poro", kMustBeUnit), "porosity of the soil"),
    real("Z_SOIL", &P::Z_SOIL, none(), "top row of the soil layer"),
};

constexpr KeyDef kSensorPaddle[] = {
    logical("SENSOR_DYNAMICPADDLEON", &P::SENSOR_DYNAMICPADDLEON,
            "record of the moving paddle (\"DynamicPaddle/heig_at_wave_paddle\")"),
    logical("WRITEBIN_DP", &P::WRITEBIN_DP, "paddle record as a binary stream"),
};

constexpr KeyDef kTurbulence[] = {
    text("KEMODEL", &P::KEMODEL, words("kemodel", kTurbulenceModels), "turbulence model"),
    real("TICF", &P::TICF, rule(C::NonNegative, "ticf"), "intensity of the initial turbulence"),
    real("EDDYCOEF", &P::EDDYCOEF, rule(C::Positive, "eddycoef"),
         "largest eddy viscosity as a multiple of `XNU`"),
    integer("KOPEN", &P::KOPEN, none(), "accepted and not used"),
    logical("ISEXNONTURBAREA", &P::ISEXNONTURBAREA, "accepted and not used"),
    integer("LOWTURBLENGTH", &P::LOWTURBLENGTH, none(), "accepted and not used"),
};

constexpr KeyDef kBoundary[] = {
    text("WEAK_REFLEXION", &P::WEAK_REFLEXION, words("weak_reflexion", kReflexions),
         "reflection correction of the generating boundary"),
    text("SOMMERFIELD", &P::SOMMERFIELD, words("sommerfield", kRadiations),
         "radiation condition of an outflow side"),
    text("SLIP_SOLID_BOUNDARY", &P::SLIP_SOLID_BOUNDARY, words("slip_solid_boundary", kWallLaws),
         "wall treatment of the momentum step"),
    logical("ROUGH_SOLID_BOUNDARY", &P::ROUGH_SOLID_BOUNDARY, "rough walls (roughness `NKS`·`SD`)",
            "needs `NKS`·`SD` above 0"),
    real("SD", &P::SD, rule(C::NonNegative, "sd"), "grain size of the wall roughness (m)"),
    integer("NKS", &P::NKS, rule(C::NonNegative, "nks"), "roughness height in grain sizes"),
    real("H0R", &P::H0R, none(), "replaced by `H0` after reading"),
};

constexpr KeyDef kSponge[] = {
    text("SPONGE_LAYER", &P::SPONGE_LAYER, words("sponge_layer", kSponges),
         "accepted; the layer is set by `ISP`, `ISP2`"),
    integer("ISP", &P::ISP, rule(C::NonNegative, "isp"), "columns of the sponge layer"),
    integer("ISP2", &P::ISP2, rule(C::NonNegative, "isp2"), "columns of the second sponge layer"),
};

constexpr KeyDef kFreeSurface[] = {
    text("FREESURFACE_METHOD", &P::FREESURFACE_METHOD, words("freesurface_method", kSurfaceMethods),
         "'young': geometric VOF advection; 'vof', 'vof-eta': donor-acceptor step; 'mac', "
         "'none': geometric advection without its start-up"),
    logical("KEEP_PARTIAL_CELLS", &P::KEEP_PARTIAL_CELLS,
            "start partly filled cells of the mesh file with their fluid (F): otherwise they "
            "start empty and the start-up reports the water removed"),
};

constexpr KeyDef kRestart[] = {
    logical("RESTARTON", &P::RESTARTON, "restart dumps on (\"Restart/restart.out\")"),
    logical("ACTIVATERESTARTREAD", &P::ACTIVATERESTARTREAD,
            "resume from the dump in \"Restart\" at start", "needs `RESTARTON`"),
    real("TINIT_RESTART", &P::TINIT_RESTART, none(), "dumps after this time (s)"),
    real("TEND_RESTART", &P::TEND_RESTART, rule(C::BeforeEnd, "tend_restart"),
         "dumps before this time (s)"),
    real("FREQ_RESTART", &P::FREQ_RESTART, none(),
         "interval between dumps (s); 0 or less: every cycle"),
};

constexpr KeyDef kZonePressure[] = {
    logical("ZONEPRESSUREON", &P::ZONEPRESSUREON,
            "pressure on the obstacle faces in the rectangle (\"ZonePressure\")"),
    logical("WRITEBIN_ZONEPRESSURE", &P::WRITEBIN_ZONEPRESSURE, "records as binary streams"),
    real("X_PRES_INI_M", &P::X_PRES_INI_M, rule(C::NonNegative, "x_pres_ini_m"),
         "left edge of the rectangle (m)"),
    real("X_PRES_FIN_M", &P::X_PRES_FIN_M, rule(C::NonNegative, "x_pres_fin_m"),
         "right edge of the rectangle (m)"),
    real("Y_PRES_INI_M", &P::Y_PRES_INI_M, rule(C::NonNegative, "y_pres_ini_m"),
         "bottom edge of the rectangle (m)"),
    real("Y_PRES_FIN_M", &P::Y_PRES_FIN_M, rule(C::NonNegative, "y_pres_fin_m"),
         "top edge of the rectangle (m)"),
    real("TINIT_ZONEPRESSURE", &P::TINIT_ZONEPRESSURE, none(), "first record time (s)"),
    real("TEND_ZONEPRESSURE", &P::TEND_ZONEPRESSURE, rule(C::BeforeEnd, "tend_ZonePressure"),
         "last record time (s)"),
    real("FREQ_ZONEPRESSURE", &P::FREQ_ZONEPRESSURE, none(),
         "interval between records (s); 0 or less: every cycle"),
};

constexpr KeyDef kZoneRunup[] = {
    logical("ZONERUNUPON", &P::ZONERUNUPON, "run-up record of the rectangle (\"ZoneRunup\")"),
    logical("WRITEBIN_ZONERUNUP", &P::WRITEBIN_ZONERUNUP, "record as a binary stream"),
    logical("ACTIVATE_ZONERUP_POROS", &P::ACTIVATE_ZONERUP_POROS, "accepted and not used"),
    real("X_RUN_INI_M", &P::X_RUN_INI_M, rule(C::NonNegative, "x_run_ini_m"),
         "left edge of the rectangle (m)"),
    real("X_RUN_FIN_M", &P::X_RUN_FIN_M, rule(C::NonNegative, "x_run_fin_m"),
         "right edge of the rectangle (m)"),
    real("Y_RUN_INI_M", &P::Y_RUN_INI_M, rule(C::NonNegative, "y_run_ini_m"),
         "bottom edge of the rectangle (m)"),
    real("Y_RUN_FIN_M", &P::Y_RUN_FIN_M, rule(C::NonNegative, "y_run_fin_m"),
         "top edge of the rectangle (m)"),
    real("TINIT_ZONERUNUP", &P::TINIT_ZONERUNUP, none(), "first record time (s)"),
    real("TEND_ZONERUNUP", &P::TEND_ZONERUNUP, rule(C::BeforeEnd, "tend_ZoneRunup"),
         "last record time (s)"),
    real("FREQ_ZONERUNUP", &P::FREQ_ZONERUNUP, none(),
         "interval between records (s); 0 or less: every cycle"),
};

constexpr KeyDef kZoneQ[] = {
    logical("ZONEQON", &P::ZONEQON, "discharge record of the rectangle (\"ZoneQ\")"),
    logical("WRITEBIN_ZONEQ", &P::WRITEBIN_ZONEQ, "record as a binary stream"),
    logical("ACTIVATE_ZONEQ_POROS", &P::ACTIVATE_ZONEQ_POROS, "accepted and not used"),
    real("X_Q_INI_M", &P::X_Q_INI_M, rule(C::NonNegative, "x_q_ini_m"),
         "left edge of the rectangle (m)"),
    real("X_Q_FIN_M", &P::X_Q_FIN_M, rule(C::NonNegative, "x_q_fin_m"),
         "right edge of the rectangle (m)"),
    real("Y_Q_INI_M", &P::Y_Q_INI_M, rule(C::NonNegative, "y_q_ini_m"),
         "bottom edge of the rectangle (m)"),
    real("Y_Q_FIN_M", &P::Y_Q_FIN_M, rule(C::NonNegative, "y_q_fin_m"),
         "top edge of the rectangle (m)"),
    real("TINIT_ZONEQ", &P::TINIT_ZONEQ, none(), "first record time (s)"),
    real("TEND_ZONEQ", &P::TEND_ZONEQ, rule(C::BeforeEnd, "tend_ZoneQ"), "last record time (s)"),
    real("FREQ_ZONEQ", &P::FREQ_ZONEQ, none(),
         "interval between records (s); 0 or less: every cycle"),
};

constexpr KeyDef kEnvelope[] = {
    logical("ENVELOPEON", &P::ENVELOPEON,
            "envelope of the fluid fraction in the rectangle (\"Envelope\")"),
    logical("WRITEBIN_ENVELOPE", &P::WRITEBIN_ENVELOPE, "envelope files as binary streams"),
    real("X_ENV_INI_M", &P::X_ENV_INI_M, rule(C::NonNegative, "x_env_ini_m"),
         "left edge of the rectangle (m)"),
    real("X_ENV_FIN_M", &P::X_ENV_FIN_M, rule(C::NonNegative, "x_env_fin_m"),
         "right edge of the rectangle (m)"),
    real("Y_ENV_INI_M", &P::Y_ENV_INI_M, rule(C::NonNegative, "y_env_ini_m"),
         "bottom edge of the rectangle (m)"),
    real("Y_ENV_FIN_M", &P::Y_ENV_FIN_M, rule(C::NonNegative, "y_env_fin_m"),
         "top edge of the rectangle (m)"),
    real("TINIT_ENVELOPE", &P::TINIT_ENVELOPE, none(), "first update time (s)"),
    real("TEND_ENVELOPE", &P::TEND_ENVELOPE, rule(C::BeforeEnd, "tend_envelope"),
         "last update time (s)"),
    real("FREQ_ENVELOPE", &P::FREQ_ENVELOPE, none(),
         "interval between updates (s); 0 or less: every cycle"),
};

// ---------------------------------------------------------------------------
// Checks that involve several keys.

void sensor_columns(GroupChecks& c, bool on, const char* key, int n, int fs) {
  // Velocity and pressure profile s sit in the column of free-surface gauge s.
  if (on && n > fs) c.fail(key, n, " is invalid; must not exceed num_fs_sensor!");
}

void velocity_extra(const Params& p, GroupChecks& c) {
  sensor_columns(c, p.SENSOR_VELOCITYON, "num_v_sensor", p.NUM_V_SENSOR, p.NUM_FS_SENSOR);
}

void pressure_extra(const Params& p, GroupChecks& c) {
  sensor_columns(c, p.SENSOR_PRESSUREON, "num_p_sensor", p.NUM_P_SENSOR, p.NUM_FS_SENSOR);
}

// The wall law of rough walls takes the logarithm of a distance over the
// roughness height NKS*SD.
void boundary_extra(const Params& p, GroupChecks& c) {
  if (p.ROUGH_SOLID_BOUNDARY && !(p.NKS * p.SD > 0))
    c.fail("rough_solid_boundary", true, " is invalid; rough walls need nks*sd > 0.0!");
}

// Without RESTARTON nothing would be read, and the run would start afresh as
// if the user had not asked to resume.
void restart_extra(const Params& p, GroupChecks& c) {
  if (p.ACTIVATERESTARTREAD && !p.RESTARTON)
    c.fail("activaterestartread", true, " is invalid; resuming needs restarton= T!");
}

const std::array<GroupDef, 19> kGroups = {{
    {"NUMERIC_PARAMETER", "NUMERIC_PARAMETER", "NUMERIC_PARAMETER Namelist",
     "NUMERIC_PARAMETER Namelist", reset<NumericParameter>, kNumeric, nullptr,
     "time stepping, side types and the pressure solver"},
    {"FLUID_PARAMETER", "FLUID_PARAMETER", "FLUID_PARAMETER Namelist-2",
     "FLUID_PARAMETER Namelist-3", reset<FluidParameter>, kFluid, nullptr,
     "the fluid, gravity, initial velocity and prescribed side values"},
    {"MESH", "MESH", "MESH Namelist", "MESH Namelist", reset<MeshParameter>, kMesh, nullptr,
     "the mesh file"},
    {"WAVE_PARAMETER", "WAVE_PARAMETER", "WAVE_PARAMETER Namelist", "WAVE_PARAMETER Namelist",
     reset<WaveParameter>, kWave, nullptr, "wave generation"},
    {"OUTPUT", "OUTPUT", "OUTPUT Namelist", "OUTPUT Namelist", reset<OutputParameter>, kOutput,
     nullptr, "field snapshots"},
    {"SENSOR_FREESURFACE", "SENSOR", "SENSOR_FREESURFACE Namelist", "SENSOR_FREESURFACE Namelist",
     reset<SensorFreeSurfaceParameter>, kSensorFreeSurface, nullptr,
     "free-surface gauges: the water column at given x"},
    {"SENSOR_VELOCITY", "SENSOR", "SENSOR_VELOCITY Namelist", "SENSOR_VELOCITY Namelist",
     reset<SensorVelocityParameter>, kSensorVelocity, velocity_extra,
     "velocity profiles at the gauges"},
    {"SENSOR_PRESSURE", "SENSOR", "SENSOR_PRESSURE Namelist", "SENSOR_PRESSURE Namelist",
     reset<SensorPressureParameter>, kSensorPressure, pressure_extra,
     "pressure profiles at the gauges"},
    {"ZONE_SOIL", "ZONE_SOIL", "ZONE_SOIL Namelist", "ZONE_SOIL Namelist", reset<SoilParameter>,
     kSoil, nullptr, "a soil layer under the bed"},
    {"SENSOR_DYNAMICPADDLE", "SENSOR_DYNAMICPADDLE", "SENSOR_DYNAMICPADDLE Namelist",
     "SENSOR_DYNAMICPADDLE Namelist", reset<SensorPaddleParameter>, kSensorPaddle, nullptr,
     "record of the moving paddle"},
    {"TURBULENCE", "TURBULENCE", "TURBULENCE Namelist-2", "TURBULENCE Namelist-3",
     reset<TurbulenceParameter>, kTurbulence, nullptr, "turbulence model"},
    {"BOUNDARY", "BOUNDARY", "BOUNDARY Namelist", "BOUNDARY Namelist", reset<BoundaryParameter>,
     kBoundary, boundary_extra, "radiation, reflection and wall treatment"},
    {"SPONGELAYER", "SPONGE_LAYER", "SPONGELAYER Namelist", "SPONGELAYER Namelist",
     reset<SpongeParameter>, kSponge, nullptr, "sponge layers"},
    {"FREESURFACE_TRACKING", "FREESURFACE_TRACKING", "FREESURFACE_TRACKING Namelist",
     "FREESURFACE_TRACKING Namelist", reset<FreeSurfaceParameter>, kFreeSurface, nullptr,
     "how the free surface moves"},
    {"RESTART", "RESTART", "RESTART Namelist", "RESTART Namelist", reset<RestartParameter>,
     kRestart, restart_extra, "restart dumps and resuming"},
    {"ZONE_PRESSURE", "ZONE_PRESSURE", "ZONE_PRESSURE Namelist-2", "ZONE_PRESSURE Namelist-3",
     reset<ZonePressureParameter>, kZonePressure, nullptr, "pressure on obstacle faces"},
    {"ZONE_RUNUP", "ZONE_RUNUP", "ZONE_RUNUP Namelist", "ZONE_RUNUP Namelist",
     reset<ZoneRunupParameter>, kZoneRunup, nullptr, "run-up record"},
    {"ZONE_Q", "ZONE_Q", "ZONE_Q Namelist", "ZONE_Q Namelist", reset<ZoneQParameter>, kZoneQ,
     nullptr, "discharge record"},
    {"ENVELOPE", "ENVELOPE", "ENVELOPE Namelist-1", "ENVELOPE Namelist-3", reset<EnvelopeParameter>,
     kEnvelope, nullptr, "envelope of the fluid fraction"},
}};

bool is_word(const std::string& v, std::span<const char* const> list) {
  std::string s = v;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (const char* w : list)
    if (s == w) return true;
  return false;
}

std::string codes_text(std::span<const int> list) {
  std::string s;
  for (int c : list) s += (s.empty() ? "" : ", ") + std::to_string(c);
  return s;
}

const char* usual_why(Check c, bool is_integer) {
  switch (c) {
    case Check::NonNegative:
    case Check::Positive:
    case Check::AtLeastOne:
      return is_integer ? kMustBePositiveInt : kMustBePositiveReal;
    case Check::Unit:
    case Check::PositiveUnit:
      return kMustBeUnit;
    case Check::Half:
    case Check::PositiveHalf:
      return kMustBeHalf;
    case Check::BeforeEnd:
      return kMustBeBeforeEnd;
    case Check::Binary:
      return kMustBeBinary;
    default:
      return "";
  }
}

// False when v breaks the rule (integers and reals alike).
bool holds(Check c, double v, const Params& p) {
  switch (c) {
    case Check::NonNegative:
      return v >= 0;
    case Check::Positive:
      return v > 0;
    case Check::Unit:
      return v >= 0 && v <= 1;
    case Check::PositiveUnit:
      return v > 0 && v <= 1;
    case Check::Half:
      return v >= 0 && v <= 0.5;
    case Check::PositiveHalf:
      return v > 0 && v <= 0.5;
    case Check::BeforeEnd:
      return v >= 0 && v <= p.TWFIN;
    case Check::Binary:
      return v == 0 || v == 1;
    case Check::AtLeastOne:
      return v >= 1;
    case Check::SensorCount:
      return v >= 0 && v <= kMaxSensors;
    default:
      return true;
  }
}

void check_key(const KeyDef& k, const Params& p, GroupChecks& c) {
  const Rule& r = k.rule;
  if (r.check == Check::None) return;
  const char* why = r.why;
  switch (k.type) {
    case KeyType::Real: {
      const double v = p.*k.real;
      if (!holds(r.check, v, p)) c.fail(r.text, v, why ? why : usual_why(r.check, false));
      return;
    }
    case KeyType::Integer: {
      const int v = p.*k.integer;
      if (r.check == Check::Codes) {
        for (int code : r.codes)
          if (v == code) return;
        c.fail(r.text, v, " is invalid; must be one of " + codes_text(r.codes) + "!");
      } else if (r.check == Check::SensorCount) {
        if (v < 0)
          c.fail(r.text, v, kMustBePositiveInt);
        else if (v > kMaxSensors)
          c.fail(r.text, v, " is invalid; must be between 0 and 300!");
      } else if (!holds(r.check, v, p)) {
        c.fail(r.text, v, why ? why : usual_why(r.check, true));
      }
      return;
    }
    case KeyType::Text:
      if (r.check == Check::Words && !is_word(p.*k.text, r.words))
        c.fail_keyword(r.text, p.*k.text);
      return;
    default:
      return;
  }
}

}  // namespace

std::span<const GroupDef> case_groups() {
  return kGroups;
}

void bind_keys(const GroupDef& group, Params& p, nml::Group& g) {
  for (const KeyDef& k : group.keys) {
    switch (k.type) {
      case KeyType::Real:
        g.real(k.name, p.*k.real);
        break;
      case KeyType::Integer:
        g.integer(k.name, p.*k.integer);
        break;
      case KeyType::Logical:
        g.boolean(k.name, p.*k.logical);
        break;
      case KeyType::Text:
        g.text(k.name, p.*k.text);
        break;
      case KeyType::SideReals:
        g.real_array(k.name, &(p.*k.sides)[1], 1, 4);
        break;
      case KeyType::SensorReals:
        g.real_array(k.name, &(p.*k.sensors)[1], 1, kMaxSensors);
        break;
    }
  }
}

void check_keys(const GroupDef& group, const Params& p, GroupChecks& checks) {
  for (const KeyDef& k : group.keys) check_key(k, p, checks);
  if (group.extra) group.extra(p, checks);
}

}  // namespace tessola
