// Explicit momentum step of the projection method: the provisional velocities carry
// advection, the stress divergence, gravity, porous resistance and sponge damping, and the
// pressure step then removes their divergence. Advection comes first and works on the
// start-of-cycle velocities alone; C1stStep adds the other terms to the advected values.
#include "solver/MOMENTUM_EXPLICIT.hpp"

#include <algorithm>

#include "stencil/kernels.hpp"

namespace tessola {

void MOMENTUM_EXPLICIT(Model& m, MomentumWork& mw, KernelState& ks) {
  Fields& f = m.f;
  if (m.p.CONSERVE) {
    std::copy(f.Un.storage().begin(), f.Un.storage().end(), f.U.storage().begin());
    std::copy(f.Vn.storage().begin(), f.Vn.storage().end(), f.V.storage().begin());
    ADVECT_MOM_FLUX(m, mw);
  } else {
    ADVECT_MOM_NC(m);  // takes U = Un, V = Vn face by face on its way
  }

  C1stStep(m, ks);
}

}  // namespace tessola
