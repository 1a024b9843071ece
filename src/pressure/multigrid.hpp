// Conjugate gradients preconditioned by one multigrid V-cycle: the solver that scales, for
// PRESSURE_SOLVER = 'multigrid'. Same system, same convergence test and tolerance, same
// measures and messages as solve_iccg; only the preconditioner differs.
//
// The hierarchy is built anew from the matrix in every solve (the system changes every
// cycle): cells are merged two by two in each direction, and the coarse matrix is the
// Galerkin product of the fine one with the piecewise-constant interpolation, so that cut
// cells, porous faces, density jumps and the free-surface condition are inherited as they
// are, without a geometric model of their own. A row without couplings (an empty or closed
// cell) takes no part in the coarse grids; the smoother solves it exactly.
#pragma once

#include <iosfwd>

#include "model/pressure_state.hpp"
#include "pressure/iccg.hpp"

namespace tessola {

// Builds the hierarchy of A into mg (storage sized once for the grid, then reused).
void multigrid_setup(const FivePointMatrix& A, MultigridHierarchy& mg);

// z = B r, one symmetric V-cycle of the hierarchy built by multigrid_setup.
void multigrid_cycle(const FivePointMatrix& A, MultigridHierarchy& mg, const double* r, double* z);

// As solve_iccg, with the multigrid preconditioner in place of the incomplete Cholesky one.
void solve_multigrid_cg(const FivePointMatrix& A, MultigridHierarchy& mg, double* xsol,
                        const double* b, const CgWork& w, int& maxit, double tol,
                        CgMeasures& measures, std::ostream& out);

}  // namespace tessola
