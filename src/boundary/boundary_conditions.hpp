// Boundary conditions of the fictitious cell ring (column 1, column imax,
// row 1, row jmax), the generating side, the faces of a moving paddle (moved by
// the cycle before this is called) and, after an advection step, the free-surface
// rules.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Which kind of stage calls apply_boundary_conditions; the rules differ after an advection.
struct BcMode {
  bool surface = false;    // after an advection step: also the free-surface rules
  bool after_vof = false;  // after a VOF step: outflow and periodic sides update their
                           // velocities even after the pressure solution of the cycle
  bool donor = false;      // after the donor-acceptor step: surface cells facing away from
                           // the side they touch are left as the step made them
  // Before the pressure solution of a cycle: the radiated level of the left side is renewed
  // from the start-of-cycle fluid (later calls of the cycle reuse it).
  bool renew_radiation = false;
};
// The modes the stages use.
inline constexpr BcMode kBcPlain{};  // after the velocity correction, at start-up
inline constexpr BcMode kBcAfterMomentum{.renew_radiation = true};  // the provisional velocities
inline constexpr BcMode kBcAfterAdvection{.surface = true, .renew_radiation = true};
inline constexpr BcMode kBcStartUp{.surface = true};  // the initial state, with the surface rules
inline constexpr BcMode kBcAfterVof{.surface = true, .after_vof = true};  // geometric VOF
inline constexpr BcMode kBcAfterDonor{.surface = true, .after_vof = true, .donor = true};

// Applies every boundary rule in place. What it does depends on the side types
// KL, KR, KB, KT and on the mode of the calling stage.
void apply_boundary_conditions(Model& m, BcMode mode);

// Fluid fraction of a boundary cell of row j filled up to the absolute height
// `level`: 1 when the row lies wholly below it, 0 when wholly above, else the
// filled share of the row height.
double level_fraction(const Geometry& g, int j, double level);

}  // namespace tessola
