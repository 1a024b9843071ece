// Explicit momentum terms other than advection, on the right (U) and top (V) faces:
//   stress divergence  d(tauxx)/dx + d(tauxy)/dy for U, d(tauxy)/dx + d(tauyy)/dy for V,
//                      with the wall shear from the log law in place of the stress across
//                      a wall next to the cell;
//   gravity            GX, GY;
//   porous media       the linear and quadratic resistance and the added-mass (inertia)
//                      divisor of the face's material, wherever porous material is near;
//   sponge layers      a damping factor per column near the absorbing ends of the flume;
// then the velocity limits and the masks that keep closed or empty faces at rest.
#include "momentum/explicit_terms.hpp"

#include <cmath>

#include "common/threads.hpp"
#include "model/face_materials.hpp"
#include "momentum/porous_resistance.hpp"
#include "momentum/sponge.hpp"
#include "stencil/stencil_loop.hpp"
#include "stencil/views.hpp"
#include "stencil/wall_normal.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {

namespace {

// Clips a provisional velocity to its limit, or stops it altogether.
double limit_velocity(double u, double umax, bool set_to_zero) {
  if (std::fabs(u) > umax) return set_to_zero ? 0.0 : std::copysign(umax, u);
  return u;
}

}  // namespace

void explicit_momentum_terms(const MeshView& mesh, const PorousView& por, const SideTypes& sides,
                             FlowView flow, const FirstStepTerms& terms, KernelState& state,
                             std::ostream& out) {
  const int imax = mesh.imax, jmax = mesh.jmax;
  // The sponge geometry does not change during a run: the table is built by the first call
  // (again only if the mesh width changes, which happens only between test models).
  if (state.damp.size() != static_cast<std::size_t>(imax) + 1)
    build_sponge_table(mesh.xi, imax, terms.ISP, terms.ISP2, state.damp);
  const double* damp = state.damp.data();

  const int porous_model = por.porous_model;
  const double *por_n = por.n, *por_d50 = por.d50, *por_a = por.a, *por_b = por.b, *por_c = por.c;
  const double delt = terms.delt, GX = terms.GX, GY = terms.GY;
  const double RHOF = terms.RHOF, rhomin = terms.rhomin, XNU = terms.XNU;
  const RigidWalls walls = rigid_walls(sides.KL, sides.KR, sides.KB, sides.KT);
  const bool rough = terms.rough;
  const double ks = terms.NKS * terms.SD;
  const double xxt = std::max(1.0, terms.XXT);

  // Each face reads and writes only its own velocities (the stresses are of the previous
  // step), so blocks of rows may run side by side.
  auto walk = [&](int jlo, int jhi, std::ostream& msg) {
    StencilLoop loop(imax, jmax, mesh.xstencil, mesh.ystencil, mesh.xi, mesh.yj, mesh.delx,
                     mesh.dely);
    loop.set_output(msg);
    loop.set_range(2, imax - 1, jlo, jhi);
    const CellView<const double> ac(loop, mesh.AC), ar(loop, mesh.AR), at(loop, mesh.AT),
        f(loop, flow.F);
    const CellView<const double> txx(loop, flow.tauxx), txy(loop, flow.tauxy),
        tyy(loop, flow.tauyy);
    const CellView<double> u(loop, flow.U), v(loop, flow.V);
    const FlagView<const int> flag(loop, flow.nf), mat(loop, mesh.matid),
        pidx(loop, por.face_materials);
    for (bool more = loop.first(); more; more = loop.next()) {
      // A face too light to carry momentum, or closed, keeps no velocity.
      const bool right_open = RHOF * f.face_r() >= rhomin && ar.c() >= 1e-6;
      const bool top_open = RHOF * f.face_t() >= rhomin && at.c() >= 1e-6;

      const WallNormal wn = wall_normal(loop, ac, ar, at, walls);
      // A side declared free-slip holds nothing back: its wall shear is zero, which the
      // stress difference across it already gives (the boundary cells mirror the flow
      // along it). The log law acts on no-slip sides and on obstacles.
      const int ic = loop.i(), jc = loop.j();
      const bool free_slip_side =
          (ic == 2 && wn.nx > 0.0 && sides.KL == kSideFreeSlip) ||
          (ic == loop.imax() - 1 && wn.nx < 0.0 && sides.KR == kSideFreeSlip) ||
          (jc == 2 && wn.ny > 0.0 && sides.KB == kSideFreeSlip) ||
          (jc == loop.jmax() - 1 && wn.ny < 0.0 && sides.KT == kSideFreeSlip);
      const bool log_law = wn.near && !free_slip_side;
      // Both faces at rest (the air above the water): nothing to form, unless the wall
      // function has a warning to give.
      if (!right_open && !top_open && !log_law) {
        u.c() = 0.0;
        v.c() = 0.0;
        continue;
      }

      const NeighbourMask m = flag.mask_ne(kNfEmpty);  // cells holding fluid
      const NeighbourMask mp = porous_model != 0 ? mat.mask_ne(1) : 0;

      // Stress divergence; tauxy lives on the upper-right corner of the cell.
      const double sxx = txx.grad_x_right(m);
      const double syy = tyy.grad_y_top(m);
      double sxyu = txy.diff_y_below(m);
      double sxyv = txy.diff_x_left(m);

      if (log_law) {
        // The velocity along the wall where the log law is applied: the face's own velocity,
        // U(C) for a wall below or above (it sits at the height of the cell centre, d from
        // the wall), V(C) for a wall to the side. The corner of the cell would be a whole
        // cell from a wall below and on a wall above.
        const double ut = wn.ny * u.c() - wn.nx * v.c();
        const double ustar =
            friction_velocity(rough, wall_law::E, ut, wn.d, XNU, wall_law::kappa, ks, msg);
        // The shear stress tauxy at the wall, rho u*|u*| in the units of the stresses beside
        // it. u* carries the sign of the velocity along t = (ny, -nx): along a horizontal wall
        // tauxy = rho u*|u*|, along a vertical one -rho u*|u*| (t points down the left wall
        // and up the right one), so that the wall always holds the flow back.
        const double tauw = RHOF * (ustar * std::fabs(ustar)) * (wn.ny != 0.0 ? 1.0 : -1.0);
        if (wn.ny > 0.0)
          sxyu = (txy.c() - tauw) / (2.0 * wn.d);
        else if (wn.ny < 0.0)
          sxyu = (tauw - txy.s()) / (2.0 * wn.d);
        else if (wn.nx > 0.0)
          sxyv = (txy.c() - tauw) / (2.0 * wn.d);
        else if (wn.nx < 0.0)
          sxyv = (tauw - txy.w()) / (2.0 * wn.d);
      }
      const double fu = (sxx + sxyu) / RHOF;
      const double fv = (syy + sxyv) / RHOF;

      const double dmp = damp[loop.i()];
      const double uC = u.c(), vC = v.c();
      double un, vn;
      if (mp != 0) {
        // The resistance of the face's material (m: r for U, q for V), with the
        // Keulegan-Carpenter number of the oscillation of period max(1, XXT).
        const FaceMaterials fm = unpack_face_materials(pidx.c());
        const int r = fm.right, q = fm.top;
        const double s = std::sqrt(uC * uC + vC * vC);
        const double bu =
            quadratic_resistance(por_b[r], keulegan_carpenter(uC, xxt, por_n[r], por_d50[r]));
        un = porous_face_velocity(dmp, uC, delt, fu, GX, por_a[r], bu, s, por_c[r]);
        const double bv =
            quadratic_resistance(por_b[q], keulegan_carpenter(vC, xxt, por_n[q], por_d50[q]));
        vn = porous_face_velocity(dmp, vC, delt, fv, GY, por_a[q], bv, s, por_c[q]);
      } else {
        un = dmp * uC + delt * (fu + GX);
        vn = dmp * vC + delt * (fv + GY);
      }

      un = limit_velocity(un, terms.MAXVELUCOMP, terms.SETVELTOZERO);
      vn = limit_velocity(vn, terms.MAXVELVCOMP, terms.SETVELTOZERO);

      u.c() = right_open ? un : 0.0;
      v.c() = top_open ? vn : 0.0;
    }
  };
  for_row_blocks(2, jmax - 1, static_cast<std::size_t>(imax) * jmax, out, walk);
}

void explicit_momentum_terms(Model& m, KernelState& state) {
  const Params& p = m.p;
  FirstStepTerms terms;
  terms.delt = m.run.delt;
  terms.GX = p.GX;
  terms.GY = p.GY;
  terms.RHOF = p.RHOF;
  terms.rhomin = m.derived.rhomin;
  terms.XNU = m.run.XNU;
  terms.rough = m.run.rough_code == kRoughCodeRough;
  terms.SD = p.SD;
  terms.NKS = p.NKS;
  terms.XXT = m.boundary.XXT;
  terms.MAXVELUCOMP = p.MAXVELUCOMP;
  terms.MAXVELVCOMP = p.MAXVELVCOMP;
  terms.SETVELTOZERO = p.SETVELTOZERO;
  terms.ISP = p.ISP;
  terms.ISP2 = p.ISP2;
  explicit_momentum_terms(mesh_view(m), porous_view(m), side_types(m), flow_view(m), terms, state,
                          m.con());
}

}  // namespace tessola
