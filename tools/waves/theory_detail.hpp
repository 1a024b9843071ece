// Helpers shared by the regular-wave theories.
#pragma once

#include "waves/theory.hpp"

namespace tessola::waves::detail {

void depth_ratios(double a, double z, double h, double& ch, double& sh);
double mean_wave_flux(const RegularWave& w);
// Crest, trough, length and the mean currents of a harmonic wave whose k, c,
// E and W are set.
void finish_harmonic(RegularWave& w, Current cur);

// Elevation, velocity and depth-integrated flux of a cnoidal wave.
double cnoidal_eta(const RegularWave& w, double theta);
void cnoidal_velocity(const RegularWave& w, double theta, double z, double& u, double& v);
double cnoidal_flux(const RegularWave& w, double theta);

}  // namespace tessola::waves::detail
