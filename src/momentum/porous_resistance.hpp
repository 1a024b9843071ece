// The resistance of porous material to the flow through it (Forchheimer), with the
// Keulegan-Carpenter correction of the quadratic term for oscillating flow, and the
// added-mass (inertia) divisor of the material. The explicit momentum terms apply it on every
// face near porous material; the time-step control takes its relaxation rate.
#pragma once

#include <algorithm>
#include <cmath>

namespace tessola {

// The Keulegan-Carpenter number of an oscillation of period T (s) in pores of size n D50 at the
// face velocity u (m/s): KC = max(|u|, 0.01) T / (n D50).
inline double keulegan_carpenter(double u, double period, double n, double d50) {
  return std::max(std::fabs(u), 0.01) * period / (n * d50);
}

// The quadratic resistance b' = b (1 + 7.5 / KC) (1/m) of a material whose steady-flow
// coefficient is b.
inline double quadratic_resistance(double b, double kc) {
  return b * (1.0 + 7.5 / kc);
}

// The provisional velocity of a porous face after one step: the sponge factor `damp` on the old
// velocity u, then the explicit force f (stresses, m/s²) and gravity g less the resistance
// (a + b' s) u, all divided by the inertia coefficient c of the face's material:
//   u' = damp u + delt (f + g - (a + b' s) u) / c,   s the speed at the face's cell.
inline double porous_face_velocity(double damp, double u, double delt, double f, double g, double a,
                                   double b_kc, double s, double c) {
  return damp * u + delt * (f + g - (a + b_kc * s) * u) / c;
}

}  // namespace tessola
