// The turbulence kernels: the viscous and turbulent stresses (compute_stresses) and the k-epsilon
// transport (k_epsilon_step). Both take views of the model like the momentum kernels (the mesh,
// porous, side and flow views of stencil/views.hpp, and the turbulence views below), then the
// stream for their messages. The overloads taking a Model build the views.
#pragma once

#include <iostream>
#include <vector>

#include "common/threads.hpp"
#include "model/model.hpp"
#include "stencil/views.hpp"

namespace tessola {

// Which stresses compute_stresses forms.
enum StressModel : int {
  kStressLaminar = 0,      // viscous stresses of the mean flow only
  kStressLinear = 1,       // eddy viscosity: tau = 2 rho nuT S - 2/3 rho k I
  kStressAnisotropic = 4,  // non-linear closure with strain-dependent coefficients
};

// The stress selector for a turbulence model: laminar stresses without a k-epsilon model
// (the molecular viscosity then acts on the flow), the linear closure for "k-epsilon" and
// the anisotropic one for "k-epsilon-anisotropic".
int stress_model_of(int kemodel_code);

// The turbulence fields compute_stresses reads: k, its dissipation and the eddy viscosity.
struct TurbulenceView {
  const double *k = nullptr, *Ep = nullptr, *NuT = nullptr;
};
TurbulenceView turbulence_view(const Model& m);

// The stresses compute_stresses writes (Pa): the totals, which the momentum step takes, and their
// turbulent parts, which the k-epsilon production takes.
struct StressFields {
  double *tauxx = nullptr, *tauyy = nullptr, *tauxy = nullptr;
  double *tauxxturb = nullptr, *tauyyturb = nullptr, *tauxyturb = nullptr;
};
StressFields stress_fields(Model& m);

// The coefficients of the stresses.
struct StressTerms {
  double xmu = 0.0;                            // dynamic viscosity of the viscous stresses (Pa s)
  double XNU = 0.0;                            // kinematic viscosity for the wall law (m²/s)
  double RHOF = 1.0;                           // fluid density (kg/m³)
  bool rough = false;                          // rough walls: roughness NKS*SD (m)
  double SD = 0.0;                             // stone size of the wall roughness (m)
  int NKS = 0;                                 // its multiple
  int stress_model = kStressLaminar;           // which stresses to form (StressModel)
  int light_pass_cells = kThreadedLightCells;  // grid size from which light passes are shared
};

// Viscous (tauxx, tauyy at centres, tauxy at the upper-right corner) and turbulent stresses
// of every cell from the intrinsic velocities U/n, V/n (n: the cell porosity of the porous
// view), with the log law in place of the velocity gradient across a wall. It reads U, V, F
// and nf of the flow. A selector other than 0, 1 and 4 changes nothing. `work` (kept by the
// caller from call to call; a local one when null) holds the intrinsic velocities of every
// cell while the walk runs.
void compute_stresses(const MeshView& mesh, const PorousView& por, const SideTypes& sides,
                      const FlowView& flow, const TurbulenceView& turb, const StressFields& stress,
                      const StressTerms& terms, std::ostream& out,
                      std::vector<double>* work = nullptr);
void compute_stresses(Model& m);

// Constants of the k-epsilon closure, as the initialization sets them.
struct KEpsilonConstants {
  double cmu = 0, C1e = 0, C2e = 0, sige = 0, sigk = 0;
};

// Turbulence parameters of the k-epsilon step.
struct KEpsilonParams {
  double XNU = 0;        // molecular kinematic viscosity (m²/s)
  double EDDYCOEF = 0;   // strength of the limiter of small eddy viscosities
  double TICF = 0;       // intensity of the inflow turbulence, for a reset
  double uturb = 0;      // velocity scale of the inflow turbulence (m/s)
  double SD = 0;         // stone size of the wall roughness (m)
  double RHOF = 1;       // fluid density (kg/m³)
  double delt = 0;       // the step (s)
  int NKS = 0;           // the multiple of SD that is the roughness height
  int kemodel_code = 1;  // which closure (kKeCode...)
  int rough_code = 0;    // smooth or rough walls (kRoughCode...)
};

// The fields of the k-epsilon step: k, eps and nuT, which it updates in place, and what it reads
// from the start of the cycle.
struct KEpsilonFields {
  double *k = nullptr, *Ep = nullptr, *NuT = nullptr;           // updated in place
  const double *kn = nullptr, *Epn = nullptr, *NuTn = nullptr;  // their start-of-cycle copies
  const double* Fn = nullptr;  // start-of-cycle fluid fraction: the faces that carry transport
  // The turbulent stresses of compute_stresses (Pa), for the production.
  const double *tauxxturb = nullptr, *tauyyturb = nullptr, *tauxyturb = nullptr;
};
KEpsilonFields k_epsilon_fields(Model& m);

// One step delt of k, Ep and NuT in every interior cell from the start-of-cycle copies:
// transport with production, porous equilibrium sources, wall-function values next to
// walls, the eddy-viscosity limiter; then the copies into the boundary ring. It reads U, V and
// nf of the flow. Cells are taken in rows from the bottom, i fastest, each writing only its own
// k, eps and nuT. `kstart` is work storage (the k of the walk's start), sized here.
void k_epsilon_step(const MeshView& mesh, const PorousView& porous, const SideTypes& sides,
                    const FlowView& flow, const KEpsilonFields& ke, const KEpsilonConstants& kc,
                    const KEpsilonParams& kp, std::vector<double>& kstart, std::ostream& out);
void k_epsilon_step(Model& m);

}  // namespace tessola
