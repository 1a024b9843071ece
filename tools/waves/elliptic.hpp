// Complete elliptic integrals and Jacobi elliptic functions of parameter m,
// with the complementary parameter m1 = 1 - m given separately so that waves
// close to the solitary limit (m1 down to 1e-300) keep their precision.
#pragma once

namespace tessola::waves {

// K(m) and E(m) by the arithmetic-geometric mean.
void elliptic_KE(double m, double m1, double& K, double& E);

// sn, cn, dn of (u | m) by the descending Landen (AGM) transformation.
void jacobi_sncndn(double u, double m, double m1, double& sn, double& cn, double& dn);

}  // namespace tessola::waves
