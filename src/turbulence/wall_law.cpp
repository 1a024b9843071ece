// The log law u/u* = ln(E*y*u*/nu)/kappa is solved for x = u*/|ut| by Newton's method in the
// form x*(ln R + ln x) = kappa, R = E*|ut|*y/nu. The viscous-sublayer value sqrt(nu*|ut|/y)
// is a floor: close to the wall the log law underestimates the shear.
#include "turbulence/wall_law.hpp"

#include <algorithm>
#include <cmath>

#include "model/model.hpp"

namespace tessola {

// The model sits below the wall law and cannot read its constant: its default of the run's cmu
// (which the start-up sets from wall_law::cmu) is held to the same value here.
static_assert(Constants{}.cmu == wall_law::cmu, "the model's default cmu is not the wall law's");

double friction_velocity(bool rough, double E, double ut, double y, double nu, double kappa,
                         double ks, std::ostream& out) {
  const double aut = std::fabs(ut);
  if (aut <= 1e-6) return 0.0;
  // No guard for 30*y < ks: the friction velocity then changes sign, as the law says.
  if (rough) return kappa * ut / std::log(30.0 * y / ks);

  const double R = E * aut * y / nu;
  double u;
  if (R <= 1.0) {
    u = std::sqrt(nu * aut / y);
  } else {
    const double L = std::log(R);
    double x = 2.0 * std::exp(-L - 1.0);
    double xp = 1e-7;
    int n = 0;
    while (std::fabs((x - xp) / xp) > 0.001 && n <= 10 && x > 0.0) {
      xp = x;
      x = xp + (kappa - xp * (L + std::log(xp))) / (L + 1.0 + std::log(xp));
      n = n + 1;
    }
    if (n >= 10) out << "WARNING: too many iter";
    u = std::max(x * aut, std::sqrt(nu * aut / y));
  }
  return ut < 0.0 ? -u : u;
}

}  // namespace tessola
