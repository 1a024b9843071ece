// Piston paddle motion that makes the waves at the paddle: Biesel's
// first-order transfer function for each free component, Goring's method for
// solitary waves (the paddle moves with the depth-averaged velocity of the
// wave passing it), and the same mass-flux rule for cnoidal waves.
#pragma once

#include <vector>

#include "waves/spectrum.hpp"
#include "waves/theory.hpp"

namespace tessola::waves {

// Wave height over piston stroke H/S = 2 (cosh 2kh - 1) / (sinh 2kh + 2kh).
double biesel_height_to_stroke(double kh);

struct PaddleRecord {
  std::vector<double> t, x, u;  // time, displacement from the rest position, velocity
};

// Ramp factor on [0, ramp]: half a cosine from 0 to 1.
double ramp_factor(double t, double ramp);

PaddleRecord paddle_components(const ComponentSet& c, double duration, double dt, double ramp);
// Goring: dxi/dt = c eta / (h + eta) at the paddle, integrated with RK4.
PaddleRecord paddle_solitary(const SolitaryWave& s, double duration, double dt);
// Depth-averaged velocity of a cnoidal wave, flux / (h + eta), followed by
// the paddle (integrated with RK4).
PaddleRecord paddle_cnoidal(const RegularWave& w, double duration, double dt, double ramp);

}  // namespace tessola::waves
