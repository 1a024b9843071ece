// The Reynolds-stress turbulence step, run in place of the k-epsilon transport when no
// k-epsilon model is chosen.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Model constants of the second-moment closure.
namespace rsm {
inline constexpr double C1 = 1.5;  // return to isotropy
inline constexpr double C2 = 0.4;  // isotropisation of production
inline constexpr double a2 = (C2 + 8.0) / 11.0;
inline constexpr double a3 = 2.0 * (30.0 * C2 - 2.0) / 55.0;
inline constexpr double a4 = (8.0 * C2 - 2.0) / 11.0;
inline constexpr double a5 = (30.0 * C2 - 2.0) / 55.0;
inline const double two_thirds = double(float(2.0 / 3.0));
inline const double c_stress = double(0.073f);  // stress diffusion coefficient
inline const double c_eps = double(0.15f);      // dissipation diffusion coefficient
inline const double tiny = double(1.0e-16f);    // smallest k, eps worth transporting
inline const double huge = double(1.0e16f);     // largest eps accepted
inline const double stress_floor = double(1.0e-10f);
inline const double k_floor = double(5.0e-7f);        // k of a cell with nothing to transport
inline const double k_still_wall = double(1.25e-5f);  // k at a wall without slip
// Stresses of the equilibrium layer at a wall, as shares of k.
inline const double wall_tangential = double(1.214f);
inline const double wall_normal = double(0.238f);
inline const double wall_ww = double(0.548f);
inline const double wall_uv = double(0.238f);
inline constexpr int max_loglaw_evaluations = 12;
inline constexpr int max_substeps = 1000;  // sub-steps of one cycle at most
}  // namespace rsm

// Friction velocity of the wall-function cells: the log law u_t/u* = ln(E u* d/nu)/kappa
// solved by Newton's method for c = u*/|u_t| from 0.05, at most twelve updates, never below
// the viscous sublayer value sqrt(nu |u_t|/d), which holds alone when E |u_t| d/nu <= 1.
// `evaluations` (when given) receives the number of updates made.
double rsm_friction_velocity(double ut, double d, double nu, int* evaluations = nullptr);

// One explicit step of the Reynolds stresses uu, vv, ww, uv and of Ep in every interior
// cell from their start-of-cycle copies; k is half the trace and NuT = cmu k^2/Ep/n. Cells
// next to walls and obstacles take wall-function values, surface cells copy from their fluid
// neighbours, the boundary ring from the cells next to it. A cycle's step longer than the
// explicit update bears is taken in equal sub-steps (their number in m.run.rsm_substeps).
// Needs a molecular viscosity: the driver does not call it while XNU is 0.
void reynolds_stress_step(Model& m);

}  // namespace tessola
