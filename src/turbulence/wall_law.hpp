// Wall friction velocity from the logarithmic law of the wall.
#pragma once

#include <iostream>

namespace tessola {

// u* for a velocity ut tangential to a wall, taken at distance y from it: rough wall (ks the
// roughness height) or smooth wall (log law constant E, viscous sublayer below E*|ut|*y/nu =
// 1). The result carries the sign of ut. The only message, when the Newton iteration of the
// smooth law hits its cap, goes to `out`.
double friction_velocity(bool rough, double E, double ut, double y, double nu, double kappa,
                         double ks, std::ostream& out = std::cout);

}  // namespace tessola
