// Helpers shared by the regular-wave theories.
#pragma once

#include "waves/theory.hpp"

namespace tessola::waves::detail {

void depth_ratios(double a, double z, double h, double& ch, double& sh);
double mean_wave_flux(const RegularWave& w);
// Crest, trough, length and the mean currents of a harmonic wave whose k, c,
// E and W are set.
void finish_harmonic(RegularWave& w, Current cur);

}  // namespace tessola::waves::detail
