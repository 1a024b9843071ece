// The last act of the projection: the face velocities lose delt times the pressure gradient
// over the face density. A soil layer replaces the correction below its level by Darcy's law.
// The boundary cells follow the corrected interior in the cycle's next call of
// apply_boundary_conditions.
#include "pressure/velocity_correction.hpp"

#include "pressure/face_velocity_correction.hpp"
#include "stencil/views.hpp"

namespace tessola {

void velocity_correction(Model& m) {
  if (m.p.ZONESOILON)
    correct_face_velocities_soil(m);
  else
    correct_face_velocities(m);
}

}  // namespace tessola
