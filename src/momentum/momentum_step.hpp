// The explicit momentum step: from the start-of-cycle velocities Un, Vn to provisional
// face velocities U, V that hold advection, stresses, gravity, porous resistance and the
// sponge damping, everything but the pressure gradient.
#pragma once

#include "model/kernel_state.hpp"
#include "model/model.hpp"
#include "model/momentum_work.hpp"

namespace tessola {

// Reset U = Un, V = Vn; advect (flux form when CONSERVE, else non-conservative, each ending
// with the boundary conditions in their after-advection mode); then the remaining explicit
// terms by explicit_momentum_terms. The caller applies the boundary conditions once more
// afterwards. The flux form sizes the work arrays on its first call if they do not fit the mesh
// yet.
void momentum_step(Model& m, MomentumWork& mw, KernelState& ks);
// With the run's own work arrays and kernel state.
inline void momentum_step(Model& m) {
  momentum_step(m, m.mw, m.kernels);
}

// Non-conservative advection of U, V with upwind blending ALPHA, from the start-of-cycle
// velocities Un, Vn; ends with the boundary conditions in their after-advection mode.
void advect_momentum_nonconservative(Model& m);

// Flux-form advection by directional half-step sweeps X, Y, Y, X on the work copies, then
// a non-conservative donor-cell recomputation in the cells touched by the free surface;
// ends with the boundary conditions in their after-advection mode.
void advect_momentum_conservative(Model& m, MomentumWork& mw);

// Boundary values of the work copies uw, vw on the four sides, by side type.
void work_array_boundaries(Model& m, RField& uw, RField& vw);

// Derivatives of the intrinsic (porosity-divided) velocities around U(i, j) (du_*) and
// V(i, j) (dv_*), towards the right, left, top and bottom neighbour. A derivative towards
// an empty neighbour or across a closed face is 0.
struct MomDerivs {
  double du_r, du_l, du_t, du_b;
  double dv_r, dv_l, dv_t, dv_b;
};
MomDerivs momentum_derivatives(const Model& m, const RField& u, const RField& v, int i, int j);

// Advective accelerations of the non-conservative scheme in cell (i, j): fu = fux + fuy on
// the x face, fv = fvx + fvy on the y face, advecting the velocities u, v with upwind
// blending alpha (1 donor cell, 0 centred). The derivatives are weighted by the open
// fractions around each face; with guarded_weights a closed cell weighs 1 instead of its
// open fraction. Shared by advect_momentum_nonconservative and the free-surface fix-up of
// advect_momentum_conservative.
struct NcTerms {
  double fu, fv;
};
NcTerms nc_advection_terms(const Model& m, const RField& u, const RField& v, int i, int j,
                           double alpha, bool guarded_weights);

// The empty-face mask. A face carries no velocity when it is closed, or when it lies
// between two empty cells and the fluid interpolated onto it is lighter than rhomin.
// rho is that face density, RHOF*(F of both cells weighted by the other cell's width).
inline bool face_carries_no_velocity(double aperture, double rho, int nf_a, int nf_b,
                                     const Constants& c) {
  return aperture < c.emf || (rho < c.rhomin && nf_a >= kNfEmpty && nf_b >= kNfEmpty);
}

inline double x_face_density(const Model& m, int i, int j) {
  const Geometry& g = m.g;
  const int ij = g.ij(i, j);
  return m.p.RHOF * (g.delx[i + 1] * m.f.F[ij] + g.delx[i] * m.f.F[ij + 1]) /
         (g.delx[i] + g.delx[i + 1]);
}

inline double y_face_density(const Model& m, int i, int j) {
  const Geometry& g = m.g;
  const int ij = g.ij(i, j);
  return m.p.RHOF * (g.dely[j + 1] * m.f.F[ij] + g.dely[j] * m.f.F[ij + g.imax]) /
         (g.dely[j] + g.dely[j + 1]);
}

// True when the right (x) face of cell (i, j) carries no velocity.
// (The same test as face_carries_no_velocity; the face density, a division, is formed only
// where both cells are empty.)
inline bool x_face_empty(const Model& m, int i, int j) {
  const int ij = m.g.ij(i, j);
  if (m.g.AR[ij] < m.derived.emf) return true;
  if (m.f.nf[ij] < kNfEmpty || m.f.nf[ij + 1] < kNfEmpty) return false;
  return x_face_density(m, i, j) < m.derived.rhomin;
}

// True when the top (y) face of cell (i, j) carries no velocity.
inline bool y_face_empty(const Model& m, int i, int j) {
  const int ij = m.g.ij(i, j);
  if (m.g.AT[ij] < m.derived.emf) return true;
  if (m.f.nf[ij] < kNfEmpty || m.f.nf[ij + m.g.imax] < kNfEmpty) return false;
  return y_face_density(m, i, j) < m.derived.rhomin;
}

}  // namespace tessola
