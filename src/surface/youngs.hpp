// Geometric VOF advection with piecewise-linear interfaces (Youngs): the
// interface of every partly filled cell is a straight segment whose normal is
// the smoothed gradient of F and whose position encloses exactly the cell's
// fluid volume; each face flux is the part of the donor's fluid polygon that
// lies within the strip swept through the face during the time step.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Width of column i (x) or row j (y) from the face positions; the fictitious
// first column or row is as wide as the gap between the first two faces.
inline double cell_width(const RLine& x, int i) {
  return i >= 2 ? x[i] - x[i - 1] : x[2] - x[1];
}

// Left face of column i (bottom face of row j); for the first column it lies
// one width to the left of x(1).
inline double lower_face(const RLine& x, int i) {
  return i >= 2 ? x[i - 1] : x[1] - (x[2] - x[1]);
}

// The faces that bound one cell.
struct CellBox {
  double xL, xR, yB, yT;
};

inline CellBox cell_box(const RLine& x, const RLine& y, int i, int j) {
  return {lower_face(x, i), x[i], lower_face(y, j), y[j]};
}

// Sizes the advection and reconstruction work fields from the mesh and zeroes
// them; part of the set-up of the geometric advection.
void youngs_allocate(Model& m);

// Unit normals (towards increasing F) of the interface cells tol <= F <= 1-tol
// in ilo..ihi x jlo..jhi; every other cell of the range gets (0, 0). A normal
// no longer than eps is left as the raw gradient.
void youngs_normals(int ilo, int ihi, int jlo, int jhi, int imax, const RLine& x, const RLine& y,
                    const RField& F, double eps, double tol, RField& xnorm, RField& ynorm);

// Places the interface segment of every interface cell (1..im1, 1..jm1) so
// that it cuts off the cell's own fluid fraction; logs the mean iteration
// count and convergence failures to "Youngs.err".
void reconstruct_interface(Model& m);

// Intersections with the sides of cell (i, j) of the line through (xp, yp)
// with slopes a = ynorm, b = -xnorm. Returns the start side (1, 2 or 3, in
// that priority; 0 when none is cut) and puts its intersection in px(1),
// py(1).
int cut_sides(int i, int j, double xp, double yp, const RLine& x, const RLine& y, double a,
              double b, CellCut& cut);

// Fluid volume (area for cyl = 0, volume per radian about x = 0 for cyl = 1)
// of cell (i, j), whose faces are box, bounded by the segment: appends vertices from px(n) on,
// walking from the start point on side ISTRT along the cell boundary into the
// fluid side of the normal (nxv, nyv). An ISTRT other than 1, 2 or 3 is fatal
// (error_stop, which throws).
double cut_volume(Model& m, int i, int j, int n, double nxv, double nyv, const CellBox& box,
                  CellCut& cut, int ISTRT, double cyl);

// Removes remnants, clips over- and undershoots and sums the fluid volume
// after sweep k (1..nsweep) over i = 1..im1, j = 1..jm1; after the last sweep
// a remnant away from full cells first gives its water to the fullest face
// neighbour that holds water and has room for it, and only a remnant with no
// such neighbour is deleted; before the last sweep
// it also gives cells flagged empty that hold fluid the velocities of their
// neighbours. Returns the total fluid volume.
double cleaning_pass(Model& m, int k);

// Fluxes of one direction into vflux and their divergence into fadv.
void sweep_x(Model& m);
void sweep_y(Model& m);

// The free-surface step of the geometric method: convection-limit check, two
// alternating directional sweeps, cleaning, cell flags and boundary
// conditions. With nsweep = 0 only the convection-limit check runs.
void geometric_advection(Model& m);

}  // namespace tessola
