// The model state of one run: created in main, filled by the initialization,
// passed by reference to every stage. Members are grouped by owner:
//   m.p         case keys under their own names (model/params.hpp); read-only once the run starts
//   m.derived   constants and flags derived from the case input
//   m.g         mesh, geometry and porous materials
//   m.f         flow, free-surface and turbulence fields
//   m.run       run scalars (time, step, counters, run-control flags, values the run changes)
//   m.boundary  boundary and wave-generation state, wave input series
//   m.pad       absorbing-paddle histories and drift control
//   m.z         zone index sets and sensor columns
//   m.out       open output files and next output instants
//   m.vof       geometric VOF advection and reconstruction
//   m.mw        work arrays of the explicit momentum step
//   m.ps        pressure system and its solution history
//   m.kernels   what the stencil kernels keep for the run (sponge table, scratch)
//   m.os        snapshot sets, envelope fields and the other output state
// Subsystems with larger private state keep it in their own struct, defined in
// the subsystem's folder and included here.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/threads.hpp"
#include "model/codes.hpp"
#include "model/field.hpp"
#include "model/kernel_state.hpp"
#include "model/momentum_work.hpp"
#include "model/output_state.hpp"
#include "model/paddle_state.hpp"
#include "model/params.hpp"
#include "model/pressure_state.hpp"
#include "model/vof_state.hpp"

namespace tessola {

using RField = CellField<double>;
using IField = CellField<int>;
using BField = CellField<unsigned char>;
using RLine = Line<double>;
using ILine = Line<int>;

// Derived constants and flags set by the case input and the initialization.
struct Constants {
  double emf = 1.0e-6;              // an open fraction below it counts as closed
  double emf1 = 1.0e-6;             // a VOF fraction above it counts as holding fluid
  double one_plus_emf1 = 1.000001;  // 1 + emf1, stored beside it
  double division_floor = 1.0e-10;  // floor of speeds and sums that are divided by (as summed)
  double pi = 3.141592653589793;
  double twopi = 6.283185307;  // 2 pi (rad), the angle an axisymmetric volume is taken over
  double cyl = 0.0;            // ICYL as a real: 1 axisymmetric, 0 plane
  double xmu = 0.0;            // dynamic viscosity XNU*RHOF (kg/(m s)); 0 after a timed top side
  double rhomin = 0.0;         // FRCTN*RHOF (kg/m³): a lighter face carries no velocity
  double dtmin = 0.0;          // smallest time step (s): 1e-4 DELT; a step at it ends the run
  double dtcap = 1.0e16;       // a step with no limit of its own (s); not read by the run
  double blend_far = 0.0, blend_near = 0.0;  // 1 -/+ ALPHA, upwind weights of the advection
  // 1 on a side of prescribed pressure (type 5), else 0: the pressure ghost cells take PBC.
  double fixed_p_left = 0, fixed_p_right = 0, fixed_p_top = 0, fixed_p_bottom = 0;
  double qconst = 0.0;        // H0*AA (m²/s), inflow discharge of "constant-mass"
  int number_lines_copy = 0;  // second copy of NUMBER_LINES for the snapshot sets
  // Turbulence model constants: C1e, C2e of the dissipation equation and cmu
  // of the eddy viscosity, shared by both closures, so set for every model
  // (the Reynolds-stress step runs without a k-epsilon model); sige, sigk the
  // Prandtl numbers of epsilon and k, 0 without a k-epsilon model (all
  // dimensionless).
  double C1e = double(1.44f), C2e = double(1.92f), cmu = double(0.09f), sige = 0, sigk = 0;
  double uturb = 0.0;      // velocity scale of the inflow turbulence (m/s)
  double ticf_copy = 0.0;  // TICF kept beside uturb (dimensionless intensity)
};

// Mesh, geometry and porous materials.
struct Geometry {
  // Cells per row / column including the boundary ring (imax, jmax); the last
  // interior column / row (im1 = imax-1, jm1 = jmax-1); interior cells per row
  // / column (im2 = imax-2, jm2 = jmax-2), the size of the pressure system.
  int imax = 0, jmax = 0, im1 = 0, jm1 = 0, im2 = 0, jm2 = 0;
  int ncells = 0;                // imax*jmax
  int nxfaces = 0, nyfaces = 0;  // face positions listed in the mesh file
  // Face positions as listed in the mesh file (m): x[i] is the right face of
  // column i, y[j] the top face of row j (sized max(n*faces, imax/jmax)).
  RLine x, y;
  RLine xi, yj;      // cell centres (m)
  RLine delx, dely;  // cell widths (m)
  RLine rdx, rdy;    // their inverses (1/m)
  RLine r, ri;       // radius at the right face / the centre (m); 1 in a plane run
  RLine xcyl;        // 1/x at the right face (1/m), 0 on the axis
  // Six interpolation coefficients per column / row: xstencil[6*(i-1) + e - 1]
  // holds entry e (1..6) of column i.
  std::vector<double> xstencil, ystencil;
  RField AC;        // open fraction of the cell's area (volume), 0 solid .. 1 open
  RField AR, AT;    // open fraction of the right / top face
  BField cellmask;  // cell mask of the mesh file, kept to write the mesh again
  IField matid;     // material of the cell: 1 clear fluid, 2.. porous materials
  RField Porosity;  // pore fraction of the cell's material (1 in clear fluid)
  RField cellvol;   // volume of the cell, r dx dy (m³ per metre of width, or per radian)
  // Porous materials, indexed by matid (entry 1 is clear fluid).
  // 0: no porous resistance; 1, 2: Forchheimer resistance, and with 2 the
  // velocity correction of a porous face is divided by its inertia coefficient
  // (1 is reported as not built there).
  int porous_model = 0;
  int nmat = 0;                          // porous materials listed in the mesh file
  RLine por_n;                           // porosity n (dimensionless)
  RLine por_alpha, por_beta, por_gamma;  // the material's empirical coefficients (dimensionless)
  RLine por_d50;                         // median stone size D50 (m)
  RLine por_a;                           // linear resistance a (1/s)
  RLine por_b;                           // quadratic resistance b (1/m)
  RLine por_c;                           // inertia coefficient c = 1 + added mass (dimensionless)
  // Checksum of the mesh as read (mesh_checksum); kept beside restart dumps.
  std::uint64_t checksum = 0;

