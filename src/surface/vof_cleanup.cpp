// Clean-up after the donor-acceptor fluxes. The fluxes leave small remnants
// behind a moving surface, droplets flung against obstacles, full cells that
// are a hair short of full, and fractions a rounding step above 1 or below 0.
// Each cell (rows outer, columns inner, in place) is repaired by the first
// rule that applies:
//   1. a lone fast droplet against an obstacle is removed with its velocity
//      and turbulence (it would only limit the step);
//   2. a cell dry on three sides drops its fluid into the cell below while
//      that one stays less than half full;
//   3. a small surface remnant beside full fluid joins the cell on its fluid
//      side when that one has room;
//   4. a small remnant away from full fluid follows the flow into its
//      neighbour, or is removed;
//   5. a part-full cell resting on an obstacle merges with the cell above it,
//      and a nearly full cell within the fluid is filled from the surface
//      cell above it;
//   6. fractions within emf1 of 0 or 1 are set to it; the difference is taken
//      from (or given to) the downstream neighbours and counted in vchgt.
// Moving fluid keeps the water F*w*V it carries (w the pore weight); a cell
// moved forward (to i+1 or j+1) is seen again when the sweep reaches it.
#include <algorithm>
#include <cmath>

#include "model/codes.hpp"
#include "surface/donor_acceptor_step.hpp"

namespace tessola {

namespace {

// Single-precision constants of the rules.
constexpr double kOpen = double(1.0e-6f);       // a neighbour narrower than this takes no fluid
constexpr double kRemnant = double(0.1f);       // a surface cell below it is a remnant
constexpr double kHalf = double(0.5f);          // the cell below stays under half full
constexpr double kResting = double(0.8f);       // a cell on an obstacle below it merges upwards
constexpr double kNearlyFull = double(0.99f);   // a full-flagged cell above it is filled
constexpr double kTimeScale = double(2.5e-4f);  // with ALPHA*dx: the speed of a fast droplet
constexpr double kGravity = double(9.8f);
constexpr double kCelerities = double(3.0f);  // fast: three long-wave celerities of the depth

struct Cleanup {
  Model& m;
  const Geometry& g;
  Fields& f;
  RField& F;
  IField& nf;
  const double emf, emf1;
  const int imax;

  explicit Cleanup(Model& model)
      : m(model),
        g(model.g),
        f(model.f),
        F(model.f.F),
        nf(model.f.nf),
        emf(model.derived.emf),
        emf1(model.derived.emf1),
        imax(model.g.imax) {}

  double w(int c) const { return g.pore_weight(c); }

  // F two cells away, which may lie beyond the ring: no fluid there.
  double F_at(int i, int j) const {
    if (i < 1 || i > g.imax || j < 1 || j > g.jmax) return 0.0;
    return F(i, j);
  }

  void remove(int c) {
    F[c] = 0.0;
    nf[c] = kNfEmpty;
  }

  // Moves all fluid of c into n: sideways (the cell widths with their radii)
  // or up and down (the row heights).
  void move_x(int c, int i, int n, int in) {
    F[n] = std::min(1.0,
                    F[n] + F[c] * w(c) * (g.ri[i] * g.delx[i]) / (w(n) * (g.ri[in] * g.delx[in])));
    remove(c);
  }
  void move_y(int c, int j, int n, int jn) {
    F[n] = std::min(1.0, F[n] + F[c] * w(c) * g.dely[j] / (w(n) * g.dely[jn]));
    remove(c);
  }

