// Geometric advection of F, split into an x and a y sweep whose order
// alternates from cycle to cycle so that neither direction is favoured. The
// volume through a face is the part of the donor's fluid polygon inside the
// strip the face sweeps out during the step; a full donor passes the whole
// strip. Both sweeps cut their fluxes from the same reconstruction of F and
// add their divergences to one working copy, which replaces F at the end.
//
// F is the filled fraction of a cell's pore volume w*V (w the open fraction,
// or the porosity in porous material), so the water a cell holds is F*w*V.
// Every face flux is a volume of water: the full strip is the Darcy volume
// U*AR*delt*dy through the open face, and in a partly filled donor the water
// that leaves is cut from a strip of the donor's pore space, which the water
// crosses at the pore velocity U*AR/w. Each cell then divides the net volume
// by its own pore volume, so what one cell gives its neighbour receives and
// the sum of F*w*V changes only through the boundaries and the clean-up. No
// face takes more water than its donor holds, nor passes air the donor no
// longer has, so the sweeps leave nothing below empty or above full to clip.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "boundary/boundary_conditions.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"
#include "surface/surface_flags.hpp"
#include "surface/vof_cells.hpp"
#include "surface/youngs.hpp"

namespace tessola {

namespace {

using namespace vof_cells;

constexpr double kThinFlux = double(1.0e-10f);  // no flux left in a one-cell column

// Flag of a cell that may lie outside the mesh (the neighbours of the first
// ring); outside counts as no flag at all.
int flag_at(const Model& m, int ij) {
  return in_mesh(m, ij) ? m.f.nf[ij] : -1;
}

// The same for the passes over the whole grid, with the mesh, the volumes and the
// threshold taken once: through the model they would be read again after every
// value a pass writes.
struct PoreVolumes {
  const Geometry& g;
  const double* vol;
  double emf;
  explicit PoreVolumes(const Model& m)
      : g(m.g), vol(m.vof.youngs_vol.storage().data()), emf(m.derived.emf) {}
  double operator()(int ij) const {
    const double w = g.pore_weight(ij);
    return (w >= emf ? w : 1.0) * vol[ij];
  }
};

// Departure lines of the right and top faces, from the current velocities, and
// (with `volumes`) the cell volumes. The volumes depend on the mesh alone: the
// first sweep of a step writes them, the second finds them in place.
void departure(Model& m, bool volumes) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  VofState& v = m.vof;
  const double cyl = m.derived.cyl, delt = m.run.delt;
  for_row_blocks(
      1, g.jm1, static_cast<std::size_t>(g.ncells),
      [&](int jlo, int jhi) {
        for (int j = jlo; j <= jhi; ++j) {
          const double dy = cell_width(g.y, j);
          const int row = g.ij(0, j);
          // Plain arrays of the row and one loop per line, so that each loop runs on whole
          // vector registers (the overlap tests of one loop over both would be too many).
          const double* const x = &g.x[0];
          const double* const U = &f.U[row];
          const double* const V = &f.V[row];
          const double* const AR = &g.AR[row];
          const double* const AT = &g.AT[row];
          double* const xdep = &v.xdep[row];
          double* const ydep = &v.ydep[row];
          const double yj = g.y[j], dt = delt;
          const int im1 = g.im1;
          for (int i = 1; i <= im1; ++i) xdep[i] = x[i] - U[i] * AR[i] * dt;
          for (int i = 1; i <= im1; ++i) ydep[i] = yj - V[i] * AT[i] * dt;
          if (!volumes) continue;
          // The first column (one width to the left of x(1)) apart, the rest as a plain loop.
          double* const vol = &v.youngs_vol[row];
          const double c = cyl;
          if (im1 >= 1) vol[1] = (c * g.x[1] + 1.0 - c) * cell_width(g.x, 1) * dy;
          for (int i = 2; i <= im1; ++i)
            vol[i] = (c * ((x[i] + x[i - 1]) / 2.0) + 1.0 - c) * (x[i] - x[i - 1]) * dy;
        }
      },
      m.light_pass_cells);
}

// Volume of the donor's fluid inside the strip: the donor face opposite the
// flux face moves to the departure line, and the polygon is walked from the
// intersection list already in the work record. `k` is the face of the sweep
// direction (x faces when xdir) that the departure line `dep` replaces; the
// first column's fictitious left face follows a moved x(1) or x(2).
double strip_volume(Model& m, int iD, int jD, bool xdir, int k, double dep) {
  VofState& v = m.vof;
  CellCut& cut = v.cut;
  const Geometry& g = m.g;
  const int start = cut.found[1] ? 1 : cut.found[2] ? 2 : cut.found[3] ? 3 : 0;
  cut.px[1] = start ? cut.xint[start] : 0.0;
  cut.py[1] = start ? cut.yint[start] : 0.0;
  const int D = g.ij(iD, jD);
  const RLine& lines = xdir ? g.x : g.y;
  auto face = [&](int n) { return n == k ? dep : lines[n]; };
  auto lower = [&](int n) { return n >= 2 ? face(n - 1) : face(1) - (face(2) - face(1)); };
  CellBox box = cell_box(g.x, g.y, iD, jD);
  if (xdir) {
    box.xL = lower(iD);
    box.xR = face(iD);
  } else {
    box.yB = lower(jD);
    box.yT = face(jD);
  }
  return cut_volume(m, iD, jD, 2, v.xnorm[D], v.ynorm[D], box, cut, start, m.derived.cyl);
}

void clear_found(CellCut& cut) {
  for (int k = 1; k <= 4; ++k) cut.found[k] = 0;
}

void put_point(CellCut& cut, int side, double px, double py) {
  if (side < 1 || side > 4) return;  // a segment end never placed
  cut.found[side] = 1;
  cut.xint[side] = px;
  cut.yint[side] = py;
}

// The volume through face (i, j) whose donor (iD, jD) holds an interface,
// or nothing when the full strip S stands. The strip runs from the departure
// line to the face; a segment end "inside" it may lie on its bounds. In the
// donor's pore space the water moves at the pore velocity, so the strip cut
// from the donor is 1/w times as deep as the Darcy strip, and the water it
// holds is w times its area.
std::optional<double> interface_flux(Model& m, bool xdir, int i, int j, int iD, int jD, double s,
                                     double vel, double frac, double S) {
  const Geometry& g = m.g;
  VofState& v = m.vof;
  CellCut& cut = v.cut;
  const int ij = g.ij(i, j), D = g.ij(iD, jD);
  const double wD = sweep_weight(m, D);
  const double face = xdir ? g.x[i] : g.y[j];
  double dep = face - vel * (xdir ? g.AR[ij] : g.AT[ij]) * m.run.delt / wD;
  if (wD < 1.0) {
    // A strip deeper than the donor takes all of the donor's water and no
    // more: the departure line stops at the donor's far face.
    if (xdir)
      dep = s > 0.0 ? std::max(dep, lower_face(g.x, iD)) : std::min(dep, g.x[iD]);
    else
      dep = s > 0.0 ? std::max(dep, lower_face(g.y, jD)) : std::min(dep, g.y[jD]);
  }
  const double xa = v.xs1[D], ya = v.ys1[D], xb = v.xs2[D], yb = v.ys2[D];
  const double a1 = xdir ? xa : ya, a2 = xdir ? xb : yb;  // the ends along the sweep
  const double lo = std::min(dep, face), hi = std::max(dep, face);
  auto inside = [&](double p) { return lo <= p && p <= hi; };
  auto strictly = [&](double p) { return lo < p && p < hi; };
  // Negative when the fluid lies on the upstream side of the interface.
  const double upwind = (xdir ? v.xnorm[D] : v.ynorm[D]) * vel * (xdir ? g.AR[ij] : g.AT[ij]);

  clear_found(cut);
  if ((dep - a1) * (a2 - dep) < 0.0) {
    // The departure line misses the segment.
    if (!strictly(a1) && !strictly(a2)) {
      // The segment lies wholly upstream of the strip: the strip is all fluid
      // or all void.
      if (upwind < 0.0) return 0.0;
      return std::nullopt;
    }
    if (!(inside(a1) && inside(a2))) return std::nullopt;
    // The whole segment lies in the strip.
    if (upwind > 0.0) return s * frac * (wD * v.youngs_vol[D]);
    if (!(upwind < 0.0)) return std::nullopt;
    put_point(cut, v.iside1[D], xa, ya);
    put_point(cut, v.iside2[D], xb, yb);
  } else if (!(a1 == a2 && a2 == dep)) {
    // The departure line cuts the segment: the crossing on the strip side
    // and the segment end inside the strip bound the fluid polygon.
    if (xdir)
      put_point(cut, s > 0.0 ? 3 : 4, dep, ya + (yb - ya) * (dep - xa) / ((xb - xa) + v.vof_tiny));
    else
      put_point(cut, s > 0.0 ? 1 : 2, xa + (xb - xa) * (dep - ya) / ((yb - ya) + v.vof_tiny), dep);
    if (inside(a1))
      put_point(cut, v.iside1[D], xa, ya);
    else if (inside(a2))
      put_point(cut, v.iside2[D], xb, yb);
  } else if (xdir) {
    // An interface lying on the departure line.
    put_point(cut, 1, xa, std::min(ya, yb));
    put_point(cut, 2, xb, std::max(ya, yb));
  } else {
    put_point(cut, 3, std::min(xa, xb), ya);
    put_point(cut, 4, std::max(xa, xb), yb);
  }

  // The donor face opposite the flux face becomes the departure line.
  double V;
  if (xdir)
    V = strip_volume(m, iD, jD, true, s > 0.0 ? std::max(i - 1, 1) : i + 1, dep);
  else
    V = strip_volume(m, iD, jD, false, s > 0.0 ? std::max(j - 1, 1) : j + 1, dep);
  return s * std::min(std::abs(S), std::max(wD * V, 0.0));
}

// The face fluxes of one direction, before the boundary faces and the update. One
// instance per direction: the choices that depend on it are made when compiling.
template <bool xdir>
void face_fluxes(Model& m) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  VofState& v = m.vof;
  const double cyl = m.derived.cyl;
  const int step = xdir ? 1 : g.imax;  // neighbour offset along the sweep
  const int thin_flag =
      xdir ? kNfEmptyRight : kNfEmptyAbove;  // fluid towards the upstream neighbour
  // Every face of the loop below is written, zero where nothing crosses it; those beyond it
  // (the right ring column, the top row) carry nothing. One pass over the arrays instead of
  // a clearing pass before the loop.
  auto clear = [&](int ij) { v.vflux[ij] = v.vstrip[ij] = 0.0; };
  clear(0);
  for (int j = 1; j <= g.jm1; ++j) clear(g.ij(g.imax, j));
  for (int i = 1; i <= g.imax; ++i) clear(g.ij(i, g.jmax));
  const double tol = v.vof_tol;
  const double* const vel_at = (xdir ? f.U : f.V).storage().data();
  const double* const F = f.F.storage().data();
  for (int j = 1; j <= g.jm1; ++j) {
    for (int i = 1; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      const double vel = vel_at[ij];
      // Most faces carry nothing: at rest, or with an empty donor.
      const bool backwards = !(vel >= 0.0);
      const double frac = F[backwards ? ij + step : ij];
      if (!(frac >= tol && vel != 0.0)) {
        clear(ij);
        continue;
      }
      const double s = backwards ? -1.0 : 1.0;
      const int iD = xdir && backwards ? i + 1 : i;
      const int jD = !xdir && backwards ? j + 1 : j;

      double A, w;
      if (xdir) {
        const double xd = v.xdep[ij];
        A = (g.x[i] - xd) * cell_width(g.y, j);
        const double xm = (xd + g.x[i]) / 2.0;
        w = cyl * (xm - 1.0) + 1.0;
      } else {
        A = cell_width(g.x, i) * (g.y[j] - v.ydep[ij]);
        w = cyl * (g.xi[i] - 1.0) + 1.0;
      }
      const double S = A * w;
      v.vflux[ij] = S;
      v.vstrip[ij] = S;
      if (iD > g.im1 || jD > g.jm1) {
        // A donor in the right or top ring (water coming in through that side) has no
        // interface line of its own: the lines are drawn for columns 1..im1 and rows
        // 1..jm1 only. It lets in its fraction of the strip, as an open side does.
        if (frac <= 1.0 - v.vof_tol) v.vflux[ij] = frac * S;
      } else if (frac <= 1.0 - v.vof_tol) {
        if (const auto cut = interface_flux(m, xdir, i, j, iD, jD, s, vel, frac, S))
          v.vflux[ij] = *cut;
      }
      // A one-cell column of fluid between empty cells would never drain by
      // the cut alone: it passes its own share of the strip (the Darcy strip
      // is the water of a full pore strip, so F times it is the water that
      // leaves).
      if (flag_at(m, ij - step) == kNfEmpty && flag_at(m, ij + step) == kNfEmpty &&
          f.nf[ij] == thin_flag && v.vflux[ij] <= kThinFlux)
        v.vflux[ij] = f.F[ij] * A * w;
    }
  }
}

