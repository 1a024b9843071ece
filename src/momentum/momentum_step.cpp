// Explicit momentum step of the projection method: the provisional velocities carry
// advection, the stress divergence, gravity, porous resistance and sponge damping, and the
// pressure step then removes their divergence. Advection comes first and works on the
// start-of-cycle velocities alone; explicit_momentum_terms adds the other terms to the advected
// values.
#include "momentum/momentum_step.hpp"

#include <algorithm>

#include "momentum/explicit_terms.hpp"
#include "stencil/views.hpp"

namespace tessola {

void momentum_step(Model& m, MomentumWork& mw, KernelState& ks) {
  Fields& f = m.f;
  if (m.p.CONSERVE) {
    std::copy(f.Un.storage().begin(), f.Un.storage().end(), f.U.storage().begin());
    std::copy(f.Vn.storage().begin(), f.Vn.storage().end(), f.V.storage().begin());
    advect_momentum_conservative(m, mw);
  } else {
    advect_momentum_nonconservative(m);  // takes U = Un, V = Vn face by face on its way
  }

  explicit_momentum_terms(m, ks);
}

}  // namespace tessola
