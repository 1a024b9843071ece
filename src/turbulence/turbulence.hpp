// The turbulence kernels: the viscous and turbulent stresses (compute_stresses) and the k-epsilon
// transport (k_epsilon_step). compute_stresses takes views of the model like the momentum kernels
// of the stencil layer (stencil/kernels.hpp); k_epsilon_step takes the flat arrays and scalars it
// works on, in the order the cycle passes them:
//   per-cell arrays  cell (i, j) at element (j-1)*imax + i-1   (CellField::cells())
//   xi, yj, delx, dely  column i / row j at element i-1 / j-1  (Line::data() + 1)
//   material tables  zero-based, element k = material k+1     (Line::data() + 1)
// then the stream for their messages. The overloads taking a Model build the views or pass
// exactly that list.
#pragma once

#include <iostream>
#include <vector>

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
  double xmu = 0.0;                   // dynamic viscosity of the viscous stresses (Pa s)
  double XNU = 0.0;                   // kinematic viscosity for the wall law (m²/s)
  double RHOF = 1.0;                  // fluid density (kg/m³)
  bool rough = false;                 // rough walls: roughness NKS*SD (m)
  double SD = 0.0;                    // stone size of the wall roughness (m)
  int NKS = 0;                        // its multiple
  int stress_model = kStressLaminar;  // which stresses to form (StressModel)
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
  double XNU = 0, EDDYCOEF = 0, TICF = 0, uturb = 0, SD = 0, RHOF = 1;
  int NKS = 0, KB = 0, KT = 0, KL = 0, KR = 0;
  int porous_model = 0, kemodel_code = 1, rough_code = 0;
};

// One step delt of k, Ep and NuT in every interior cell from the start-of-cycle copies:
// transport with production, porous equilibrium sources, wall-function values next to
// walls, the eddy-viscosity limiter; then the copies into the boundary ring. `kstart`
// is work storage (the k of the walk's start), sized here on the first call.
void k_epsilon_step(const double* AC, const double* AR, const double* AT, const double* U,
                    const double* V, double* NuT, const double* NuTn, const double* tauxxturb,
                    const double* tauyyturb, const double* tauxyturb, const double* Porosity,
                    double* k, double* Ep, const double* kn, const double* Epn, const double* Fn,
                    const double* xstencil, const double* ystencil, const double* xi,
                    const double* yj, const double* delx, const double* dely, double delt, int imax,
                    int jmax, const int* nf, const int* matid, const double* por_d50,
                    const KEpsilonConstants& kc, const KEpsilonParams& kp,
                    std::vector<double>& kstart, std::ostream& out);
void k_epsilon_step(Model& m);

}  // namespace tessola