// Through the side boundaries: a periodic side takes the flux of the matching
// interior face; an open, pressure or inflow side carrying fluid inwards lets
// in the fraction of its ring cell, whatever the interface shape there.
void boundary_fluxes(Model& m) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  VofState& v = m.vof;
  const int KL = m.p.KL, KR = m.p.KR;
  const double delt = m.run.delt, top = 1.0 - v.vof_tol;
  auto open_side = [](int k) {
    return k == kSideOutflow || k == kSidePressure || k == kSideInflow;
  };
  for (int j = 1; j <= g.jm1; ++j) {
    const int f1 = g.ij(1, j), fn = g.ij(g.im1, j);
    if (KL == kSidePeriodic) v.vflux[f1] = v.vflux[g.ij(g.im1 - 1, j)];
    if (f.U[f1] > 0.0 && f.F[f1] < top && open_side(KL))
      v.vflux[f1] = f.U[f1] * delt * f.F[f1] * g.dely[j];
    if (KR == kSidePeriodic) v.vflux[fn] = v.vflux[g.ij(2, j)];
    if (f.U[fn] < 0.0 && f.F(g.imax, j) < top && open_side(KR))
      v.vflux[fn] = f.U[fn] * delt * f.F(g.imax, j) * g.dely[j];
  }
}

