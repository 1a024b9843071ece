// Sponge layers near the ends of the flume: the velocities of the columns inside a layer are
// damped every step, more the nearer the end, so that waves leave without reflecting.
#include "momentum/sponge.hpp"

#include <string>

#include "common/errors.hpp"

namespace tessola {

void build_sponge_table(const double* xi, int imax, int ISP, int ISP2, std::vector<double>& damp) {
  auto check = [imax](const char* key, int value) {
    if (value > 0 && value + 1 > imax)
      throw IoError("case file", std::string("SPONGELAYER: ") + key + " = " +
                                     std::to_string(value) +
                                     " puts the sponge edge beyond the last column (" +
                                     std::to_string(imax) + ")");
  };
  check("ISP", ISP);
  check("ISP2", ISP2);
  damp.assign(static_cast<std::size_t>(imax) + 1, 1.0);
  const double xs = ISP > 0 ? xi[ISP] : 0.0;    // centre of column ISP+1
  const double xe = ISP2 > 0 ? xi[ISP2] : 0.0;  // centre of column ISP2+1
  const double xl = xi[imax - 1];
  for (int i = 1; i <= imax; ++i) {
    const double x = xi[i - 1];
    double K = 0.0;
    if (ISP > 0 && x < xs) K = (xs - x) / (1.25 * xs);
    if (ISP2 > 0 && x > xe) K = (x - xe) / (1.25 * (xl - xe));
    if (K > 0.0) {
      const double K3 = K * K * K;
      damp[i] = 1.0 - K3 * (0.4 + 0.6 * K3);
    }
  }
}

}  // namespace tessola
