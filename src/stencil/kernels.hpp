// The porous momentum kernels of the stencil layer. They take small views of the model, built
// from it by the functions below at every call (a view is a handful of pointers):
//   per-cell arrays  cell (i, j) at element (j-1)*imax + i-1   (CellField::cells())
//   xi, yj, delx, dely  column i / row j at element i-1 / j-1  (Line::data() + 1)
//   material tables  zero-based, element k = material k+1, 0 = clear fluid (Line::data() + 1)
// then the run's console for their messages (and, for kernels with run-long storage, the
// KernelState). The thin overloads taking a Model build the views.
#pragma once

#include <iostream>
#include <vector>

#include "model/kernel_state.hpp"
#include "model/model.hpp"

namespace tessola {

// Gives every face the porous material that governs it (a face between clear fluid and a
// porous cell belongs to the porous cell; between two porous cells to the left/lower one)
// and packs the four face materials of each cell into poridx. Run once at start-up.
void CPorosityIndex(const int* matid, int* poridx, int im1, int jm1, std::ostream& out);
void CPorosityIndex(Model& m);

// The mesh as the kernels see it: its extents, the stencil geometry of the StencilLoop and
// the open fractions.
struct MeshView {
  int imax = 0, jmax = 0;
  const double *xstencil = nullptr, *ystencil = nullptr;
  const double *xi = nullptr, *yj = nullptr, *delx = nullptr, *dely = nullptr;
  const double *AC = nullptr, *AR = nullptr, *AT = nullptr;
  const int* matid = nullptr;
};
MeshView mesh_view(const Model& m);

// The porous materials: the resistance model, the packed face materials of every cell, the
// material tables and the porosity of every cell (1 in clear fluid).
struct PorousView {
  int porous_model = 0;
  const int* poridx = nullptr;
  const double *n = nullptr, *d50 = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
  const double* Porosity = nullptr;
};
PorousView porous_view(const Model& m);

// The side types of the run (the top one as the run holds it now).
struct SideTypes {
  int KL = 0, KR = 0, KB = 0, KT = 0;
};
SideTypes side_types(const Model& m);

// The flow fields a momentum kernel reads, and the face velocities it updates.
struct FlowView {
  double *U = nullptr, *V = nullptr;
  const double *F = nullptr, *p = nullptr;
  const double *tauxx = nullptr, *tauxy = nullptr, *tauyy = nullptr;
  const int* nf = nullptr;
};
FlowView flow_view(Model& m);

// Explicit momentum terms after advection: stress divergence with the wall shear, gravity,
// porous resistance and inertia, sponge damping, velocity limits and the open-face masks.
struct FirstStepTerms {
  double delt = 0.0;                            // time step (s)
  double GX = 0.0, GY = 0.0;                    // gravity (m/s²)
  double RHOF = 1.0, rhomin = 0.0;              // fluid density, lightest face that moves (kg/m³)
  double XNU = 0.0;                             // kinematic viscosity for the wall law (m²/s)
  bool rough = false;                           // rough walls: roughness NKS*SD (m)
  double SD = 0.0;                              // stone size of the wall roughness (m)
  int NKS = 0;                                  // its multiple
  double XXT = 0.0;                             // wave period of the Keulegan-Carpenter number (s)
  double MAXVELUCOMP = 0.0, MAXVELVCOMP = 0.0;  // velocity limits (m/s)
  bool SETVELTOZERO = true;  // a velocity over its limit stops instead of clipping
  int ISP = 0, ISP2 = 0;     // sponge layers: columns before ISP+1, after ISP2+1
};
void C1stStep(const MeshView& mesh, const PorousView& por, const SideTypes& sides, FlowView flow,
              const FirstStepTerms& terms, KernelState& state, std::ostream& out);
void C1stStep(Model& m, KernelState& state);
// The run's own kernel state.
inline void C1stStep(Model& m) {
  C1stStep(m, m.kernels);
}

// The sponge-damping factor of every column (damp[i], i = 1..imax; damp[0] unused). The
// layers start at column ISP+1 (left) and ISP2+1 (right); 0 switches a layer off. A layer
// edge beyond the mesh is a case-file error (IoError).
void build_sponge_table(const double* xi, int imax, int ISP, int ISP2, std::vector<double>& damp);

// Darcy flow in a soil layer: the rows j <= Z_SOIL, except in the very first step of a run
// (t = delt).
struct DarcyLayer {
  double PERMEABILITY = 0.0;  // hydraulic conductivity K (m/s)
  double Z_SOIL = -1.0;       // top row of the layer
  double t = 0.0;             // time of the cycle (s)
};

// Pressure-gradient correction of the face velocities; porous faces divide it by their
// inertia coefficient. With a Darcy layer, the faces in the layer follow Darcy's law.
struct SecondStepTerms {
  double delt = 0.0;                // time step (s)
  double RHOF = 1.0, rhomin = 0.0;  // fluid density, lightest face that moves (kg/m³)
};
void C2ndStep(const MeshView& mesh, const PorousView& por, const SideTypes& sides, FlowView flow,
              const SecondStepTerms& terms, const DarcyLayer* darcy, std::ostream& out);
void C2ndStep(Model& m);
// The same with the soil layer of the case (ZONESOILON).
void C2ndStepSOIL(Model& m);

}  // namespace tessola
