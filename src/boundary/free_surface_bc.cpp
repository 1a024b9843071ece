// Free-surface and emptied-cell conditions. A face between fluid and an empty
// cell has no momentum equation of its own: it continues the flow of the fluid
// side so that the fluxes through a surface cell balance. Cells that the
// surface has just reached take velocities and turbulence from their wetted
// neighbours; cells it has just left stop carrying flow towards other empty
// cells. The sweep runs i outer, j inner and updates in place, so a cell sees
// the faces already set for the cells before it.
//
// That order, and the tangential rules of a surface cell with empty space
// above or below (which test the flag of the cell on the left of the face
// they copy from), lean one way along x. A run generating its waves on the
// right sweeps from the right and tests the cell on the right instead, so that
// it is the exact mirror image of the same run generating on the left: in the
// leaning form the faces next to a right-side generator took other values
// whenever a surface cell emptied there, the generating column stood several
// millimetres above its target and the single-valued surface blew up.
#include "boundary/free_surface_bc.hpp"

#include <algorithm>
#include <cmath>

#include "turbulence/wall_law.hpp"

namespace tessola {

namespace {

constexpr double kTurbFloor = double(1.0e-16f);

// Neighbour offsets and the shared fields of one sweep.
struct Sweep {
  Model& m;
  const Geometry& g;
  Fields& f;
  const double emf;
  const double k_min, nu_min;
  const bool ke_on;
  const bool after_vof, donor;
  const bool paddle;    // a paddle moves through the mesh
  const bool mirrored;  // waves generated on the right: the sweep runs in mirror image
  const int imax;

  Sweep(Model& model, BcMode mode)
      : m(model),
        g(model.g),
        f(model.f),
        emf(model.derived.emf),
        k_min(model.derived.uturb * model.derived.uturb / 2.0),
        nu_min(5.0 * model.run.XNU * (model.p.TICF * model.p.TICF)),
        ke_on(model.kepsilon_on()),
        after_vof(mode.after_vof),
        donor(mode.donor),
        paddle(model.moving_paddle()),
        mirrored(model.p.generation_side == GenerationSide::Right),
        imax(model.g.imax) {}

  // Aperture ratios use an open face as it is and a closed one as 1, so a
  // closed face never divides by zero.
  double guard(double a) const { return a > emf ? a : 1.0; }

  // Net outflow of cell c through its x faces and through its y faces (open
  // area times velocity), as the pressure step measures the divergence. In the
  // cell a moving paddle crosses, the paddle face is closed but sweeps the
  // cell's open part: the water it pushes enters as the paddle velocity over
  // the change of open area across the cell, the same source the pressure
  // step gives that cell. Without it the whole outflow through the cell's
  // open faces would count as divergence, and the top face of a thin cell
  // would take it divided by its small open area.
  double net_x(int c) const {
    const double net = g.AR[c] * f.U[c] - g.AR[c - 1] * f.U[c - 1];
    return paddle_cell(c) ? net - (g.AR[c] - g.AR[c - 1]) * m.run.upaddle : net;
  }
  double net_y(int c) const {
    const double net = g.AT[c] * f.V[c] - g.AT[c - imax] * f.V[c - imax];
    return paddle_cell(c) ? net - (g.AT[c] - g.AT[c - imax]) * m.run.vpaddle : net;
  }
  bool paddle_cell(int c) const { return paddle && g.AC[c] != f.ACn[c] && g.AC[c] < 1.0; }

  // In a cell the surface has only just reached, a face towards an empty
  // neighbour lay between two empty cells until now: it carries no momentum,
  // only a value left there (zero, or what a neighbour's rule wrote). The
  // balance of the other pair of faces must not read it as a flux, or a jet
  // reaching out over empty space turns its whole inflow into the face below
  // it (bottom before right in the sweep) and sends it down at the speed of
  // the jet; the next cells wetted from there take that face as a velocity
  // and the spurious flow grows from cell to cell. Such a pair is balanced on
  // its own: each face continues the opposite one.
  bool fresh_pair_x(int c) const {
    return f.nfn[c] >= kNfEmpty && ((f.nf[c + 1] >= kNfEmpty && g.AR[c] >= emf) ||
                                    (f.nf[c - 1] >= kNfEmpty && g.AR[c - 1] >= emf));
  }
  bool fresh_pair_y(int c) const {
    return f.nfn[c] >= kNfEmpty && ((f.nf[c + imax] >= kNfEmpty && g.AT[c] >= emf) ||
                                    (f.nf[c - imax] >= kNfEmpty && g.AT[c - imax] >= emf));
  }
  double balance_x(int c) const { return fresh_pair_x(c) ? 0.0 : net_x(c); }
  double balance_y(int c) const { return fresh_pair_y(c) ? 0.0 : net_y(c); }

