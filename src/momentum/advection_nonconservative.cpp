// Non-conservative advection of momentum, u du/dx + v du/dy on the x faces and
// u dv/dx + v dv/dy on the y faces, on the non-uniform staggered mesh. The one-sided
// derivatives on both sides of a face are blended towards the upwind side by ALPHA:
// ALPHA = 1 is donor cell, ALPHA = 0 centred differences weighted by the cell sizes.
// Every face reads the start-of-cycle velocities Un, Vn, which the sweep never writes, so the
// result does not depend on the sweep order.
#include <algorithm>

#include "boundary/boundary_conditions.hpp"
#include "common/threads.hpp"
#include "momentum/momentum_step.hpp"

namespace tessola {

namespace {

// Upwind direction of a transporting velocity; a fluid at rest counts as moving forward.
inline double upwind_sign(double w) {
  return w >= 0.0 ? 1.0 : -1.0;
}

// The cell whose porosity and added-mass coefficient scale the advection of a face
// between cells a and b: a unless it is clear fluid, then b; 0 when the face is not porous.
inline int porous_cell(const Geometry& g, int a, int b) {
  if (g.porous_model != 2 || (g.matid[a] == 1 && g.matid[b] == 1)) return 0;
  return g.matid[a] == 1 ? b : a;
}

}  // namespace

// Velocity derivatives around the two faces of a cell for the advection terms (defined here,
// beside their one user, so that the sweep can take them inline). They are
// taken of the intrinsic velocity (the face velocity over the porosity of its cell's
// material), so that momentum carried into a rubble mound speeds up as the pore space
// narrows. A derivative reaching into an empty cell or across a closed face would bring in
// a velocity that no fluid carries; those are switched off.
namespace {

[[gnu::always_inline]] inline MomDerivs mom_derivs(const Model& m, const RField& u, const RField& v,
                                                   int i, int j) {
  const Geometry& g = m.g;
  const RField& F = m.f.F;
  const RField& AR = g.AR;
  const RField& AT = g.AT;
  const double emf = m.derived.emf;
  const double emf1 = m.derived.emf1;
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

}  // namespace

MomDerivs momentum_derivatives(const Model& m, const RField& u, const RField& v, int i, int j) {
  return mom_derivs(m, u, v, i, j);
}

namespace {

[[gnu::always_inline]] inline NcTerms nc_terms(const Model& m, const RField& u, const RField& v,
                                               int i, int j, double alpha, bool guarded_weights) {
  const Geometry& g = m.g;
  const RLine& dx = g.delx;
  const RLine& dy = g.dely;
  const int imax = g.imax;
  const int c = g.ij(i, j);
  const int e = c + 1, w = c - 1, n = c + imax, s = c - imax;
  const double emf = m.derived.emf;

  MomDerivs d = mom_derivs(m, u, v, i, j);

  auto weight = [&](int cell) {
    const double a = g.AC[cell];
    return guarded_weights && a < emf ? 1.0 : a;
  };
  const double a_C = weight(c), a_E = weight(e), a_N = weight(n);
  const double at_t = (dx[i + 1] * g.AT[c] + dx[i] * g.AT[e]) / (dx[i] + dx[i + 1]);
  const double at_b = (dx[i + 1] * g.AT[s] + dx[i] * g.AT[s + 1]) / (dx[i] + dx[i + 1]);
  const double ar_r = (dy[j + 1] * g.AR[c] + dy[j] * g.AR[n]) / (dy[j] + dy[j + 1]);
  const double ar_l = (dy[j + 1] * g.AR[w] + dy[j] * g.AR[w + imax]) / (dy[j] + dy[j + 1]);
  d.du_r *= a_E;
  d.du_l *= a_C;
  d.du_t *= at_t;
  d.du_b *= at_b;
  d.dv_t *= a_N;
  d.dv_b *= a_C;
  d.dv_r *= ar_r;
  d.dv_l *= ar_l;

  NcTerms t;
  {  // x face: u du/dx + v du/dy at U(i, j)
    const double sx = upwind_sign(u[c]);
    const double den = dx[i] + dx[i + 1] + alpha * sx * (dx[i + 1] - dx[i]);
    const double fux =
        u[c] / den *
        (dx[i] * d.du_r + dx[i + 1] * d.du_l + alpha * sx * (dx[i + 1] * d.du_l - dx[i] * d.du_r));
    const double vbt = (dx[i] * v[e] + dx[i + 1] * v[c]) / (dx[i] + dx[i + 1]);
    const double vbb = (dx[i] * v[e - imax] + dx[i + 1] * v[s]) / (dx[i] + dx[i + 1]);
    const double vav = (vbt + vbb) / 2.0;
    const double dyt = (dy[j] + dy[j + 1]) / 2.0;
    const double dyb = (dy[j - 1] + dy[j]) / 2.0;
    const double sy = upwind_sign(vav);
    const double deny = dyt + dyb + alpha * sy * (dyt - dyb);
    const double fuy =
        vav / deny * (dyb * d.du_t + dyt * d.du_b + alpha * sy * (dyt * d.du_b - dyb * d.du_t));
    t.fu = fux + fuy;
  }
  {  // y face: u dv/dx + v dv/dy at V(i, j)
    const double ubr = (dy[j + 1] * u[c] + dy[j] * u[n]) / (dy[j] + dy[j + 1]);
    const double ubl = (dy[j + 1] * u[w] + dy[j] * u[w + imax]) / (dy[j] + dy[j + 1]);
    const double uav = (ubr + ubl) / 2.0;
    const double dxr = (dx[i] + dx[i + 1]) / 2.0;
    const double dxl = (dx[i] + dx[i - 1]) / 2.0;
    const double sx = upwind_sign(uav);
    const double den = dxr + dxl + alpha * sx * (dxr - dxl);
    const double fvx =
        uav / den * (dxl * d.dv_r + dxr * d.dv_l + alpha * sx * (dxr * d.dv_l - dxl * d.dv_r));
    const double sy = upwind_sign(v[c]);
    const double deny = dy[j + 1] + dy[j] + alpha * sy * (dy[j + 1] - dy[j]);
    const double fvy =
        v[c] / deny *
        (dy[j] * d.dv_t + dy[j + 1] * d.dv_b + alpha * sy * (dy[j + 1] * d.dv_b - dy[j] * d.dv_t));
    t.fv = fvx + fvy;
  }
  return t;
}

}  // namespace

NcTerms nc_advection_terms(const Model& m, const RField& u, const RField& v, int i, int j,
                           double alpha, bool guarded_weights) {
  return nc_terms(m, u, v, i, j, alpha, guarded_weights);
}

void advect_momentum_nonconservative(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const RField& uw = f.Un;
  const RField& vw = f.Vn;

  const double alpha = m.p.ALPHA;
  const double delt = m.run.delt;
  const int imax = g.imax;
  // An outflow face of a prescribed-pressure side keeps its start-of-cycle velocity: the
  // pressure there, not the upstream momentum, decides the flow through it.
  const bool right_pressure = m.p.KR == kSidePressure;
  const bool top_pressure = m.run.KT == kSidePressure;
  // The faces start from Un, Vn. The sweep below sets every face of the inner cells itself
  // (to rest, to the start value, or to the start value less its advection), so the start
  // values are copied here only for the boundary ring: rows 1 and jmax, columns 1 and imax.
  {
    const int jmax = g.jmax, last = static_cast<int>(uw.storage().size()) - 1;
    auto take = [&](int from, int to) {  // elements from..to of the storage
      std::copy(&uw[from], &uw[to] + 1, &f.U[from]);
      std::copy(&vw[from], &vw[to] + 1, &f.V[from]);
    };
    if (jmax < 3) {  // no inner row: all of it is ring
      take(0, last);
    } else {
      take(0, g.ij(1, 2));  // the unused element 0, row 1 and cell (1, 2)
      for (int j = 2; j < jmax - 1; ++j) take(g.ij(imax, j), g.ij(1, j + 1));
      take(g.ij(imax, jmax - 1), last);  // cell (imax, jm1) and row jmax
    }
  }
  // Every face writes its own U or V from Un, Vn and fields the sweep does not write: blocks
  // of rows may run side by side.
  for_row_blocks(2, g.jm1, static_cast<std::size_t>(g.ncells), [&](int jlo, int jhi) {
    for (int j = jlo; j <= jhi; ++j) {
      for (int i = 2; i <= g.im1; ++i) {
        const int c = g.ij(i, j);
        // A face that carries no velocity ends at rest whatever its advection: where neither
        // face of the cell is advected (the air above the water, most of a flume), the terms
        // are not formed at all.
        const bool x_face = !(i == g.im1 && right_pressure);
        const bool y_face = !(j == g.jm1 && top_pressure);
        const bool x_empty = x_face && x_face_empty(m, i, j);
        const bool y_empty = y_face && y_face_empty(m, i, j);
        f.U[c] = x_empty ? 0.0 : uw[c];
        f.V[c] = y_empty ? 0.0 : vw[c];
        const bool x_moves = x_face && !x_empty, y_moves = y_face && !y_empty;
        if (!x_moves && !y_moves) continue;
        const NcTerms t = nc_terms(m, uw, vw, i, j, alpha, true);

        if (x_moves && g.AR[c] >= m.derived.emf) {
          double incr = delt * t.fu;
          if (const int p = porous_cell(g, c, c + 1))
            incr = incr / (g.Porosity[p] * g.por_c[g.matid[p]]);
          f.U[c] = uw[c] - incr;
        }

        if (y_moves && g.AT[c] >= m.derived.emf) {
          double incr = delt * t.fv;
          if (const int p = porous_cell(g, c, c + imax))
            incr = incr / (g.Porosity[p] * g.por_c[g.matid[p]]);
          f.V[c] = vw[c] - incr;
        }
      }
    }
  });

  apply_boundary_conditions(m, kBcAfterAdvection);
}

}  // namespace tessola