  int ij(int i, int j) const { return (j - 1) * imax + i; }
  // Share of the cell's volume that water can fill: the porosity in porous
  // material (when the run resists flow through it), else the open fraction.
  // F is the filled part of this pore volume.
  double pore_weight(int ij) const {
    return matid[ij] != 1 && porous_model != 0 ? Porosity[ij] : AC[ij];
  }
  double xst(int e, int i) const { return xstencil[6 * (i - 1) + e - 1]; }
  double yst(int e, int j) const { return ystencil[6 * (j - 1) + e - 1]; }
};

// Per-cell flow, free-surface and turbulence fields (ncells long, 1-based).
// A name ending in n is the start-of-cycle copy, nn the one of the cycle
// before (kept for a moving paddle, whose geometry changes every cycle).
struct Fields {
  IField face_materials;  // the porous materials of the cell's four faces, packed
                          // (assign_face_materials)
  RField F, Fn, Fnn;      // fraction of the pore volume filled with water (0..1)
  // Stresses: xx and yy at the centre, xy at the upper-right corner (Pa; the
  // momentum step divides them by RHOF).
  RField tauxx, tauxy, tauyy;
  RField tauxxturb, tauxyturb, tauyyturb;  // their turbulent parts (Pa), for the turbulence step
  RField tempU, tempV;                     // velocity scratch of the turbulence step (m/s)
  RField U, V, Un, Vn;                     // velocity on the right / top face (m/s)
  RField ACn, ARn, ATn, ACnn, ARnn, ATnn;  // open fractions before the paddle moved (paddle only)
  RField p, pn;                            // pressure at the cell centre (Pa)
  IField sensorcol;  // element c holds the free-surface sensor k whose column c is, else 0
  RField k, Ep, NuT, kn, Epn, NuTn;  // turbulent kinetic energy (m²/s²), its dissipation
                                     // (m²/s³) and the eddy viscosity (m²/s)
  IField nf, nfn, nfnn;              // free-surface cell flag (kNf... in model/codes.hpp)
  IField nfside;                     // secondary direction of a surface cell's empty side, as nf
  RField uu, vv, ww, uv, uun, vvn, wwn, uvn;  // Reynolds stresses u'u', v'v', w'w', u'v' (m²/s²)
};

// Run scalars.
struct RunState {
  double t = 0.0;                                // time at the end of the current cycle (s)
  double delt = 0.0, deltn = 0.0, deltnn = 0.0;  // step of this cycle and the two before (s)
  int ncyc = 0;                                  // cycle number
  int iter = 0;                                  // pressure-solver iterations of the last solve
  bool repeat_cycle = false;  // the cycle broke the convection limit and is to be undone
  int nrepeat = 0;            // cycles undone so far
  bool stop_run = false;      // the run ends at the next new-cycle step
  // The run ended before its final time: kill_run, a collapsed step, or a
  // step at dtmin. The process then exits with status 3.
  bool stopped_early = false;
  double cpu_start = 0.0, cpu_end = 0.0;           // processor time at start and end (s)
  std::string start_stamp = std::string(32, ' ');  // date and time of the start, as printed
  std::string end_stamp = std::string(32, ' ');    // and of the end
  // Codes handed to the kernels: KEMODEL, WAVE_TYPE, ROUGH_SOLID_BOUNDARY
  // (values in model/codes.hpp).
  int kemodel_code = 0, wave_code = 0, rough_code = 0;
  // Case keys the run changes, under their own names (the case's values stay
  // in Params; start_run_values copies them here at start-up).
  double TWFIN = 0.0;     // final time (s); pulled below t when the step collapses
  double XNU = 0.0;       // kinematic viscosity (m²/s); a timed top side drops it to 0 after AA
  int KT = 0;             // top side type; a timed top side becomes a free-slip wall after H0
  int nonconv_count = 0;  // pressure solves over their limit so far; a fifth kills the run
  double vchgt = 0.0;     // volume change of the cycle, printed in the cycle line (m³)
  // Time-step control: the rule that set the step and the cell it came from.
  int iter_prev = 0;          // pressure-solver iterations of the cycle before
  std::string dtcode = "  ";  // rule that set the step: "g " grown, "d " decreased, "f " fixed...
  int dt_i = 0, dt_j = 0;     // cell of the limiting rule
  double vof_margin = 0.0;    // convection-limit margin left by the donor-acceptor step
  int rsm_substeps = 0;       // sub-steps the Reynolds-stress step took in the last cycle
  // Moving paddle.
  double upaddle = 0.0, vpaddle = 0.0;  // paddle velocity (m/s)
  double xpaddle = 0.0;                 // paddle front position (m)
  double ipaddle = 0.0;                 // column the paddle front crosses
  double paddle_force = 0.0;            // pressure force on the paddle face (N per metre)
  double paddle_power = 0.0;            // its power, the force times upaddle (W per metre)
};

// Boundary-condition column states and the wave input series.
struct BoundaryState {
  double hl = 0, hr = 0;          // water depth of the first / last interior column now (m)
  double vl0 = 0, vr0 = 0;        // open water depth of those columns at t = 0 (m)
  double hgen0 = 0;               // still-water depth of the generating side (m)
  double hl0 = 0;                 // reference depth of the left absorption: eta_b + hgen0 (m)
  double hr0 = 0;                 // reference depth of the right absorbing outflow (m)
  double eta_t = 0;               // target surface elevation of the generation now (m)
  double eta_b = 0;               // elevation of the left boundary column (m)
  double c_rad1 = 0, c_rad2 = 0;  // long-wave celerities of the left radiation (m/s)
  RLine eta;                      // surface elevation per column (m)
  // Still-water depth (m): the case's H0 until a generating left side
  // measures the water of its column (start_run_values copies it).
  double H0 = 0.0;
  // Wave period (s): the case's XXT, or the one of "info_ext.in" when a
  // series is read.
  double XXT = 0.0;
  // Surface series ("eta_ext.in", "u_ext.in", "v_ext.in", "info_ext.in").
  int nser = 0, nlev = 0;              // time records and velocity rows of the series
  int kser = 0;                        // record found by the last search
  std::vector<double> ser_t, ser_eta;  // time (s), elevation (m); 1-based: element 0 unused
  std::vector<double> ser_u, ser_v;    // velocities (m/s), (j, k) at (k-1)*nlev + j
  double ser_tend = 0.0;               // last time of the series (s)
  bool ser_on = false;                 // a series has been read
  // Paddle series ("wave_paddle.in").
  int npad = 0;                             // records
  std::vector<double> pad_t, pad_x, pad_u;  // time (s), position (m), velocity (m/s); 1-based
  double ser_u_at(int j, int k) const { return ser_u[(k - 1) * nlev + j]; }
  double ser_v_at(int j, int k) const { return ser_v[(k - 1) * nlev + j]; }
};

// One zone list: parallel lists of j, i and ij (0-based vectors).
struct ZoneList {
  std::vector<int> j, i, ij;
  int count() const { return static_cast<int>(ij.size()); }
  void add(int jj, int ii, int c) {
    j.push_back(jj);
    i.push_back(ii);
    ij.push_back(c);
  }
  void clear() { j.clear(), i.clear(), ij.clear(); }
};

// Bounds of a zone rectangle as cell indices.
struct IndexRange {
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
};

struct Zones {
  IndexRange zp_range;                            // pressure zone
  ZoneList zp_right, zp_left, zp_top, zp_bottom;  // its cells facing each way onto a solid
  IndexRange zr_range;                            // run-up zone
  ZoneList zr_cells;                              // its cells
  IndexRange zq_range;                            // discharge zone
  std::vector<int> zq_cells;                      // ij per cell, column by column
  std::vector<int> zq_face_i, zq_face_j;          // faces, column by column
  IndexRange env_range;                           // envelope rectangle
  std::array<int, kMaxSensors + 1> fscol{};       // column of each free-surface sensor
};

// Open output files (by their channel numbers) and next output instants.
struct Outputs {
  std::ofstream log;          // 13 "mesh_info.out": mesh listing, warnings, cycle lines
  std::ofstream obs_info;     // 25 obstacle (open-fraction) information records
  std::ofstream porous_info;  // 26 porous-material information records
  std::ofstream xc_info;      // 31 column coordinates
  std::ofstream yc_info;      // 32 row coordinates
  std::ofstream info_k;       // 27 "Turbulence/info_k.out"
  std::ofstream eta_file;     // 16 "eta"
  std::ofstream youngs_err;   // 19 "Youngs.err"
  std::array<std::ofstream, 4> zone_pressure;  // 201..204 left, right, bottom, top
  std::ofstream zone_runup;                    // 205
  std::ofstream zone_q;                        // 295
  // Next instants of each record (s).
  double tnext_output = 0, tnext_fs_sensor = 0, tnext_v_sensor = 0, tnext_p_sensor = 0;
  double tnext_zonepressure = 0, tnext_zonerunup = 0, tnext_zoneq = 0;
  double tnext_envelope = 0, tnext_restart = 0;
  double volume0 = 0.0;  // initial water volume of the interior (m³ per metre or radian)
};

struct Model {
  Params p;
  Constants derived;
  Geometry g;
  Fields f;
  RunState run;
  BoundaryState boundary;
  PaddleState pad;
  Zones z;
  Outputs out;
  VofState vof;
  MomentumWork mw;      // work arrays of the explicit momentum step
  PressureSystem ps;    // pressure system and its solution history
  KernelState kernels;  // sponge table and scratch of the stencil kernels
  OutputState os;       // snapshot sets, envelope and vorticity fields
  // The grid size from which light passes (copies, vector updates, the multigrid's sweeps) are
  // shared among threads: kThreadedLightCells unless TESSOLA_LIGHT_PASS_CELLS sets it.
  int light_pass_cells = kThreadedLightCells;
  // The free-surface step of the run's FREESURFACE_METHOD, chosen once at start-up.
  void (*free_surface_step)(Model&) = nullptr;
  std::ostream* console = &std::cout;  // tests point it at a string stream
  std::string title;                   // first word of the case file's title line

  std::ostream& con() { return *console; }
  bool moving_paddle() const {
    return p.wave_type == WaveType::DynamicPaddle || p.generation_side == GenerationSide::Right;
  }
  bool kepsilon_on() const {
    return p.kemodel == KeModel::KEpsilon || p.kemodel == KeModel::KEpsilonAnisotropic;
  }
};

// The run starts from the case's values of the keys it may change.
inline void start_run_values(Model& m) {
  m.run.TWFIN = m.p.TWFIN;
  m.run.XNU = m.p.XNU;
  m.run.KT = m.p.KT;
  m.boundary.H0 = m.p.H0;
  m.os.next_file_set = m.p.START_NUMBER_LINES;
}

}  // namespace tessola