  bool ke_family() const {
    const KeModel km = m.p.kemodel;
    return km == KeModel::KEpsilon || km == KeModel::KEpsilonAnisotropic || km == KeModel::None;
  }

  void copy_turbulence(int to, int from) {
    f.k[to] = f.k[from];
    f.Ep[to] = f.Ep[from];
    f.NuT[to] = f.NuT[from];
  }

  double eps_from_nut(int c) const {
    return wall_law::cmu * (f.k[c] * f.k[c]) / f.NuT[c] / g.Porosity[c];
  }
  double nut_from_eps(int c) const {
    return wall_law::cmu * (f.k[c] * f.k[c]) / f.Ep[c] / g.Porosity[c];
  }

  static double max4(const RField& q, int c, int imax) {
    return std::max({q[c + 1], q[c - 1], q[c + imax], q[c - imax]});
  }
  static double max8(const RField& q, int c, int imax) {
    return std::max({q[c + 1], q[c - 1], q[c + imax], q[c - imax], q[c + imax + 1], q[c + imax - 1],
                     q[c - imax + 1], q[c - imax - 1]});
  }

  // Turbulence of a cell the surface has just reached, from its face
  // neighbours and never below the inflow floors.
  void turbulence_fill(int c) {
    if (!ke_on) return;
    f.k[c] = std::max(k_min, max4(f.k, c, imax));
    f.NuT[c] = std::max(nu_min, max4(f.NuT, c, imax));
    f.Ep[c] = eps_from_nut(c);
    if (m.p.freesurface_method == SurfaceMethod::Young || f.k[c] == 0.0) {
      f.k[c] = max8(f.k, c, imax);
      f.Ep[c] = max8(f.Ep, c, imax);
      if (ke_family()) f.NuT[c] = nut_from_eps(c);
    }
  }

  // Parallel-face rules: a face of a newly wetted cell takes the velocity of
  // the parallel face beside it that carries the larger fluid flux, rescaled
  // by the apertures. Ties go to the lower / left face.
  void u_from_parallel(int face, int up, int down) {
    if (std::fabs(f.U[down] * g.AR[down] * f.F[down]) < std::fabs(f.U[up] * g.AR[up] * f.F[up]))
      f.U[face] = f.U[up] * g.AR[up] / g.AR[face];
    else
      f.U[face] = f.U[down] * g.AR[down] / g.AR[face];
  }
  void v_from_parallel(int face, int right, int left) {
    if (std::fabs(f.V[left] * g.AT[left] * f.F[left]) <
        std::fabs(f.V[right] * g.AT[right] * f.F[right]))
      f.V[face] = f.V[right] * g.AT[right] / g.AT[face];
    else
      f.V[face] = f.V[left] * g.AT[left] / g.AT[face];
  }

  void just_emptied(int i, int j, int c);
  void was_empty(int c);
  void beside_empty(int i, int j, int c);
  void copy_to_ring(int i, int j, int c);
  void cell(int i, int j, int c);

