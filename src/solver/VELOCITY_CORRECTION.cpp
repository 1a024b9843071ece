// The last act of the projection: the face velocities lose delt times the pressure gradient
// over the face density, and the boundary cells follow the corrected interior. A soil layer
// replaces the correction below its level by Darcy's law.
#include "solver/VELOCITY_CORRECTION.hpp"

#include "boundary/BC_APPLY.hpp"
#include "stencil/kernels.hpp"

namespace tessola {

void VELOCITY_CORRECTION(Model& m) {
  if (m.p.ZONESOILON)
    C2ndStepSOIL(m);
  else
    C2ndStep(m);
  m.s.bc_surface = m.s.bc_after_vof = m.s.bc_donor = false;
  BC_APPLY(m);
}

}  // namespace tessola
