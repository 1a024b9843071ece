// Assembly of the pressure equation: one row of a symmetric five-point system per interior
// cell, for the gauge pressure p - PSAT, in the compact order of the pressure step (rows
// j = 2..jm1 outer, columns i = 2..im1 inner, row k counting from element 0).
//
// The kernels take small views of the model, built by pressure_assembly(): what they read of
// the mesh, of the flow and of the step, and the six arrays of the system they fill. Per-cell
// arrays start at cell (1, 1) (CellField::cells()), per-column and per-row arrays at column /
// row 1 (Line::data() + 1), por_c at clear fluid (zero-based material tables). The kernels
// never report.
//
// Every kernel also sets p = pn - PSAT in the interior cells: the boundary rules of the
// assembly read the cell's own gauge pressure from there.
#pragma once

#include "model/model.hpp"
#include "model/pressure_state.hpp"
#include "stencil/views.hpp"

namespace tessola {

// The mesh as the assembly reads it.
struct PressureMeshView {
  int im1 = 0, jm1 = 0;
  const double* delx = nullptr;  // column 1 at element 0
  const double* dely = nullptr;  // row 1 at element 0
  const double* AC = nullptr;    // cell (1, 1) at element 0
  const double* AR = nullptr;
  const double* AT = nullptr;
  const double* cellvol = nullptr;
  const double* por_c = nullptr;        // inertia of material k+1 at element k
  const int* face_materials = nullptr;  // packed face materials per cell
};

// The flow fields of the cycle.
struct PressureFlowView {
  const double* U = nullptr;
  const double* V = nullptr;
  const double* F = nullptr;
  const double* pn = nullptr;
  double* p = nullptr;  // receives pn - PSAT in the interior cells
};

// Scalars of the step and the case.
struct PressureStepView {
  double t = 0.0, delt = 0.0, RHOF = 0.0, PSAT = 0.0, rhomin = 0.0;
  SideTypes sides;
};

// The system the kernels fill, row k at element k.
struct PressureRows {
  double* pdiag = nullptr;
  double* peast = nullptr;
  double* pwest = nullptr;
  double* pnorth = nullptr;
  double* psouth = nullptr;
  double* prhs = nullptr;
};

struct PressureAssembly {
  PressureMeshView mesh;
  PressureFlowView flow;
  PressureStepView step;
  PressureRows rows;
};

// The volume a moving paddle face sweeps: start-of-cycle open fractions and the face velocity.
struct PaddleSweep {
  const double* ACn = nullptr;
  double upaddle = 0.0, vpaddle = 0.0;
};

// The storage of the pore water in the soil rows j <= Z_SOIL.
struct SoilStorage {
  double KW = 0.0, SATURATION = 0.0, PERMEABILITY = 0.0, PORO = 0.0, Z_SOIL = 0.0;
};

// The views of the model and of the pressure system.
PressureAssembly pressure_assembly(Model& m, PressureSystem& ps);
PaddleSweep paddle_sweep(const Model& m);
SoilStorage soil_storage(const Model& m);

// The standard system.
void assemble_pressure(const PressureAssembly& a);
void assemble_pressure(Model& m, PressureSystem& ps);

// The standard system plus the volume swept by a moving paddle face in the cells whose open
// fraction has changed since the start of the cycle.
void assemble_pressure_paddle(const PressureAssembly& a, const PaddleSweep& paddle);
void assemble_pressure_paddle(Model& m, PressureSystem& ps);

// The standard system with a storage (consolidation) equation in the soil rows j <= Z_SOIL,
// except in the very first step of a run (t = delt).
void assemble_pressure_soil(const PressureAssembly& a, const SoilStorage& soil);
void assemble_pressure_soil(Model& m, PressureSystem& ps);

namespace detail {
// The assembly shared by the three kernels; a null paddle or soil leaves that term out.
void assemble_pressure(const PressureAssembly& a, const PaddleSweep* paddle,
                       const SoilStorage* soil);
}  // namespace detail

}  // namespace tessola
