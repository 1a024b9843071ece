// The model state of one run: created in main, filled by the initialization,
// passed by reference to every stage. Members are grouped by owner:
//   m.p    case keys under their own names (input/params.hpp)
//   m.c    derived constants and flags of the case input
//   m.g    mesh, geometry and porous materials
//   m.f    flow, free-surface and turbulence fields
//   m.s    run scalars (time, step, counters, run-control flags)
//   m.b    boundary and wave-generation state, wave input series
//   m.pad  absorbing-paddle histories and drift control
//   m.z    zone index sets and sensor columns
//   m.out  open output files and next output instants
//   m.vof  geometric VOF advection and reconstruction
//   m.mw   work arrays of the explicit momentum step
//   m.ps   pressure system and its solution history
//   m.kernels  what the stencil kernels keep for the run (sponge table, scratch)
//   m.os   snapshot sets, envelope fields and the other output state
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
  double emf = 1.0e-6;      // an open fraction below it counts as closed
  double emf1 = 1.0e-6;     // a VOF fraction above it counts as holding fluid
  double emf1p = 1.000001;  // 1 + emf1, stored beside it
  double em10 = 1.0e-10;
  double pi = 3.141592653589793;
  double twopi = 6.283185307;
  double cyl = 0.0;     // ICYL as a real
  double xmu = 0.0;     // dynamic viscosity XNU*RHOF
  double rhomin = 0.0;  // FRCTN*RHOF: a lighter face carries no velocity
  double dtmin = 0.0;
  double dtcap = 1.0e16;
  double blend_far = 0.0, blend_near = 0.0;  // 1 -/+ ALPHA
  double fixed_p_left = 0, fixed_p_right = 0, fixed_p_top = 0, fixed_p_bottom = 0;
  double qconst = 0.0;        // H0*AA, inflow discharge of "constant-mass"
  int number_lines_copy = 0;  // second copy of NUMBER_LINES for the snapshot sets
  // Turbulence model constants (0 while KEMODEL is "none").
  double C1e = 0, C2e = 0, cmu = 0, sige = 0, sigk = 0;
  double uturb = 0.0;  // velocity scale of the inflow turbulence
  double ticf_copy = 0.0;
};

