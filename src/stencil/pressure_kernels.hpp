// Assembly of the pressure equation: one row of a symmetric five-point system per interior
// cell, for the gauge pressure p - PSAT, in the compact order of the pressure step (rows
// j = 2..jm1 outer, columns i = 2..im1 inner, row k counting from element 0).
//
// Arguments come in the order the pressure step passes them. Per-cell arrays start at cell
// (1, 1) (CellField::cells()), per-column and per-row arrays at column / row 1
// (Line::data() + 1), por_c at clear fluid (zero-based material tables). Arguments marked
// "unused" are part of the common list and are not read. The kernels never report.
//
// Every kernel also sets p = pn - PSAT in the interior cells: the boundary rules of the
// assembly read the cell's own gauge pressure from there.
#pragma once

#include "model/model.hpp"
#include "model/pressure_state.hpp"

namespace tessola {

// The standard system.
void CPressure(int wave_code, double t, double delt, double RHOF, double PSAT, double rhomin,
               double unused_real, int KL, int KT, int KR, int KB, int unused_i1, int unused_i2,
               int unused_i3, int unused_i4, const double* xstencil, const double* ystencil,
               const double* xi, const double* yj, const double* delx, const double* dely,
               const double* AC, const double* AR, const double* AT, const double* unused_delx,
               const double* unused_dely, const double* U, const double* V, int im1, int jm1,
               const double* Porosity, const double* F, double* p, const double* pn,
               const double* cellvol, const double* por_c, const int* poridx, double* pdiag,
               double* peast, double* pwest, double* pnorth, double* psouth, double* prhs);
void CPressure(Model& m, PressureSystem& ps);

// The standard system plus the volume swept by a moving paddle face in the cells whose open
// fraction has changed since the start of the cycle.
void CPressurePaddle(int wave_code, double t, double delt, double RHOF, double PSAT, double rhomin,
                     double unused_real, int KL, int KT, int KR, int KB, int unused_i1,
                     int unused_i2, int unused_i3, int unused_i4, const double* xstencil,
                     const double* ystencil, const double* xi, const double* yj, const double* delx,
                     const double* dely, const double* AC, const double* AR, const double* AT,
                     const double* unused_delx, const double* unused_dely, const double* U,
                     const double* V, int im1, int jm1, const double* Porosity, const double* F,
                     double* p, const double* pn, const double* cellvol, const double* por_c,
                     const int* poridx, double* pdiag, double* peast, double* pwest, double* pnorth,
                     double* psouth, double* prhs, const double* ACn, double upaddle,
                     double vpaddle);
void CPressurePaddle(Model& m, PressureSystem& ps);

// The standard system with a storage (consolidation) equation in the soil rows j <= Z_SOIL,
// except in the very first step of a run (t = delt).
void CPressureSOIL(int wave_code, double t, double delt, double RHOF, double PSAT, double rhomin,
                   double unused_real, int KL, int KT, int KR, int KB, int unused_i1, int unused_i2,
                   int unused_i3, int unused_i4, const double* xstencil, const double* ystencil,
                   const double* xi, const double* yj, const double* delx, const double* dely,
                   const double* AC, const double* AR, const double* AT, const double* unused_delx,
                   const double* unused_dely, const double* U, const double* V, int im1, int jm1,
                   const double* Porosity, const double* F, double* p, const double* pn,
                   const double* cellvol, const double* por_c, const int* poridx, double* pdiag,
                   double* peast, double* pwest, double* pnorth, double* psouth, double* prhs,
                   double KW, double SATURATION, double PERMEABILITY, double PORO, double Z_SOIL);
void CPressureSOIL(Model& m, PressureSystem& ps);

namespace detail {

// What the paddle and soil kernels add to the standard assembly.
struct PressureVariant {
  const double* ACn = nullptr;  // non-null: the paddle source
  double upaddle = 0.0, vpaddle = 0.0;
  bool soil = false;
  double KW = 0.0, SATURATION = 0.0, PERMEABILITY = 0.0, PORO = 0.0, Z_SOIL = 0.0;
};

// The assembly shared by the three kernels.
void assemble_pressure(double t, double delt, double RHOF, double PSAT, double rhomin, int KL,
                       int KT, int KR, int KB, const double* xstencil, const double* ystencil,
                       const double* xi, const double* yj, const double* delx, const double* dely,
                       const double* AC, const double* AR, const double* AT, const double* U,
                       const double* V, int im1, int jm1, const double* F, double* p,
                       const double* pn, const double* cellvol, const double* por_c,
                       const int* poridx, double* pdiag, double* peast, double* pwest,
                       double* pnorth, double* psouth, double* prhs, const PressureVariant& x);

}  // namespace detail

}  // namespace tessola
