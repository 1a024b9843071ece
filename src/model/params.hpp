// The case keys, one struct per parameter group, each holding its defaults.
// A group's defaults routine is a plain assignment from a default-constructed
// group (set_defaults in input/), so a key keeps its default only when the
// group or the key is absent from the case file.
#pragma once

#include <array>
#include <string>

#include "model/options.hpp"

namespace tessola {

struct NumericParameter {
  double DELT = double(0.005f);
  double TWFIN = 0.0;
  double ALPHA = double(0.3f);
  double BETA = 1.0;
  int KL = 1, KR = 1, KT = 1, KB = 1;
  double AUTOT = 1.0;
  int NPACK = 0;
  double CON = double(0.3f);
  double DTMAX = 0.5;
  int IDIV = 0;
  double ERRICCG = 1.0e-8;
  double FCVLIM = double(0.39f);
  double FRCTN = double(0.01f);
  bool CONSERVE = false;
  int ITMXICCG = 500;
  bool SYM = true;
  double MAXVELUCOMP = 15.0;
  double MAXVELVCOMP = 15.0;
  bool SETVELTOZERO = true;
  std::string PRESSURE_SOLVER = "iccg";
  PressureSolver pressure_solver = PressureSolver::Iccg;
};

// Side-indexed tables: 1 bottom, 2 top, 3 left, 4 right (element 0 unused).
using SideTable = std::array<double, 5>;

struct FluidParameter {
  double XNU = double(1.0e-6f);
  int ICYL = 0;
  double GX = 0.0;
  double GY = double(-9.81f);
  double UI = 0.0, VI = 0.0;
  double PSAT = 0.0;
  double RHOF = 1.0;
  SideTable UINF{}, VINF{}, PBC{};
};

struct MeshParameter {
  std::string MESH_NAME = "none";
};

// AA, H0 and AA1 mean different things in different cases; read them through the named
// functions below the groups, which say which meaning a stage takes.
struct WaveParameter {
  double AA = 0.0;  // see absorption_gain, constant_mass_velocity, inflow_amplitude,
                    // viscosity_off_time
  double H0 = 0.0;  // still-water depth (m); see also free_slip_lid_time
  std::string WAVE_TYPE = "none";
  std::string WAVE_GENERATION_SIDE = "left";
  WaveType wave_type = WaveType::None;
  GenerationSide generation_side = GenerationSide::Left;
  double AA1 = 0.0;  // see absorbing_paddle
  double PADDLE_BEGIN = 0.0;
  double PADDLE_MAX = 0.0;
  double XXT = 0.0;
};

struct TurbulenceParameter {
  std::string KEMODEL = "none";
  KeModel kemodel = KeModel::None;
  double TICF = 0.5;
  double EDDYCOEF = 50.0;
  int KOPEN = 1;
  bool ISEXNONTURBAREA = false;
  int LOWTURBLENGTH = 0;
};

struct BoundaryParameter {
  std::string WEAK_REFLEXION = "none";
  std::string SOMMERFIELD = "none";
  std::string SLIP_SOLID_BOUNDARY = "none";
  Reflexion weak_reflexion = Reflexion::None;
  Radiation sommerfield = Radiation::None;
  WallLaw slip_solid_boundary = WallLaw::None;
  bool ROUGH_SOLID_BOUNDARY = false;
  double SD = 0.0;
  int NKS = 0;
  double H0R = 0.0;
};

struct SpongeParameter {
  std::string SPONGE_LAYER = "none";
  SpongeLayer sponge_layer = SpongeLayer::None;
  int ISP = 0;
  int ISP2 = 0;
};

struct FreeSurfaceParameter {
  std::string FREESURFACE_METHOD = "none";
  SurfaceMethod freesurface_method = SurfaceMethod::None;
  bool KEEP_PARTIAL_CELLS = false;  // start partly filled cells with their fluid
};

struct SoilParameter {
  bool ZONESOILON = false;
  double KW = double(1.0e-4f);
  double SATURATION = 1.0;
  double PERMEABILITY = double(1.0e-4f);
  double PORO = double(0.4f);
  double Z_SOIL = -1.0;
};

struct RestartParameter {
  bool RESTARTON = false;
  bool ACTIVATERESTARTREAD = false;
  double TINIT_RESTART = 0.0;
  double TEND_RESTART = 0.0;
  double FREQ_RESTART = 0.0;
};

struct OutputParameter {
  int IBG = 1, IEG = 0, JBG = 1, JEG = 0;
  int INTERX = 0, INTERY = 0;
  bool WRITEON = false;
  bool WRITEBIN_OUTPUT = false;
  double TINIT_OUTPUT = 0.0, TEND_OUTPUT = 0.0, FREQ_OUTPUT = 0.0;
  int NUMBER_LINES = 0;
  int START_NUMBER_LINES = 0;
  bool TOREAL4 = false;
  bool WRITE_VOF = false, WRITE_U = false, WRITE_W = false, WRITE_PRESSURE = false, WRITE_K = false,
       WRITE_VORTEX = false;
};

constexpr int kMaxSensors = 300;
using SensorTable = std::array<double, kMaxSensors + 1>;  // 1-based positions

struct SensorFreeSurfaceParameter {
  bool SENSOR_FREESURFACEON = false;
  bool WRITEBIN_FS = false;
  int NUM_FS_SENSOR = 0;
  SensorTable XOUT_FS{};
  double TINIT_FS_SENSOR = 0.0, TEND_FS_SENSOR = 0.0, FREQ_FS_SENSOR = 0.0;
};

struct SensorVelocityParameter {
  bool SENSOR_VELOCITYON = false;
  bool WRITEBIN_SENSOR = false;
  int NUM_V_SENSOR = 0;
  SensorTable XOUT_V{};
  double TINIT_V_SENSOR = 0.0, TEND_V_SENSOR = 0.0, FREQ_V_SENSOR = 0.0;
};

struct SensorPressureParameter {
  bool SENSOR_PRESSUREON = false;
  bool WRITEBIN_SENSORP = false;
  int NUM_P_SENSOR = 0;
  SensorTable XOUT_P{};
  double TINIT_P_SENSOR = 0.0, TEND_P_SENSOR = 0.0, FREQ_P_SENSOR = 0.0;
};

struct SensorPaddleParameter {
  bool SENSOR_DYNAMICPADDLEON = false;
  bool WRITEBIN_DP = false;
};

struct EnvelopeParameter {
  bool ENVELOPEON = false;
  bool WRITEBIN_ENVELOPE = false;
  double X_ENV_INI_M = 0.0, X_ENV_FIN_M = 0.0, Y_ENV_INI_M = 0.0, Y_ENV_FIN_M = 0.0;
  double TINIT_ENVELOPE = 0.0, TEND_ENVELOPE = 0.0, FREQ_ENVELOPE = 0.0;
};

struct ZonePressureParameter {
  bool ZONEPRESSUREON = false;
  bool WRITEBIN_ZONEPRESSURE = false;
  double X_PRES_INI_M = 1.0, X_PRES_FIN_M = 0.0, Y_PRES_INI_M = 1.0, Y_PRES_FIN_M = 0.0;
  double TINIT_ZONEPRESSURE = 0.0, TEND_ZONEPRESSURE = 0.0, FREQ_ZONEPRESSURE = 0.0;
};

struct ZoneRunupParameter {
  bool ZONERUNUPON = false;
  bool WRITEBIN_ZONERUNUP = false;
  bool ACTIVATE_ZONERUP_POROS = false;
  double X_RUN_INI_M = 1.0, X_RUN_FIN_M = 0.0, Y_RUN_INI_M = 1.0, Y_RUN_FIN_M = 0.0;
  double TINIT_ZONERUNUP = 0.0, TEND_ZONERUNUP = 0.0, FREQ_ZONERUNUP = 0.0;
};

struct ZoneQParameter {
  bool ZONEQON = false;
  bool WRITEBIN_ZONEQ = false;
  bool ACTIVATE_ZONEQ_POROS = false;
  double X_Q_INI_M = 1.0, X_Q_FIN_M = 0.0, Y_Q_INI_M = 1.0, Y_Q_FIN_M = 0.0;
  double TINIT_ZONEQ = 0.0, TEND_ZONEQ = 0.0, FREQ_ZONEQ = 0.0;
};

// Every case key under its own name: m.p.DELT, m.p.KEMODEL, ...
struct Params : NumericParameter,
                FluidParameter,
                MeshParameter,
                WaveParameter,
                TurbulenceParameter,
                BoundaryParameter,
                SpongeParameter,
                FreeSurfaceParameter,
                SoilParameter,
                RestartParameter,
                OutputParameter,
                SensorFreeSurfaceParameter,
                SensorVelocityParameter,
                SensorPressureParameter,
                SensorPaddleParameter,
                EnvelopeParameter,
                ZonePressureParameter,
                ZoneRunupParameter,
                ZoneQParameter {};

// Magnitude of the gravity that sets the long-wave celerity sqrt(g h) of the
// generating and absorbing sides: GY points down, so it is -GY. The start-up
// refuses a case whose GY is not below 0 when a side takes that celerity.
inline double downward_gravity(const Params& p) {
  return -p.GY;
}

// AA on a generating side: the gain of its active absorption, the share of the surplus height
// over the still water that is pushed back at the long-wave celerity (dimensionless; 1 for
// full absorption, 0 for none).
inline double absorption_gain(const Params& p) {
  return p.AA;
}
// AA with a 'constant-mass' inflow: its velocity (m/s); the discharge is H0*AA.
inline double constant_mass_velocity(const Params& p) {
  return p.AA;
}
// AA as the wave amplitude that sets the velocity scale of the inflow turbulence (m).
inline double inflow_amplitude(const Params& p) {
  return p.AA;
}
// With a timed top side (KT = 7): the viscosity is switched off after AA (s), and the side
// becomes a free-slip wall after H0 (s).
inline double viscosity_off_time(const Params& p) {
  return p.AA;
}
inline double free_slip_lid_time(const Params& p) {
  return p.H0;
}
// AA1 = 1: a moving paddle absorbs the waves that come back to it; any other value drives it
// along its series alone.
inline bool absorbing_paddle(const Params& p) {
  return p.AA1 == 1.0;
}

}  // namespace tessola