  bool fast_droplet(int i, int c);
  bool drop_below(int j, int c);
  bool remnant_beside_full(int i, int j, int c);
  bool remnant_alone(int i, int j, int c);
  bool interior(int i, int j, int c);
  void snap(int i, int j, int c);
  void cell(int i, int j);
};

// Rule 1. A lone droplet against an obstacle moving faster than the surface
// can carry it.
bool Cleanup::fast_droplet(int i, int c) {
  const RField& AC = g.AC;
  const bool by_obstacle =
      AC[c + 1] <= emf || AC[c - 1] <= emf || AC[c + imax] <= emf || AC[c - imax] <= emf;
  const bool alone = F[c + 1] < emf && F[c - 1] < emf && F[c + imax] < emf && F[c - imax] < emf;
  const double u = std::fabs(f.U[c]);
  if (!(by_obstacle && F[c] > emf && alone &&
        (u > m.p.ALPHA * g.delx[i] / kTimeScale ||
         u > kCelerities * std::sqrt(kGravity * m.boundary.H0))))
    return false;
  F[c] = 0.0;
  f.U[c] = f.V[c] = 0.0;
  f.k[c] = f.Ep[c] = f.NuT[c] = 0.0;
  return true;
}

// Rule 2. Fluid dry on both sides and above falls into the cell below.
bool Cleanup::drop_below(int j, int c) {
  const int s = c - imax;
  const RField& AC = g.AC;
  const RField& por = g.Porosity;
  if (!(AC[s] > kOpen && F[c + 1] == 0.0 && F[c - 1] == 0.0 && F[c + imax] == 0.0 && F[s] != 0.0 &&
        F[s] + (F[c] * AC[c] * por[c] / AC[s]) * por[s] < kHalf))
    return false;
  F[s] += F[c] * w(c) * g.dely[j] / (w(s) * g.dely[j - 1]);  // no clamp: it stays below half
  remove(c);
  return true;
}

// Rule 3. A small surface remnant with a full neighbour joins the cell on its
// fluid side if all of it fits there; false sends it on to rule 5.
bool Cleanup::remnant_beside_full(int i, int j, int c) {
  int n = c - 1;
  bool sideways = true;
  switch (nf[c]) {
    case kNfEmptyLeft:
      n = c + 1;
      break;
    case kNfEmptyAbove:
      n = c - imax, sideways = false;
      break;
    case kNfEmptyBelow:
      n = c + imax, sideways = false;
      break;
    default:  // fluid to the left, and an isolated cell as if it were so
      break;
  }
  if (!(g.AC[n] > kOpen)) return false;
  if (sideways) {
    const int in = n == c + 1 ? i + 1 : i - 1;
    const double here = F[c] * w(c) * (g.ri[i] * g.delx[i]);
    const double room = w(n) * (g.ri[in] * g.delx[in]);
    if (!(here + F[n] * w(n) * (g.ri[in] * g.delx[in]) < room)) return false;
    move_x(c, i, n, in);
  } else {
    const int jn = n == c + imax ? j + 1 : j - 1;
    const double here = F[c] * w(c) * g.dely[j];
    const double room = w(n) * g.dely[jn];
    if (!(here + F[n] * w(n) * g.dely[jn] < room)) return false;
    move_y(c, j, n, jn);
  }
  return true;
}

// Rule 4. A small remnant away from full fluid moves on towards its fluid
// side when the flow goes that way or fluid lies beyond, else it is removed;
// false sends it on to rule 5 (a closed cell on its fluid side with fluid
// above or below, or beside).
bool Cleanup::remnant_alone(int i, int j, int c) {
  const RField& AC = g.AC;
  switch (nf[c]) {
    case kNfEmptyRight:
      if (AC[c - 1] <= emf) {
        if (!(F[c + imax] == 0.0 && F[c - imax] == 0.0)) return false;
        remove(c);
      } else if (f.U[c - 1] < 0.0 || F_at(i - 2, j) > 0.0) {
        move_x(c, i, c - 1, i - 1);
      } else {
        remove(c);
      }
      return true;
    case kNfEmptyLeft:
      if (AC[c + 1] <= emf) {
        if (!(F[c + imax] == 0.0 && F[c - imax] == 0.0)) return false;
        remove(c);
      } else if (f.U[c] > 0.0 || F_at(i + 2, j) > 0.0) {
        move_x(c, i, c + 1, i + 1);
      } else {
        remove(c);
      }
      return true;
    case kNfEmptyAbove:
      if (AC[c - imax] <= emf) {
        if (!(F[c + 1] == 0.0 && F[c - 1] == 0.0)) return false;
        remove(c);
      } else if (f.V[c - imax] < 0.0 || F_at(i, j - 2) > 0.0) {
        move_y(c, j, c - imax, j - 1);
      } else {
        remove(c);
      }
      return true;
    case kNfEmptyBelow:
      if (AC[c + imax] <= emf) {
        if (!(F[c + 1] == 0.0 && F[c - 1] == 0.0)) return false;
        remove(c);
      } else if (f.V[c] > 0.0 || F_at(i, j + 2) > 0.0) {
        move_y(c, j, c + imax, j + 1);
      } else {
        remove(c);
      }
      return true;
    default:  // isolated
      remove(c);
      return true;
  }
}

// Rule 5. True when the cell is settled (a nearly full cell filled from the
// surface above it); false sends it on to the snapping.
bool Cleanup::interior(int i, int j, int c) {
  const RField& AC = g.AC;
  const int n = c + imax;
  // Part-full fluid resting on an obstacle takes the fluid above it, or fills
  // up from it.
  if (nf[c] == kNfFull && F[c] < kResting && AC[c] > emf && AC[c - imax] == 0.0 &&
      g.porous_model == 0) {
    if (AC[c] * F[c] + AC[n] * F[n] <= AC[c]) {
      if (AC[c] > kOpen) {
        F[c] = std::min(1.0, F[c] + F[n] * AC[n] * g.dely[j + 1] / (AC[c] * g.dely[j]));
        F[n] = 0.0;
      }
    } else if (AC[n] > kOpen) {
      F[n] = std::max(0.0, F[n] - (1.0 - F[c]) * AC[c] * g.dely[j] / (AC[n] * g.dely[j + 1]));
      F[c] = 1.0;
    }
  }
  // A full-flagged cell slightly short of full: the missing water comes from
  // the first surface cell above it in the column.
  if (nf[c] == kNfFull && F[c] >= kNearlyFull && F[c] < 1.0) {
    const double d = (1.0 - F[c]) * g.dely[j] * w(c);
    F[c] = 1.0;
    if (std::fabs(d) >= emf)
      for (int r = j + 1; r <= g.jm1; ++r) {
        const int q = g.ij(i, r);
        if (nf[q] != kNfFull && AC[q] > emf) {
          F[q] -= d / g.dely[r] / w(q);
          return true;
        }
      }
    return false;  // the snapping finds F = 1 and does nothing
  }
  return false;
}

// Rule 6. A fraction within emf1 of 0 or 1 is set to it. Beyond the round-off
// of a single-precision step the difference is spread over the downstream
// neighbours, weighted by how fast the flow leaves through each axis; what the
// snapping makes or removes is counted in vchgt.
void Cleanup::snap(int i, int j, int c) {
  const double Fc = F[c];
  if (Fc == 0.0 || Fc == 1.0 || !(Fc <= emf1 || Fc >= 1.0 - emf1)) return;
  double delta;
  if (Fc >= 1.0 - emf1) {
    delta = 1.0 - Fc;
    F[c] = 1.0;
  } else {
    delta = -Fc;
    F[c] = 0.0;
    nf[c] = kNfEmpty;
  }
  const double wc = w(c);
  if (std::fabs(delta) >= kOpen) {
    const double U = f.U[c], V = f.V[c];
    const RField& AC = g.AC;
    // The axis weights; a branch runs only when one of U, V is non-zero.
    auto wx = [&] {
      const double ax = std::fabs(U / g.delx[i]), ay = std::fabs(V / g.dely[j]);
      return ax / (ax + ay);
    };
    auto wy = [&] {
      const double ax = std::fabs(U / g.delx[i]), ay = std::fabs(V / g.dely[j]);
      return ay / (ax + ay);
    };
    auto spread_x = [&](int n, int in) {
      F[n] = std::min(
          1.0, F[n] - wx() * delta * wc * g.ri[i] * g.delx[i] / (w(n) * g.ri[in] * g.delx[in]));
    };
    auto spread_y = [&](int n, int jn) {
      F[n] = std::min(1.0, F[n] - wy() * delta * wc * g.dely[j] / (w(n) * g.dely[jn]));
    };
    if (U > 0.0 && AC[c + 1] > kOpen)
      spread_x(c + 1, i + 1);
    else if (std::fabs(V) > 0.0 && AC[c - 1] > kOpen)
      spread_x(c - 1, i - 1);
    if (V > 0.0 && AC[c + imax] > kOpen)
      spread_y(c + imax, j + 1);
    else if (std::fabs(U) > 0.0 && AC[c - imax] > kOpen)
      spread_y(c - imax, j - 1);
  }
  m.run.vchgt += delta * g.delx[i] * g.dely[j] * wc * g.ri[i] * m.derived.twopi;
}

void Cleanup::cell(int i, int j) {
  const int c = g.ij(i, j);
  if (fast_droplet(i, c)) return;
  if (drop_below(j, c)) return;
  if (F[c] <= kRemnant && nf[c] >= kNfEmptyRight && nf[c] <= kNfIsolated) {
    const bool full_beside = nf[c + 1] == kNfFull || nf[c - 1] == kNfFull ||
                             nf[c + imax] == kNfFull || nf[c - imax] == kNfFull;
    if (full_beside ? remnant_beside_full(i, j, c) : remnant_alone(i, j, c)) return;
  }
  if (interior(i, j, c)) return;
  snap(i, j, c);
}

}  // namespace

void vof_cleanup(Model& m) {
  Cleanup clean(m);
  const Geometry& g = m.g;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      if (g.AC[c] >= m.derived.emf && m.f.F[c] != 0.0) clean.cell(i, j);
    }
}

}  // namespace tessola
