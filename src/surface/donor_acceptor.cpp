// Donor-acceptor fluxes of F. Through each face the fluid comes from the
// upstream (donor) cell, but the fraction that sets how much passes is, as a
// rule, the downstream (acceptor) cell's: where the surface lies across the
// flow, the downwind fraction keeps it sharp instead of smearing it over the
// cells it crosses, and the donor-limited extra term lets through whatever
// fluid of the donor lies within reach of the face. The donor's own fraction
// sets the flux where the surface lies along the flow (its fluid below or
// above it for an x face, beside it for a y face) and for a donor that is a
// bubble within full fluid. An empty acceptor, or an empty cell behind the
// donor, always takes the acceptor rule, so that fluid enters an empty cell
// only as far as the donor's fluid reaches. A donor never gives more than it
// held at the start of the cycle, nor more than it still holds.
//
// The sweep updates F in place, cell by cell, the right face before the top
// face in odd cycles and the other way round in even cycles, so that neither
// direction runs ahead. The flux rule reads the start-of-cycle fractions Fn;
// the current F tells a bubble donor and caps what a donor can still lose.
//
// What the donor loses, F*w*V, is what the acceptor gains: the weights w*r of
// both cells enter the two updates, so the sum of F*w*V changes only at the
// boundary ring and in the clean-up.
#include <algorithm>
#include <cmath>

#include "model/codes.hpp"
#include "surface/donor_acceptor_step.hpp"