// Both sweeps cut their fluxes from the fraction and the interfaces as they
// stood at the start of the step, but the second runs after the first has
// moved water: a cell that gave most of its water through an x face can be
// asked for the same water again through a y face, and a small donor can give
// its whole water through both faces of one direction. A face never takes
// more than its donor still holds: where the outflows of an interior donor
// exceed the water it holds at the start of the sweep, they are scaled down
// together to that water, so the donor ends empty instead of negative and its
// acceptors receive only what it had. (Each face has one donor, the cell its
// flux leaves, and scaling keeps the sign, so the order of the cells does not
// matter.) The ring cells are the boundary's, not water of the tank.
void limit_to_donor_water(Model& m, bool xdir) {
  const Geometry& g = m.g;
  VofState& v = m.vof;
  const int step = xdir ? 1 : g.imax;
  const PoreVolumes pore_volume(m);
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      double& ahead = v.vflux[c];          // positive: leaves c forwards
      double& behind = v.vflux[c - step];  // negative: leaves c backwards
      const double out = std::max(ahead, 0.0) - std::min(behind, 0.0);
      // What a cell holds is never negative: a cell that gives nothing is done.
      if (!(out > 0.0)) continue;
      const double held = std::max(v.fadv[c], 0.0) * pore_volume(c);
      if (!(out > held)) continue;
      const double scale = held / out;
      if (ahead > 0.0) ahead = ahead * scale;
      if (behind < 0.0) behind = behind * scale;
    }
}

