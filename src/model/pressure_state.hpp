// The linear system of the pressure step and the solver's work arrays. Unknowns are the
// interior cells in the compact order k = (j-2)*im2 + (i-1), k = 1..N, N = im2*jm2; every
// array is 1-based on k (element 0 unused) and sized like a per-cell field, of which the
// system uses the first N entries. Rebuilt every cycle except the solution history psol,
// psol1, psol2, which carries the extrapolated initial guess from cycle to cycle.
#pragma once

#include <vector>

#include "model/field.hpp"

namespace tessola {

// One grid of the multigrid hierarchy of the pressure solver: a five-point matrix on an
// nx x ny grid (unknown k = row*nx + col at element k; level 0 uses the system's own arrays
// and leaves d, e, n empty), its periodic closure per row, and the vectors of a cycle.
struct MultigridLevel {
  int nx = 0, ny = 0;
  std::vector<double> d, e, n;        // diagonal, coupling with k+1, coupling with k+nx
  std::vector<double> wrap;           // per row: coupling of column 1 with column wrap_col
  int wrap_col = 0;                   // 0: no closure
  std::vector<double> inv_d;          // 1/diagonal, for the smoother
  std::vector<unsigned char> active;  // 0: a row without couplings, left out of the coarse grid
  std::vector<double> x, b;           // correction, right-hand side (coarse levels only)
  std::vector<double> r;              // a row of residuals per thread
  // Per grid row, the columns [lo, hi) that take part in the cycle (empty: lo == hi); rows
  // [row0, row1) hold all of them. Outside lies only air and closed cells.
  std::vector<int> lo, hi;
  int row0 = 0, row1 = 0;
};

// The hierarchy, fine (level 0) to coarsest, and the dense Cholesky factor of the coarsest.
struct MultigridHierarchy {
  std::vector<MultigridLevel> levels;
  std::vector<double> coarse_factor;
  int built_nx = 0, built_ny = 0;
};

struct PressureSystem {
  CellField<double> pdiag;   // diagonal of row k
  CellField<double> peast;   // coupling of k with k+1
  CellField<double> pwest;   // coupling of k with k-1 (preconditioner copy, overwritten)
  CellField<double> pnorth;  // coupling of k with k+im2
  CellField<double> psouth;  // coupling of k with k-im2 (preconditioner copy, overwritten)
  CellField<double> pfill;   // fill-in of k with k-im2+1, made by the preconditioner
  CellField<double> prhs;    // right-hand side
  CellField<double> psol;    // solution: pressure minus PSAT
  CellField<double> psol1;   // psol of the previous cycle
  CellField<double> psol2;   // psol of the cycle before
  CellField<double> psolx;   // the extrapolated guess
  // Solver work: inverse pivots, residual, preconditioned residual / product, direction.
  CellField<double> cg_d, cg_r, cg_z, cg_p;
  // Periodic closure of each grid row (a channel periodic in x): the coupling of the first
  // interior column with the last independent one, 1-based on the row j-1.
  Line<double> pwrap;
  // Multigrid preconditioner of PRESSURE_SOLVER = 'multigrid' (sized on its first solve).
  MultigridHierarchy mg;
  // Measures of the last solve.
  double xratio = 0.0, ratio = 0.0, solnorm = 0.0, bnorm = 0.0;

  bool allocated_for(int imax, int jmax) const {
    return pdiag.size() == imax * jmax && pdiag.imax() == imax && pwrap.size() == jmax;
  }
  // Sizes everything for an imax x jmax mesh. The solution history starts at zero, so the
  // first guesses are zero; the rest is rewritten before it is read.
  void allocate(int imax, int jmax) {
    for (CellField<double>* a : {&pdiag, &peast, &pwest, &pnorth, &psouth, &pfill, &prhs, &psolx,
                                 &cg_d, &cg_r, &cg_z, &cg_p})
      a->allocate(imax, jmax);
    for (CellField<double>* a : {&psol, &psol1, &psol2}) a->allocate(imax, jmax, 0.0);
    pwrap.allocate(jmax, 0.0);
  }
};

}  // namespace tessola
