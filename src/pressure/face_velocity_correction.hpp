// The pressure-gradient correction of the face velocities, as one kernel over the faces.
#pragma once

#include <iostream>

#include "model/model.hpp"
#include "stencil/views.hpp"

namespace tessola {

// Darcy flow in a soil layer: the rows j <= Z_SOIL, except in the very first step of a run
// (t = delt).
struct DarcyLayer {
  double PERMEABILITY = 0.0;  // hydraulic conductivity K (m/s)
  double Z_SOIL = -1.0;       // top row of the layer
  double t = 0.0;             // time of the cycle (s)
};

// Pressure-gradient correction of the face velocities; porous faces divide it by their
// inertia coefficient. With a Darcy layer, the faces in the layer follow Darcy's law.
struct SecondStepTerms {
  double delt = 0.0;                // time step (s)
  double RHOF = 1.0, rhomin = 0.0;  // fluid density, lightest face that moves (kg/m³)
};
void correct_face_velocities(const MeshView& mesh, const PorousView& por, const SideTypes& sides,
                             FlowView flow, const SecondStepTerms& terms, const DarcyLayer* darcy,
                             std::ostream& out);
void correct_face_velocities(Model& m);
// The same with the soil layer of the case (ZONESOILON).
void correct_face_velocities_soil(Model& m);

}  // namespace tessola
