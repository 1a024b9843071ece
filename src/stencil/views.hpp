// The views of the model that the kernels of the momentum, pressure and turbulence stages take,
// built from it by the functions below at every call (a view is a handful of pointers):
//   per-cell arrays  cell (i, j) at element (j-1)*imax + i-1   (CellField::cells())
//   xi, yj, delx, dely  column i / row j at element i-1 / j-1  (Line::data() + 1)
//   material tables  zero-based, element k = material k+1, 0 = clear fluid (Line::data() + 1)
// A kernel takes them, then the run's console for its messages (and, for kernels with run-long
// storage, the KernelState); its thin overload taking a Model builds the views.
#pragma once

#include "model/model.hpp"

namespace tessola {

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
  const int* face_materials = nullptr;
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

}  // namespace tessola
