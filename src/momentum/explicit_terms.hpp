// Explicit terms of the momentum equation after advection, as one kernel over the faces.
#pragma once

#include <iostream>
#include <vector>

#include "model/kernel_state.hpp"
#include "model/model.hpp"
#include "stencil/views.hpp"

namespace tessola {

// Explicit momentum terms after advection: stress divergence with the wall shear, gravity,
// porous resistance and inertia, sponge damping, velocity limits and the open-face masks.
struct FirstStepTerms {
  double delt = 0.0;                            // time step (s)
  double GX = 0.0, GY = 0.0;                    // gravity (m/s²)
  double RHOF = 1.0, rhomin = 0.0;              // fluid density, lightest face that moves (kg/m³)
  double XNU = 0.0;                             // kinematic viscosity for the wall law (m²/s)
  bool rough = false;                           // rough walls: roughness NKS*SD (m)
  double SD = 0.0;                              // stone size of the wall roughness (m)
  int NKS = 0;                                  // its multiple
  double XXT = 0.0;                             // wave period of the Keulegan-Carpenter number (s)
  double MAXVELUCOMP = 0.0, MAXVELVCOMP = 0.0;  // velocity limits (m/s)
  bool SETVELTOZERO = true;  // a velocity over its limit stops instead of clipping
  int ISP = 0, ISP2 = 0;     // sponge layers: columns before ISP+1, after ISP2+1
};
void explicit_momentum_terms(const MeshView& mesh, const PorousView& por, const SideTypes& sides,
                             FlowView flow, const FirstStepTerms& terms, KernelState& state,
                             std::ostream& out);
void explicit_momentum_terms(Model& m, KernelState& state);
// The run's own kernel state.
inline void explicit_momentum_terms(Model& m) {
  explicit_momentum_terms(m, m.kernels);
}

}  // namespace tessola