// The same holds for the air. A face whose donor was partly empty at the
// start of the step passes part of its strip as air; but after the first
// sweep has filled the donor, that air is no longer there. In the last sweep,
// where a cell would end holding more water than its pores take, the strips
// it passes out carry water in place of the air it no longer has: their
// water rises towards the whole strip until the cell is just full.
void limit_to_donor_air(Model& m, bool xdir) {
  const Geometry& g = m.g;
  VofState& v = m.vof;
  const int step = xdir ? 1 : g.imax;
  const PoreVolumes pore_volume(m);
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      double& ahead = v.vflux[c];
      double& behind = v.vflux[c - step];
      const double pv = pore_volume(c);
      const double excess = v.fadv[c] * pv - (ahead - behind) - pv;
      if (!(excess > 0.0)) continue;
      // A face is an outlet of c by its strip, which may hold no water at all.
      const double strip_ahead = v.vstrip[c], strip_behind = v.vstrip[c - step];
      const double air_ahead = strip_ahead > 0.0 ? strip_ahead - ahead : 0.0;
      const double air_behind = strip_behind < 0.0 ? behind - strip_behind : 0.0;
      const double air = air_ahead + air_behind;
      if (!(air > 0.0)) continue;
      const double share = std::min(excess / air, 1.0);
      if (air_ahead > 0.0) ahead = ahead + air_ahead * share;
      if (air_behind > 0.0) behind = behind - air_behind * share;
    }
}

