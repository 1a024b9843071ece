// The moving paddle as geometry: its front opens and closes cells once per
// cycle, and the pressure on its face gives the force and power it delivers.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Moves the paddle front to xpaddle: open fractions, fluid and flags of the
// cells it crosses, with the history copies a repeated cycle restores from.
void paddle_geometry(Model& m);

// Whether the paddle's travel reaches into the mesh at all: a generating
// boundary on the right runs the paddle stage with a paddle that never leaves
// the left side (PADDLE_MAX at or before the first interior column's face),
// which opens, closes and refills no cell.
bool paddle_reaches_mesh(const Model& m);

// Imposes the paddle velocity on the faces it has just reached and sums the
// pressure force and power on the paddle face (paddle_force, paddle_power).
void compute_paddle_force(Model& m);

}  // namespace tessola
