// Piston paddle motion that makes the waves at the paddle: Biesel's
// first-order transfer function for each free component, Goring's method for
// solitary waves (the paddle moves with the depth-averaged velocity of the
// wave passing it), and the same mass-flux rule for cnoidal waves.
#pragma once

#include <vector>

#include "waves/sea_state.hpp"
#include "waves/theory.hpp"

namespace tessola::waves {

// Wave height over piston stroke H/S = 2 (cosh 2kh - 1) / (sinh 2kh + 2kh).
double biesel_height_to_stroke(double kh);

// Second-order piston motion of a regular wave (Madsen 1971): with the first-
// order motion X1 sin(omega t) the paddle also moves
//   X2 sin(2 omega t),  X2 = H^2 / (32 h) (3 cosh kh / sinh^3 kh - 2 / (H/S)),
// which makes the bound second harmonic of the wave at the paddle and so
// suppresses the free second harmonic a first-order motion sheds. H is the
// first-harmonic height, k its wave number. Derived for long and
// intermediate waves: above kh ~ 0.5 the evanescent modes of the first-order
// motion, which it leaves out, matter.
double second_order_piston_amplitude(double kh, double H, double h);

// Amplitude factor for the target motion of a paddle that runs with active
// absorption. That paddle moves with twice its target velocity less
// sqrt(g/h) times the elevation it measures; a long wave of velocity u stands
// u sqrt(h/g) high and the two cancel, but at depth kh the paddle's own wave is
// (H/S) u / omega high, and the paddle settles at 2 / (1 + G) of its target
// with G = sqrt(g/h) (H/S) / omega (1 for long waves, 1.12 at kh = 1, 1.21
// at kh = 2).
// Driving it with (1 + G) / 2 times the target makes the target wave. g is 9.8
// in single precision; the solver's absorbing law takes the case's -GY (9.81
// by default), against which this G is about 0.05 % small.
double absorbing_gain_factor(double kh, double omega, double h);

struct PaddleRecord {
  std::vector<double> t, x, u;  // time, displacement from the rest position, velocity
};

// Ramp factor on [0, ramp]: half a cosine from 0 to 1.
double ramp_factor(double t, double ramp);

// paddle_order 2 adds the second-order motion to the first free component of
// a regular wave; absorbing scales each free component's first-order motion
// by absorbing_gain_factor.
PaddleRecord paddle_components(const ComponentSet& c, double duration, double dt, double ramp,
                               int paddle_order = 1, bool absorbing = false);
// Goring: dxi/dt = c eta / (h + eta) at the paddle, integrated with RK4.
PaddleRecord paddle_solitary(const SolitaryWave& s, double duration, double dt);
// Depth-averaged velocity of a cnoidal wave, flux / (h + eta), followed by
// the paddle (integrated with RK4).
PaddleRecord paddle_cnoidal(const RegularWave& w, double duration, double dt, double ramp);

}  // namespace tessola::waves