// In porous material the water moves at the pore velocity, 1/n times the
// Darcy velocity: the strip cut from a porous donor through the right or top
// face of (i, j) must stay within the convection limit like any other. (A cut
// cell's pore strip is only a model of its open part; its depth is bounded by
// the donor instead, in interface_flux.)
bool pore_strip_too_deep(const Model& m, int i, int j) {
  const Geometry& g = m.g;
  const int ij = g.ij(i, j);
  const double limit = m.p.FCVLIM, delt = m.run.delt;
  auto porosity = [&](int c) {
    return g.matid[c] != 1 && g.porous_model != 0 ? g.Porosity[c] : 1.0;
  };
  const double U = m.f.U[ij], V = m.f.V[ij];
  if (U != 0.0) {
    const int iD = U > 0.0 ? i : i + 1;
    const double n = porosity(g.ij(iD, j));
    if (n < 1.0 && std::abs(U * g.AR[ij] * delt) > limit * g.delx[iD] * n) return true;
  }
  if (V != 0.0) {
    const int jD = V > 0.0 ? j : j + 1;
    const double n = porosity(g.ij(i, jD));
    if (n < 1.0 && std::abs(V * g.AT[ij] * delt) > limit * g.dely[jD] * n) return true;
  }
  return false;
}

// The cells lo..hi of one row (flat indices) take the net volume through their faces of the
// sweep, the one behind being `back` cells away, over their pore volume. The pore weight is
// chosen by a select of two loaded values, not by a branch, and without a porous model it is
// the open fraction alone: both loops run on whole vector registers.
void take_divergence(Model& m, int lo, int hi, int back) {
  const Geometry& g = m.g;
  VofState& v = m.vof;
  const double emf = m.derived.emf;
  const double* const ac = g.AC.storage().data();
  const double* const vol = v.youngs_vol.storage().data();
  const double* const flux = v.vflux.storage().data();
  double* const fadv = v.fadv.storage().data();
  if (g.porous_model == 0) {
    for (int ij = lo; ij <= hi; ++ij) {
      const double w = ac[ij];
      const double pv = (w >= emf ? w : 1.0) * vol[ij];
      fadv[ij] = (fadv[ij] * pv - (flux[ij] - flux[ij - back])) / pv;
    }
    return;
  }
  const int* const mat = g.matid.storage().data();
  const double* const por = g.Porosity.storage().data();
  for (int ij = lo; ij <= hi; ++ij) {
    // Both values loaded, and the material number compared as a double (exact): the select
    // works in the width of the values.
    const double n = por[ij], a = ac[ij];
    const double w = static_cast<double>(mat[ij]) != 1.0 ? n : a;
    const double pv = (w >= emf ? w : 1.0) * vol[ij];
    fadv[ij] = (fadv[ij] * pv - (flux[ij] - flux[ij - back])) / pv;
  }
}

}  // namespace

void youngs_allocate(Model& m) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  VofState& v = m.vof;
  for (CellField<double>* a : {&v.fadv, &v.xdep, &v.ydep, &v.vflux, &v.vstrip, &v.xnorm, &v.ynorm,
                               &v.xs1, &v.ys1, &v.xs2, &v.ys2})
    a->allocate(imax, jmax);
  v.iside1.allocate(imax, jmax);
  v.iside2.allocate(imax, jmax);
  if (v.youngs_vol.size() != imax * jmax) v.youngs_vol.allocate(imax, jmax);
  v.cut = CellCut{};
}

void sweep_x(Model& m) {
  const Geometry& g = m.g;
  VofState& v = m.vof;
  face_fluxes<true>(m);
  boundary_fluxes(m);
  limit_to_donor_water(m, true);
  if (v.sweep == v.nsweep) limit_to_donor_air(m, true);
  for_row_blocks(
      1, g.jm1, static_cast<std::size_t>(g.ncells),
      [&](int jlo, int jhi) {
        for (int j = jlo; j <= jhi; ++j) take_divergence(m, g.ij(2, j), g.ij(g.im1, j), 1);
      },
      m.light_pass_cells);
}

void sweep_y(Model& m) {
  const Geometry& g = m.g;
  VofState& v = m.vof;
  face_fluxes<false>(m);
  limit_to_donor_water(m, false);
  if (v.sweep == v.nsweep) limit_to_donor_air(m, false);
  for_row_blocks(
      2, g.jm1, static_cast<std::size_t>(g.ncells),
      [&](int jlo, int jhi) {
        for (int j = jlo; j <= jhi; ++j) take_divergence(m, g.ij(1, j), g.ij(g.im1, j), g.imax);
      },
      m.light_pass_cells);
}

