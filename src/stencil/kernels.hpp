// The porous momentum kernels of the stencil layer. Each takes the flat arrays and scalars
// it works on, in the order the callers pass them:
//   per-cell arrays  cell (i, j) at element (j-1)*imax + i-1   (CellField::cells())
//   xi, yj, delx, dely  column i / row j at element i-1 / j-1  (Line::data() + 1)
//   material tables  zero-based, element k = material k+1, 0 = clear fluid (Line::data() + 1)
// then the run's console for their messages (and, for kernels with run-long storage, the
// KernelState). The thin overloads taking a Model pass exactly that list.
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

// Explicit momentum terms after advection: stress divergence with the wall shear, gravity,
// porous resistance and inertia, sponge damping, velocity limits and the open-face masks.
void C1stStep(const double* AC, const double* AR, const double* AT, const double* xstencil,
              const double* ystencil, const double* xi, const double* yj, const double* delx,
              const double* dely, double* U, double* V, const double* F, const double* tauxx,
              const double* tauxy, const double* tauyy, const int* nf, const int* matid,
              const int* poridx, int porous_model, const double* por_n, const double* por_d50,
              const double* por_c, const double* por_a, const double* por_b, double XXT, double GX,
              double GY, double delt, double MAXVELUCOMP, double MAXVELVCOMP, bool SETVELTOZERO,
              double rhomin, double RHOF, double XNU, double SD, int NKS, int rough_code, int KB,
              int KT, int KL, int KR, int imax, int jmax, int ISP, int ISP2, KernelState& state,
              std::ostream& out);
void C1stStep(Model& m, KernelState& state);
// The run's own kernel state.
inline void C1stStep(Model& m) {
  C1stStep(m, m.kernels);
}

// The sponge-damping factor of every column (damp[i], i = 1..imax; damp[0] unused). The
// layers start at column ISP+1 (left) and ISP2+1 (right); 0 switches a layer off. A layer
// edge beyond the mesh is a case-file error (IoError).
void build_sponge_table(const double* xi, int imax, int ISP, int ISP2, std::vector<double>& damp);

// Pressure-gradient correction of the face velocities; porous faces divide it by their
// inertia coefficient.
void C2ndStep(const double* AR, const double* AT, const double* xstencil, const double* ystencil,
              const double* xi, const double* yj, const double* delx, const double* dely, double* U,
              double* V, const double* F, const double* p, const int* nf, const int* poridx,
              int porous_model, const double* por_n, const double* por_c, double delt,
              double rhomin, double RHOF, int KB, int KT, int KL, int KR, int imax, int jmax,
              std::ostream& out);
void C2ndStep(Model& m);

// As C2ndStep, but in the soil rows (j <= Z_SOIL) the face velocities follow Darcy's law,
// except in the very first step of a run (t = delt).
void C2ndStepSOIL(const double* AR, const double* AT, const double* xstencil,
                  const double* ystencil, const double* xi, const double* yj, const double* delx,
                  const double* dely, double* U, double* V, const double* F, const double* p,
                  const int* nf, const int* poridx, int porous_model, const double* por_n,
                  const double* por_c, double delt, double rhomin, double RHOF, int KB, int KT,
                  int KL, int KR, int imax, int jmax, double PERMEABILITY, double Z_SOIL, double t,
                  std::ostream& out);
void C2ndStepSOIL(Model& m);

}  // namespace tessola
