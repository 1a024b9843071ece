// Explicit momentum terms other than advection, on the right (U) and top (V) faces:
//   stress divergence  d(tauxx)/dx + d(tauxy)/dy for U, d(tauxy)/dx + d(tauyy)/dy for V,
//                      with the wall shear from the log law in place of the stress across
//                      a wall next to the cell;
//   gravity            GX, GY;
//   porous media       the linear and quadratic resistance and the added-mass (inertia)
//                      divisor of the face's material, wherever porous material is near;
//   sponge layers      a damping factor per column near the absorbing ends of the flume;
// then the velocity limits and the masks that keep closed or empty faces at rest.
#include <cmath>
#include <string>

#include "common/errors.hpp"
#include "stencil/CCalcFricVel.hpp"
#include "stencil/CWallNormal.hpp"
#include "stencil/StencilLoop.hpp"
#include "stencil/kernels.hpp"
#include "stencil/poridx.hpp"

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

namespace {

// Clips a provisional velocity to its limit, or stops it altogether.
double limit_velocity(double u, double umax, bool set_to_zero) {
  if (std::fabs(u) > umax) return set_to_zero ? 0.0 : std::copysign(umax, u);
  return u;
}

}  // namespace

void C1stStep(const double* AC, const double* AR, const double* AT, const double* xstencil,
              const double* ystencil, const double* xi, const double* yj, const double* delx,
              const double* dely, double* U, double* V, const double* F, const double* tauxx,
              const double* tauxy, const double* tauyy, const int* nf, const int* matid,
              const int* poridx, int porous_model, const double* por_n, const double* por_d50,
              const double* por_c, const double* por_a, const double* por_b, double XXT, double GX,
              double GY, double delt, double MAXVELUCOMP, double MAXVELVCOMP, bool SETVELTOZERO,
              double rhomin, double RHOF, double XNU, double SD, int NKS, int rough_code, int KB,
              int KT, int KL, int KR, int imax, int jmax, int ISP, int ISP2, KernelState& state,
              std::ostream& out) {
  // The sponge geometry does not change during a run: the table is built by the first call
  // (again only if the mesh width changes, which happens only between test models).
  if (state.damp.size() != static_cast<std::size_t>(imax) + 1)
    build_sponge_table(xi, imax, ISP, ISP2, state.damp);
  const double* damp = state.damp.data();

  StencilLoop loop(imax, jmax, xstencil, ystencil, xi, yj, delx, dely);
  loop.setOutput(out);
  loop.setRange(2, imax - 1, 2, jmax - 1);
  const CellView<const double> ac(loop, AC), ar(loop, AR), at(loop, AT), f(loop, F);
  const CellView<const double> txx(loop, tauxx), txy(loop, tauxy), tyy(loop, tauyy);
  const CellView<double> u(loop, U), v(loop, V);
  const FlagView<const int> flag(loop, nf), mat(loop, matid), pidx(loop, poridx);

  const RigidWalls walls = rigid_walls(KL, KR, KB, KT);
  const bool rough = rough_code == kRoughCodeRough;
  const double ks = NKS * SD;
  const double xxt = std::max(1.0, XXT);

  loop.first2();
  do {
    if (!loop.inRange()) continue;
    const NeighbourMask m = flag.maskNe(kNfEmpty);  // cells holding fluid
    const NeighbourMask mp = porous_model != 0 ? mat.maskNe(1) : 0;

    // Stress divergence; tauxy lives on the upper-right corner of the cell.
    const double sxx = txx.gradXRight(m);
    const double syy = tyy.gradYTop(m);
    double sxyu = txy.diffYBelow(m);
    double sxyv = txy.diffXLeft(m);

    const WallNormal wn = CWallNormal(loop, ac, ar, at, walls);
    if (wn.near) {
      const double uc = loop.by() * u.C() + loop.ay() * u.N();
      const double vc = loop.bx() * v.C() + loop.ax() * v.E();
      const double ut = wn.ny * uc - wn.nx * vc;
      const double ustar = CCalcFricVel(rough, 9.0, ut, wn.d, XNU, 0.41, ks, out);
      const double tauw = ustar * std::fabs(ustar) * (wn.nx + wn.ny);
      if (wn.ny > 0.0)
        sxyu = (txy.C() - tauw) / (2.0 * wn.d);
      else if (wn.ny < 0.0)
        sxyu = (tauw - txy.S()) / (2.0 * wn.d);
      else if (wn.nx > 0.0)
        sxyv = (txy.C() - tauw) / (2.0 * wn.d);
      else if (wn.nx < 0.0)
        sxyv = (tauw - txy.W()) / (2.0 * wn.d);
    }
    const double fu = (sxx + sxyu) / RHOF;
    const double fv = (syy + sxyv) / RHOF;

    const double dmp = damp[loop.i()];
    const double uC = u.C(), vC = v.C();
    double un, vn;
    if (mp != 0) {
      // Forchheimer resistance with the Keulegan-Carpenter correction of the quadratic
      // term, divided by the inertia coefficient of the face's material m:
      //   u' = damp u + delt (f_u + GX - (a_m + b_m' |u|) u) / c_m
      //   b_m' = b_m (1 + 7.5 / KC),  KC = max(|u|, 0.01) max(1, XXT) / (n_m D50_m)
      // with |u| the speed at the face's cell and KC the Keulegan-Carpenter number of the
      // oscillation (period XXT) in pores of size n D50.
      const FaceMaterials fm = unpack_poridx(pidx.C());
      const int r = fm.right, q = fm.top;
      const double s = std::sqrt(uC * uC + vC * vC);
      const double KCu = std::max(std::fabs(uC), 0.01) * xxt / (por_n[r] * por_d50[r]);
      const double bu = por_b[r] * (1.0 + 7.5 / KCu);
      un = dmp * uC + delt * (fu + GX - (por_a[r] + bu * s) * uC) / por_c[r];
      const double KCv = std::max(std::fabs(vC), 0.01) * xxt / (por_n[q] * por_d50[q]);
      const double bv = por_b[q] * (1.0 + 7.5 / KCv);
      vn = dmp * vC + delt * (fv + GY - (por_a[q] + bv * s) * vC) / por_c[q];
    } else {
      un = dmp * uC + delt * (fu + GX);
      vn = dmp * vC + delt * (fv + GY);
    }

    un = limit_velocity(un, MAXVELUCOMP, SETVELTOZERO);
    vn = limit_velocity(vn, MAXVELVCOMP, SETVELTOZERO);

    // A face too light to carry momentum, or closed, keeps no velocity.
    const bool right_open = RHOF * f.faceR() >= rhomin && ar.C() >= 1e-6;
    const bool top_open = RHOF * f.faceT() >= rhomin && at.C() >= 1e-6;
    u.C() = right_open ? un : 0.0;
    v.C() = top_open ? vn : 0.0;
  } while (loop.next2());
}

void C1stStep(Model& m, KernelState& state) {
  Geometry& g = m.g;
  Fields& f = m.f;
  const Params& p = m.p;
  C1stStep(g.AC.cells(), g.AR.cells(), g.AT.cells(), g.xstencil.data(), g.ystencil.data(),
           g.xi.data() + 1, g.yj.data() + 1, g.delx.data() + 1, g.dely.data() + 1, f.U.cells(),
           f.V.cells(), f.F.cells(), f.tauxx.cells(), f.tauxy.cells(), f.tauyy.cells(),
           f.nf.cells(), g.matid.cells(), f.poridx.cells(), g.porous_model, g.por_n.data() + 1,
           g.por_d50.data() + 1, g.por_c.data() + 1, g.por_a.data() + 1, g.por_b.data() + 1,
           m.b.XXT, p.GX, p.GY, m.s.delt, p.MAXVELUCOMP, p.MAXVELVCOMP, p.SETVELTOZERO, m.c.rhomin,
           p.RHOF, m.s.XNU, p.SD, p.NKS, m.s.rough_code, p.KB, m.s.KT, p.KL, p.KR, g.imax, g.jmax,
           p.ISP, p.ISP2, state, m.con());
}

}  // namespace tessola
