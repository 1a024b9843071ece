#pragma once

#include <string>

#include "model/model.hpp"

namespace tessola {

// Brings the model from the case and mesh files into its initial condition at
// t = 0: geometry, fields, initial velocities and turbulence, the first
// boundary conditions and cell flags, sensor columns, the VOF set-up.
void initialize(Model& m, const std::string& case_file);

// The pieces of the initial state, in the order initialize runs them.
// No pressure, stresses or turbulence, a still surface: the flow before the
// velocities and the turbulence are set.
void start_at_rest(Model& m);
void initial_velocities(Model& m);
void initial_turbulence(Model& m);
void locate_fs_sensors(Model& m);
void youngs_setup(Model& m);

}  // namespace tessola
