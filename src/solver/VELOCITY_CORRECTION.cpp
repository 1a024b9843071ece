// The last act of the projection: the face velocities lose delt times the pressure gradient
// over the face density. A soil layer replaces the correction below its level by Darcy's law.
// The boundary cells follow the corrected interior in the cycle's next call of BC_APPLY.
#include "solver/VELOCITY_CORRECTION.hpp"

#include "stencil/kernels.hpp"

namespace tessola {

void VELOCITY_CORRECTION(Model& m) {
  if (m.p.ZONESOILON)
    C2ndStepSOIL(m);
  else
    C2ndStep(m);
}

}  // namespace tessola