void geometric_advection(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  VofState& v = m.vof;
  RunState& s = m.run;
  const int ncells = g.imax * g.jmax;
  // Without sweeps (the methods that keep the surface fixed) only the
  // convection limit is watched.
  const std::size_t cells = static_cast<std::size_t>(ncells);
  if (v.nsweep > 0)
    for_row_blocks(
        1, ncells, cells, [&](int lo, int hi) { std::copy(&f.F[lo], &f.F[hi] + 1, &v.fadv[lo]); },
        m.light_pass_cells);

  // Any face over the limit repeats the cycle: the answer does not depend on which rows
  // are looked at first.
  std::atomic<bool> too_fast{false};
  // Without a porous model every porosity reads as 1: no pore strip is deeper than its face's.
  const bool porous = g.porous_model != 0;
  const double delt = s.delt, limit = m.p.FCVLIM, emf = m.derived.emf;
  const double* const U = f.U.storage().data();
  const double* const V = f.V.storage().data();
  const double* const AC = g.AC.storage().data();
  // The donors of the faces of row j lie in rows j and j + 1, which follow each other in
  // memory. Where all of them are clear fluid (porosity 1) no pore strip is deeper than its
  // face's, and the row needs no look at its faces one by one.
  const int* const matid = g.matid.storage().data();
  auto clear_fluid_rows = [&](int j) {
    const int* const mat = matid + g.ij(1, j);
    const int n = 2 * g.imax;
    int other = 0;
    for (int k = 0; k < n; ++k) other |= mat[k] != 1;
    return other == 0;
  };
  for_row_blocks(
      1, g.jm1, cells,
      [&](int jlo, int jhi) {
        bool found = false;
        for (int j = jlo; j <= jhi && !found; ++j) {
          // Whether a row holds such a face is all that counts: the row is tested whole,
          // without a branch per face, and the scan stops after the first row that has one.
          const double dt = delt, lim = limit, open = emf, vlim = limit * g.dely[j];
          const int row = g.ij(0, j), im1 = g.im1;
          const double* const dx = &g.delx[0];
          const double* const Ur = U + row;
          const double* const Vr = V + row;
          const double* const ACr = AC + row;
          int over_row = 0;
          for (int i = 1; i <= im1; ++i)
            over_row |= ((std::abs(Ur[i] * dt) > lim * dx[i]) | (std::abs(Vr[i] * dt) > vlim)) &
                        (ACr[i] > open);
          bool over = over_row != 0;
          if (!over && porous && !clear_fluid_rows(j))
            for (int i = 1; i <= g.im1 && !over; ++i) over = pore_strip_too_deep(m, i, j);
          found = over;
        }
        if (found) too_fast.store(true, std::memory_order_relaxed);
      },
      m.light_pass_cells);
  s.repeat_cycle = too_fast.load();

  double total = 0.0;
  for (int k = 1; k <= v.nsweep; ++k) {
    v.sweep = k;
    const int d = (k % 2) + (s.ncyc % 2);
    departure(m, k == 1);
    youngs_normals(1, g.im1, 1, g.jm1, g.imax, g.x, g.y, f.F, v.norm_eps, v.vof_tol, v.xnorm,
                   v.ynorm);
    reconstruct_interface(m);
    if (d % 2 == 0)
      sweep_x(m);
    else
      sweep_y(m);
    if (k == v.nsweep) {
      for_row_blocks(
          1, ncells, cells,
          [&](int lo, int hi) { std::copy(&v.fadv[lo], &v.fadv[hi] + 1, &f.F[lo]); },
          m.light_pass_cells);
      set_surface_flags(m);
      apply_boundary_conditions(m, kBcAfterVof);
    }
    total = cleaning_pass(m, k);
  }
  // The flags were set before the clean-up, which empties the traces below 1e-6 that they
  // counted as water (a round-off flux of 1e-10 through a still surface leaves one in the
  // cell above). The cells beside such a trace must become surface cells: a full cell under
  // an empty one would lose its free-surface conditions for a cycle, and a flat surface row
  // would flip between full and surface cell with the round-off.
  if (v.nsweep > 0) mark_cells_beside_empty(m);
  if (v.nsweep == 0) return;
  m.out.youngs_err << list_line({" Cycle ", s.ncyc, ": total fluid volume = ", total}) << '\n';
  m.out.youngs_err << list_line({" Fluid volume advection error = ", v.adv_error}) << '\n';
  m.out.youngs_err << list_line({" Fluid volume removed by the clean-up = ", v.cleanup_removed})
                   << '\n';
}

}  // namespace tessola