namespace tessola {

namespace {

// Single-precision constants of the flux rule.
constexpr double kTiny = double(1.0e-25f);      // keeps an empty weight from dividing by zero
constexpr double kNoArea = double(1.0e-10f);    // a weight or face below it passes nothing
constexpr double kNearlyFull = double(0.999f);  // a donor in full fluid below it sets its own flux
constexpr double kMinUpstream = double(0.1f);   // least fraction ahead of an acceptor-led flux
constexpr double kLostFluid = double(0.99f);    // a full cell within full fluid that fell below it
                                                // lost fluid it cannot have lost

// One face's transfer: the donor and acceptor cells (flattened), the upstream
// cell behind the donor and the fraction of the donor's far face, the cell
// weights (times radius for x faces) and the face weight, the donor's length
// across the face and the reciprocal lengths of both cells.
struct Transfer {
  int d, a, u;
  double far_face;
  double wd, wa, af;
  double len_d, rlen_d, rlen_a;
  bool donor_sets;  // the surface orientation of the donor makes it set the flux
};

// Flag of cell (i, j), or -1 outside the mesh (the neighbours of the ring).
int flag_at(const Model& m, int i, int j) {
  const Geometry& g = m.g;
  if (i < 1 || i > g.imax || j < 1 || j > g.jmax) return -1;
  return m.f.nf(i, j);
}

bool in_full_fluid(const Model& m, int i, int j) {
  return flag_at(m, i + 1, j) == kNfFull && flag_at(m, i - 1, j) == kNfFull &&
         flag_at(m, i, j + 1) == kNfFull && flag_at(m, i, j - 1) == kNfFull;
}

// Moves the fluid that flux length |c| carries through one face.
void transfer(Model& m, const Transfer& t, double c, bool full_around_donor) {
  RField& F = m.f.F;
  const RField& Fn = m.f.Fn;
  const double emf1 = m.derived.emf1;
  bool donor_cell = t.donor_sets || (F[t.d] <= kNearlyFull && full_around_donor);
  // Into an empty cell, or from behind an empty one, only what the donor's
  // fluid reaches.
  if (Fn[t.a] < emf1 || Fn[t.u] < emf1) donor_cell = false;
  double fdm = std::max({Fn[t.u], Fn[t.d], kMinUpstream});
  if (t.far_face < m.derived.emf) fdm = 1.0;
  const double ac = std::fabs(c);
  double q;
  if (!donor_cell) {
    const double Fc = Fn[t.a];
    q = Fc * ac + std::max((fdm - Fc) * ac - (fdm - Fn[t.d]) * t.len_d, 0.0);
  } else {
    q = Fn[t.d] * ac;
  }
  const double qv = t.af <= kNoArea ? 0.0 : std::min(q, Fn[t.d] * t.len_d * t.wd / t.af);
  double dF = t.wd <= kNoArea ? 0.0 : qv * t.rlen_d * (t.af / t.wd);
  if (F[t.d] - dF < 0.0) dF = F[t.d];
  const double dFa = t.wa <= kNoArea ? 0.0 : t.rlen_a * t.wd * dF / (t.rlen_d * t.wa);
  F[t.d] -= dF;
  F[t.a] += dFa;
}

// The right face of cell (i, j), flux length cu.
void x_face(Model& m, int i, int j, double cu) {
  const Geometry& g = m.g;
  const int ij = g.ij(i, j);
  if (g.AR[ij] < m.derived.emf) return;
  int id, ia, iu;
  double far_face;
  if (cu >= 0.0) {
    id = i, ia = i + 1, iu = std::max(i - 1, 1);
    far_face = g.AR(iu, j);
  } else {
    id = i + 1, ia = i, iu = std::min(i + 2, g.imax);
    far_face = g.AR(iu - 1, j);
  }
  Transfer t;
  t.d = g.ij(id, j), t.a = g.ij(ia, j), t.u = g.ij(iu, j);
  t.far_face = far_face;
  t.wd = g.pore_weight(t.d) * g.ri[id] + kTiny;
  t.wa = g.pore_weight(t.a) * g.ri[ia] + kTiny;
  t.af = g.AR[ij] * g.r[i] + kTiny;
  t.len_d = g.delx[id], t.rlen_d = g.rdx[id], t.rlen_a = g.rdx[ia];
  const int nfd = m.f.nf[t.d];
  t.donor_sets = nfd == kNfEmptyAbove || nfd == kNfEmptyBelow;  // a level surface
  transfer(m, t, cu, in_full_fluid(m, id, j));
}

// The top face of cell (i, j), flux length cv.
void y_face(Model& m, int i, int j, double cv) {
  const Geometry& g = m.g;
  const int ij = g.ij(i, j);
  if (g.AT[ij] < m.derived.emf) return;
  int jd, ja, ju;
  double far_face;
  if (cv >= 0.0) {
    jd = j, ja = j + 1, ju = std::max(j - 1, 1);
    far_face = g.AT(i, ju);
  } else {
    jd = j + 1, ja = j, ju = std::min(j + 2, g.jmax);
    far_face = g.AT(i, ju - 1);
  }
  Transfer t;
  t.d = g.ij(i, jd), t.a = g.ij(i, ja), t.u = g.ij(i, ju);
  t.far_face = far_face;
  t.wd = g.pore_weight(t.d) + kTiny;
  t.wa = g.pore_weight(t.a) + kTiny;
  t.af = g.AT[ij] + kTiny;
  t.len_d = g.dely[jd], t.rlen_d = g.rdy[jd], t.rlen_a = g.rdy[ja];
  const int nfd = m.f.nf[t.d];
  t.donor_sets = nfd == kNfEmptyRight || nfd == kNfEmptyLeft;  // an upright surface
  transfer(m, t, cv, in_full_fluid(m, i, jd));
}

}  // namespace

void donor_acceptor(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  RunState& s = m.run;
  const double lim = m.p.FCVLIM, delt = s.delt, emf = m.derived.emf;
  const int imax = g.imax;
  const bool x_first = s.ncyc % 2 != 0;
  s.repeat_cycle = false;
  for (int j = 1; j <= g.jm1; ++j)
    for (int i = 1; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      const double cu = f.tempU[ij] * delt, cv = f.tempV[ij] * delt;
      // How far the cell is from the convection limit, as an area; the
      // time-step control reads the value the sweep ends with.
      s.vof_margin = std::min(((lim * g.delx[i] - std::fabs(cu)) / lim) * g.delx[i],
                              ((lim * g.dely[j] - std::fabs(cv)) / lim) * g.dely[j]);
      if ((std::fabs(cu) > lim * g.delx[i] || std::fabs(cv) > lim * g.dely[j]) && g.AC[ij] > emf)
        s.repeat_cycle = true;
      if (x_first) {
        x_face(m, i, j, cu);
        y_face(m, i, j, cv);
      } else {
        y_face(m, i, j, cv);
        x_face(m, i, j, cu);
      }
      // A cell inside full fluid cannot lose fluid: if it did, the step was
      // too long for the fluxes to stay consistent.
      const bool inner = i >= 3 && i <= imax - 2 && j >= 3 && j <= g.jmax - 2;
      if (inner && g.AC[ij] > emf && f.F[ij] < kLostFluid && f.Fn[ij] == 1.0 &&
          f.Fn[ij + 1] == 1.0 && f.Fn[ij - 1] == 1.0 && f.Fn[ij + imax] == 1.0 &&
          f.Fn[ij - imax] == 1.0)
        s.repeat_cycle = true;
    }
}

}  // namespace tessola
