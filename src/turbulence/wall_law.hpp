// The wall law: its constants and the friction velocity of the logarithmic law.
#pragma once

#include <iostream>

namespace tessola {

// Constants of the log law of a smooth wall, u/u* = ln(E u* y/nu)/kappa, and of the equilibrium
// layer beside a wall; every wall function of the program reads them here.
namespace wall_law {
inline constexpr double kappa = 0.41;  // von Karman constant
inline constexpr double E = 9.0;       // smooth-wall constant: ln(E)/kappa = 5.36 is the law's B
inline constexpr double cmu = double(0.09f);  // nuT = cmu k^2/eps; at a wall k = u*^2/sqrt(cmu)
}  // namespace wall_law

// u* for a velocity ut tangential to a wall, taken at distance y from it: rough wall (ks the
// roughness height) or smooth wall (log law constant E, viscous sublayer below E*|ut|*y/nu =
// 1). The result carries the sign of ut. The only message, when the Newton iteration of the
// smooth law hits its cap, goes to `out`.
double friction_velocity(bool rough, double E, double ut, double y, double nu, double kappa,
                         double ks, std::ostream& out = std::cout);

}  // namespace tessola
