// Velocity derivatives around the two faces of a cell for the advection terms. They are
// taken of the intrinsic velocity (the face velocity over the porosity of its cell's
// material), so that momentum carried into a rubble mound speeds up as the pore space
// narrows. A derivative reaching into an empty cell or across a closed face would bring in
// a velocity that no fluid carries; those are switched off.
#include "solver/MOMENTUM_EXPLICIT.hpp"

namespace tessola {

MomDerivs MOM_DERIVS(const Model& m, const RField& u, const RField& v, int i, int j) {
  const Geometry& g = m.g;
  const RField& F = m.f.F;
  const RField& AR = g.AR;
  const RField& AT = g.AT;
  const double emf = m.c.emf;
  const double emf1 = m.c.emf1;
  const int imax = g.imax;
  const int c = g.ij(i, j);
  const int e = c + 1, w = c - 1, n = c + imax, s = c - imax;
  // Intrinsic velocity of a face of the given cell. Clear fluid (n = 1) skips the
  // division, which would return q unchanged anyway.
  auto intrinsic = [&g](const RField& q, int cell) {
    const double por = g.por_n[g.matid[cell]];
    return por == 1.0 ? q[cell] : q[cell] / por;
  };
  const double uc = intrinsic(u, c), ue = intrinsic(u, e), uw = intrinsic(u, w);
  const double un = intrinsic(u, n), us = intrinsic(u, s);
  const double vc = intrinsic(v, c), ve = intrinsic(v, e), vw = intrinsic(v, w);
  const double vn = intrinsic(v, n), vs = intrinsic(v, s);

  MomDerivs d;
  d.du_r = (ue - uc) * g.rdx[i + 1];
  d.du_l = (uc - uw) * g.rdx[i];
  d.du_t = (un - uc) * 2.0 / (g.dely[j] + g.dely[j + 1]);
  d.du_b = (uc - us) * 2.0 / (g.dely[j] + g.dely[j - 1]);

  d.dv_r = (ve - vc) * 2.0 / (g.delx[i] + g.delx[i + 1]);
  d.dv_l = (vc - vw) * 2.0 / (g.delx[i] + g.delx[i - 1]);
  d.dv_t = (vn - vc) * g.rdy[j + 1];
  d.dv_b = (vc - vs) * g.rdy[j];

  if (F[e] <= emf1) d.du_r = 0.0;
  if (F[w] <= emf1) d.du_l = 0.0;
  if (F[n] <= emf1 && F[n + 1] <= emf1) d.du_t = 0.0;
  if (F[s] <= emf1 && F[s + 1] <= emf1) d.du_b = 0.0;
  if (F[e] <= emf1 && F[e + imax] <= emf1) d.dv_r = 0.0;
  if (F[w] <= emf1 && F[w + imax] <= emf1) d.dv_l = 0.0;
  if (F[n] <= emf1) d.dv_t = 0.0;
  if (F[s] <= emf1) d.dv_b = 0.0;

  if (AR[e] < emf) d.du_r = 0.0;
  if (AR[w] < emf) d.du_l = 0.0;
  if (AR[n] < emf) d.du_t = 0.0;
  if (AR[s] < emf) d.du_b = 0.0;
  if (AT[e] < emf) d.dv_r = 0.0;
  if (AT[w] < emf) d.dv_l = 0.0;
  if (AT[n] < emf) d.dv_t = 0.0;
  if (AT[s] < emf) d.dv_b = 0.0;
  return d;
}

}  // namespace tessola