// Mesh, geometry and porous materials.
struct Geometry {
  int imax = 0, jmax = 0, im1 = 0, jm1 = 0, im2 = 0, jm2 = 0;
  int ncells = 0;
  int nxfaces = 0, nyfaces = 0;
  // Face positions as listed in the mesh file (sized max(n*faces, imax/jmax)).
  RLine x, y;
  RLine xi, yj, delx, dely, rdx, rdy, r, ri, xcyl;
  // Six interpolation coefficients per column / row: xstencil[6*(i-1) + e - 1]
  // holds entry e (1..6) of column i.
  std::vector<double> xstencil, ystencil;
  RField AC, AR, AT;
  BField cellmask;
  IField matid;
  RField Porosity;
  RField cellvol;
  // Porous materials, indexed by matid (entry 1 is clear fluid).
  int porous_model = 0;
  int nmat = 0;
  RLine por_n, por_alpha, por_beta, por_gamma, por_d50, por_a, por_b, por_c;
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
struct Fields {
  IField poridx;
  RField F, Fn, Fnn;
  RField tauxx, tauxy, tauyy, tauxxturb, tauxyturb, tauyyturb;
  RField tempU, tempV;
  RField U, V, Un, Vn;
  RField ACn, ARn, ATn, ACnn, ARnn, ATnn;  // moving paddle history only
  RField p, pn;
  IField sensorcol;
  RField k, Ep, NuT, kn, Epn, NuTn;
  IField nf, nfn, nfnn, nfside;
  RField uu, vv, ww, uv, uun, vvn, wwn, uvn;  // Reynolds stresses
};

// Run scalars.
struct RunState {
  double t = 0.0;
  double delt = 0.0, deltn = 0.0, deltnn = 0.0;
  int ncyc = 0;
  int iter = 0;
  bool repeat_cycle = false;
  int nrepeat = 0;
  bool stop_run = false;
  // The run ended before its final time: kill_run, a collapsed step, or a
  // step at dtmin. The process then exits with status 3.
  bool stopped_early = false;
  double cpu_start = 0.0, cpu_end = 0.0;
  std::string start_stamp = std::string(32, ' ');
  std::string end_stamp = std::string(32, ' ');
  int kemodel_code = 0, wave_code = 0, rough_code = 0;
  // Case keys the run changes, under their own names (the case's values stay
  // in Params; start_run_values copies them here at start-up).
  double TWFIN = 0.0;  // final time (s); pulled below t when the step collapses
  double XNU = 0.0;    // kinematic viscosity (m²/s); a timed top side drops it to 0 after AA
  int KT = 0;          // top side type; a timed top side becomes a free-slip wall after H0
  int nonconv_count = 0;
  double vchgt = 0.0;
  // Time-step control: the rule that set the step and the cell it came from.
  int iter_prev = 0;
  std::string dtcode = "  ";
  int dt_i = 0, dt_j = 0;
  double vof_margin = 0.0;  // convection-limit margin left by the donor-acceptor step
  // Moving paddle.
  double upaddle = 0.0, vpaddle = 0.0, xpaddle = 0.0;
  double ipaddle = 0.0;  // column the paddle front crosses
  double paddle_force = 0.0, paddle_power = 0.0;
};

// Boundary-condition column states and the wave input series.
struct BoundaryState {
  double hl = 0, hr = 0, vl0 = 0, vr0 = 0, hgen0 = 0, hl0 = 0, hr0 = 0;
  double eta_t = 0, eta_b = 0, c_rad1 = 0, c_rad2 = 0;
  RLine eta;  // surface elevation per column
  // Still-water depth (m): the case's H0 until a generating left side
  // measures the water of its column (start_run_values copies it).
  double H0 = 0.0;
  // Wave period (s): the case's XXT, or the one of "info_ext.in" when a
  // series is read.
  double XXT = 0.0;
  // Surface series ("eta_ext.in", "u_ext.in", "v_ext.in", "info_ext.in").
  int nser = 0, nlev = 0, kser = 0;
  std::vector<double> ser_t, ser_eta;  // 1-based: element 0 unused
  std::vector<double> ser_u, ser_v;    // (j, k) at (k-1)*nlev + j
  double ser_tend = 0.0;
  bool ser_on = false;
  // Paddle series ("wave_paddle.in").
  int npad = 0;
  std::vector<double> pad_t, pad_x, pad_u;  // 1-based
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
  IndexRange zp_range;
  ZoneList zp_right, zp_left, zp_top, zp_bottom;
  IndexRange zr_range;
  ZoneList zr_cells;
  IndexRange zq_range;
  std::vector<int> zq_cells;              // ij per cell, column by column
  std::vector<int> zq_face_i, zq_face_j;  // faces, column by column
  IndexRange env_range;
  std::array<int, kMaxSensors + 1> fscol{};  // column of each free-surface sensor
};

// Open output files (by their channel numbers) and next output instants.
struct Outputs {
  std::ofstream log;          // 13 "mesh_info.out": mesh listing, warnings, cycle lines
  std::ofstream obs_info;     // 25
  std::ofstream porous_info;  // 26
  std::ofstream xc_info;      // 31
  std::ofstream yc_info;      // 32
  std::ofstream info_k;       // 27 "Turbulence/info_k.out"
  std::ofstream eta_file;     // 16 "eta"
  std::ofstream youngs_err;   // 19 "Youngs.err"
  std::array<std::ofstream, 4> zone_pressure;  // 201..204 left, right, bottom, top
  std::ofstream zone_runup;                    // 205
  std::ofstream zone_q;                        // 295
  double tnext_output = 0, tnext_fs_sensor = 0, tnext_v_sensor = 0, tnext_p_sensor = 0;
  double tnext_zonepressure = 0, tnext_zonerunup = 0, tnext_zoneq = 0;
  double tnext_envelope = 0, tnext_restart = 0;
  double volume0 = 0.0;
};

struct Model {
  Params p;
  Constants c;
  Geometry g;
  Fields f;
  RunState s;
  BoundaryState b;
  PaddleState pad;
  Zones z;
  Outputs out;
  VofState vof;
  MomentumWork mw;                     // work arrays of the explicit momentum step
  PressureSystem ps;                   // pressure system and its solution history
  KernelState kernels;                 // sponge table and scratch of the stencil kernels
  OutputState os;                      // snapshot sets, envelope and vorticity fields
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
  m.s.TWFIN = m.p.TWFIN;
  m.s.XNU = m.p.XNU;
  m.s.KT = m.p.KT;
  m.b.H0 = m.p.H0;
}

}  // namespace tessola