  // A cell full now and not empty at the start of the cycle, or empty then and now, has no
  // rule to apply. The sweep writes velocities and turbulence, never the flags, so this
  // holds for every cell whatever the cells before it did: the loop tests it in place and
  // calls the rules only for the few cells near the surface.
  static bool idle(int nf_c, int nfn_c) {
    return (nf_c == kNfFull && nfn_c != kNfEmpty) || (nf_c >= kNfEmpty && nfn_c >= kNfEmpty);
  }
  void column(int i) {
    const int* nf = f.nf.storage().data();
    const int* nfn = f.nfn.storage().data();
    const int jm1 = g.jm1;
    for (int j = 2, c = g.ij(i, 2); j <= jm1; ++j, c += imax)
      if (!idle(nf[c], nfn[c])) cell(i, j, c);
  }
};

// A cell the fluid has just left: no flow between it and other empty cells,
// on the boundary ring faces too; its turbulence goes to the ring cell beside
// it.
void Sweep::just_emptied(int i, int j, int c) {
  const IField& nf = f.nf;
  const int jmax = g.jmax, im1 = g.im1, jm1 = g.jm1;
  if (nf[c + 1] >= kNfEmpty) {
    f.U[c] = 0.0;
    if (j == 2) f.U(i, 1) = 0.0;
    if (j == jm1) f.U(i, jmax) = 0.0;
  }
  if (nf[c - 1] >= kNfEmpty) {
    f.U[c - 1] = 0.0;
    if (j == 2) f.U(i - 1, 1) = 0.0;
    if (j == jm1) f.U(i - 1, jmax) = 0.0;
  }
  if (nf[c + imax] >= kNfEmpty) {
    f.V[c] = 0.0;
    if (i == 2) f.V(1, j) = 0.0;
    if (i == im1) f.V(imax, j) = 0.0;
  }
  if (nf[c - imax] >= kNfEmpty) {
    f.V[c - imax] = 0.0;
    if (i == 2) f.V(1, j - 1) = 0.0;
    if (i == im1) f.V(imax, j - 1) = 0.0;
  }
  if (i == 2) copy_turbulence(g.ij(1, j), c);
  if (i == im1) copy_turbulence(g.ij(imax, j), c);
  if (j == jm1) copy_turbulence(g.ij(i, jmax), c);
  if (j == 2) copy_turbulence(g.ij(i, 1), c);
}

// A cell that was empty at the start of the cycle and now holds fluid.
void Sweep::was_empty(int c) {
  const IField& nf = f.nf;
  const IField& nfn = f.nfn;
  const int e = c + 1, w = c - 1, n = c + imax, s = c - imax;
  const int nf_c = nf[c];
  if (nf_c == kNfIsolated || f.nfside[c] == kNfIsolated) {
    // An isolated drop keeps moving with the cell it came from.
    int d;
    if (f.V[c] != 0.0 || f.V[s] != 0.0) {
      d = f.V[c] >= 0.0 ? s : n;
      if (g.AR[c] > emf) f.U[c] = f.Un[d] * g.AR[d] / g.AR[c];
    } else {
      d = f.U[c] >= 0.0 ? w : e;
      if (g.AT[c] > emf) f.V[c] = f.Vn[d] * g.AT[d] / g.AT[c];
    }
    copy_turbulence(c, d);
    if (ke_on && f.k[c] <= 0.0) turbulence_fill(c);
  } else if (nf_c == kNfFull) {
    if (g.AR[c] > emf) u_from_parallel(c, n, s);
    if (g.AR[w] > emf) u_from_parallel(w, w + imax, w - imax);
    if (g.AT[c] > emf) v_from_parallel(c, e, w);
    if (g.AT[s] > emf) v_from_parallel(s, s + 1, s - 1);
    if (ke_on) {
      f.k[c] = max4(f.k, c, imax);
      f.Ep[c] = max4(f.Ep, c, imax);
      f.NuT[c] = nut_from_eps(c);
    } else {
      turbulence_fill(c);
    }
  } else if (nf_c >= kNfEmptyRight && nf_c <= kNfEmptyBelow) {
    if (nfn[n] >= kNfEmpty && g.AT[c] > emf) v_from_parallel(c, e, w);
    if (nfn[s] >= kNfEmpty && g.AT[s] > emf) v_from_parallel(s, s + 1, s - 1);
    if (nfn[e] >= kNfEmpty && g.AR[c] > emf) u_from_parallel(c, n, s);
    if (nfn[w] >= kNfEmpty && g.AR[w] > emf) u_from_parallel(w, w + imax, w - imax);
    if (ke_on) {
      // Turbulence from the fluid side first, then the remaining neighbours.
      const int order[4] = {w, e, s, n};
      int source = -1;
      for (int q = nf_c - kNfEmptyRight; q < 4; ++q)
        if (f.k[order[q]] != 0.0) {
          source = order[q];
          break;
        }
      if (source >= 0)
        copy_turbulence(c, source);
      else
        turbulence_fill(c);
    }
  } else {
    turbulence_fill(c);
  }

  const bool km_on = m.p.kemodel != KeModel::None;
  if (g.porous_model != 0 && km_on &&
      (g.AC[n] <= emf || g.AC[s] <= emf || g.AC[e] <= emf || g.AC[w] <= emf)) {
    // Next to a solid, the fresh cell's turbulence follows its whole
    // neighbourhood, wall cells included.
    f.k[c] = std::max(k_min, max8(f.k, c, imax));
    f.NuT[c] = std::max(nu_min, max8(f.NuT, c, imax));
    if (ke_family()) f.Ep[c] = eps_from_nut(c);
  }
  if (km_on && (f.k[c] <= kTurbFloor || f.Ep[c] <= kTurbFloor)) {
    f.k[c] = k_min;
    f.NuT[c] = nu_min;
    if (ke_family()) f.Ep[c] = eps_from_nut(c);
  }
}

// Faces between a fluid cell and an empty neighbour: the tangential faces are
// extrapolated from a full neighbour and the normal face continues the flux
// through the cell. After a free-surface step a tangential face whose other
// side was already full keeps its own value, and the rest of that direction
// is left alone.
//
// The normal face carries what enters through the opposite face and also what
// the other pair of faces brings in or takes away, so the cell is left without
// divergence. A plain copy of the opposite face would not be: in a surface
// cell of a wave the horizontal faces carry a net flux. The surface cell sits
// in the pressure system, so the next projection would remove that divergence
// with a pressure impulse whose size does not depend on the step, and every
// cycle would take a fixed share of the wave's energy.
void Sweep::beside_empty(int i, int j, int c) {
  const IField& nf = f.nf;
  const IField& nfn = f.nfn;
  const RField& AR = g.AR;
  const RField& AT = g.AT;
  const int e = c + 1, w = c - 1, n = c + imax, s = c - imax;
  const int nw = n - 1, ne = n + 1, se = s + 1, sw = s - 1;
  const double dx = g.delx[i], dy = g.dely[j];

  // Left empty.
  if (nf[w] >= kNfEmpty && AR[w] >= emf) {
    bool skip = false;
    if (nf[e] == kNfFull && nf[n] != kNfFull && AT[c] > emf && AT[e] > emf) {
      if (after_vof && nfn[n] == kNfFull)
        skip = true;
      else
        f.V[c] = f.V[e] * AT[e] / AT[c];
    }
    if (!skip && nf[se] == kNfFull && nf[s] != kNfFull && AT[s] > emf && AT[se] > emf) {
      if (after_vof && nfn[s] == kNfFull)
        skip = true;
      else
        f.V[s] = f.V[se] * AT[se] / AT[s];
    }
    if (!skip)
      f.U[w] = f.U[c] * guard(AR[c]) * g.r[i] / (guard(AR[w]) * g.r[i - 1]) +
               balance_y(c) * dx / (dy * guard(AR[w]));
  }

  // Bottom empty.
  if (nf[s] >= kNfEmpty && AT[s] >= emf) {
    bool skip = false;
    if (nf[mirrored ? ne : n] == kNfFull && nf[e] != kNfFull && AR[c] > emf && AR[n] > emf) {
      if (after_vof && nfn[e] == kNfFull)
        skip = true;
      else
        f.U[c] = f.U[n] * AR[n] / AR[c];
    }
    if (!skip && nf[mirrored ? n : nw] == kNfFull && nf[w] != kNfFull && AR[w] > emf &&
        AR[nw] > emf) {
      if (after_vof && nfn[w] == kNfFull)
        skip = true;
      else
        f.U[w] = f.U[nw] * AR[nw] / AR[w];
    }
    if (!skip)
      f.V[s] = f.V[c] * guard(AT[c]) / guard(AT[s]) + balance_x(c) * dy / (dx * guard(AT[s]));
  }

  // Right empty.
  if (nf[e] >= kNfEmpty && AR[c] >= emf) {
    bool skip = false;
    if (nf[w] == kNfFull && nf[n] != kNfFull && AT[c] > emf && AT[w] > emf) {
      if (after_vof && nfn[n] == kNfFull)
        skip = true;
      else
        f.V[c] = f.V[w] * AT[w] / AT[c];
    }
    if (!skip && nf[sw] == kNfFull && nf[s] != kNfFull && AT[s] > emf && AT[sw] > emf) {
      if (after_vof && nfn[s] == kNfFull)
        skip = true;
      else
        f.V[s] = f.V[sw] * AT[sw] / AT[s];
    }
    if (!skip)
      f.U[c] = f.U[w] * guard(AR[w]) * g.r[i - 1] / (guard(AR[c]) * g.r[i]) -
               balance_y(c) * dx / (dy * guard(AR[c]));
  }

  // Top empty.
  if (nf[n] >= kNfEmpty && AT[c] >= emf) {
    if (nf[mirrored ? se : s] == kNfFull && nf[e] != kNfFull && AR[c] > emf && AR[s] > emf) {
      if (after_vof && nfn[e] == kNfFull) return;
      f.U[c] = f.U[s] * AR[s] / AR[c];
    }
    if (nf[mirrored ? s : sw] == kNfFull && nf[w] != kNfFull && AR[w] > emf && AR[sw] > emf) {
      if (after_vof && nfn[w] == kNfFull) return;
      f.U[w] = f.U[sw] * AR[sw] / AR[w];
    }
    f.V[c] = f.V[s] * guard(AT[s]) / guard(AT[c]) - balance_x(c) * dy / (dx * guard(AT[c]));
  }
}

// A cell empty at the start of the cycle hands its velocities to the ring
// faces beside it, so the boundary stencils see no stale flow.
void Sweep::copy_to_ring(int i, int j, int c) {
  const int jmax = g.jmax;
  if (i == 2) {
    f.V(1, j) = f.V[c];
    f.V(1, j - 1) = f.V[c - imax];
  }
  if (i == g.im1) {
    f.V(imax, j) = f.V[c];
    f.V(imax, j - 1) = f.V[c - imax];
  }
  if (j == 2) {
    f.U(i, 1) = f.U[c];
    f.U(i - 1, 1) = f.U[c - 1];
  }
  if (j == g.jm1) {
    f.U(i, jmax) = f.U[c];
    f.U(i - 1, jmax) = f.U[c - 1];
  }
}

void Sweep::cell(int i, int j, int c) {
  const int nf_c = f.nf[c], nfn_c = f.nfn[c];
  const int im1 = g.im1, jm1 = g.jm1;
  // After the donor-acceptor step a surface cell whose fluid faces away from
  // the side it touches is left as the advection made it.
  if (donor && nfn_c != kNfEmpty &&
      ((i == 2 && nf_c == kNfEmptyLeft) || (i == im1 && nf_c == kNfEmptyRight) ||
       (j == 2 && nf_c == kNfEmptyBelow) || (j == jm1 && nf_c == kNfEmptyAbove)))
    return;

  const Params& p = m.p;
  const bool pressure_side =
      (i == 2 && p.KL == kSidePressure) || (i == im1 && p.KR == kSidePressure) ||
      (j == 2 && p.KB == kSidePressure) || (j == jm1 && m.run.KT == kSidePressure);
  if (!pressure_side) {
    if (after_vof) {
      if (nfn_c < kNfEmpty && nf_c >= kNfEmpty) {
        just_emptied(i, j, c);
        return;
      }
      if (nfn_c >= kNfEmpty) was_empty(c);
    }
    if (!(after_vof && nfn_c == kNfFull)) beside_empty(i, j, c);
  }
  if (nfn_c == kNfEmpty) copy_to_ring(i, j, c);
}

}  // namespace

void apply_free_surface_rules(Model& m, BcMode mode) {
  Sweep sweep(m, mode);
  if (sweep.mirrored) {
    for (int i = m.g.im1; i >= 2; --i) sweep.column(i);
    return;
  }
  for (int i = 2; i <= m.g.im1; ++i) sweep.column(i);
}

}  // namespace tessola
