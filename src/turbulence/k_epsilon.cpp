// One explicit step of the k-epsilon closure in every interior cell, from the start-of-cycle
// values kn, Epn, NuTn:
//   eps  = (epsn + dt (D_e - A_e + C1e eps/k P + C2e eps_inf^2/k_inf n)) / (1 + dt C2e eps/k)
//   k    = kn + dt (D_k - A_k + P - eps + n eps_inf)
//   nuT  = c k^2 / (eps n), then a smooth limiter that damps small eddy viscosities
// with diffusion (nu + nuT/sigma) grad, first-order upwind advection by the cell-centre
// fluxes, production P = tau_turb : S / rho, and in porous cells the equilibrium turbulence
// of flow through the pores (k_inf, eps_inf) as a source. Transported quantities are per
// pore volume (k/n, eps/n). Cells next to a wall take the log-law values instead of a
// transport update; cells whose start-of-cycle k is (nearly) zero take floor values, since
// the eps equation divides by it. The last walk copies the edge cells into the boundary ring.
#include <cmath>

#include "common/threads.hpp"
#include "model/codes.hpp"
#include "stencil/stencil_loop.hpp"
#include "stencil/wall_normal.hpp"
#include "turbulence/turbulence.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {

namespace {

constexpr double kKappa = 0.41;
constexpr double kLogLawE = 9.0;
constexpr double kTiny = 1e-16;
// Floor of k for a cell whose start-of-cycle k is zero (no turbulence yet to transport).
const double kFloorK = double(5.0e-7f);

// A face value of the eddy viscosity between a lower (left/below) and an upper cell: the
// linear interpolation when both may be used, else the one that may.
double face_value(double lower, double upper, bool lower_ok, bool upper_ok, double wl, double wu) {
  if (lower_ok && upper_ok) return wl * lower + wu * upper;
  return lower_ok ? lower : upper;
}

}  // namespace

void k_epsilon_step(const double* AC, const double* AR, const double* AT, const double* U,
                    const double* V, double* NuT, const double* NuTn, const double* tauxxturb,
                    const double* tauyyturb, const double* tauxyturb, const double* Porosity,
                    double* k, double* Ep, const double* kn, const double* Epn, const double* Fn,
                    const double* xstencil, const double* ystencil, const double* xi,
                    const double* yj, const double* delx, const double* dely, double delt, int imax,
                    int jmax, const int* nf, const int* matid, const double* por_d50,
                    const KEpsilonConstants& kc, const KEpsilonParams& kp,
                    std::vector<double>& kstart, std::ostream& out) {
  const std::size_t ncells = static_cast<std::size_t>(imax) * static_cast<std::size_t>(jmax);
  kstart.assign(k, k + ncells);

  const RigidWalls walls = rigid_walls(kp.KL, kp.KR, kp.KB, kp.KT);
  const bool rough = kp.rough_code == kRoughCodeRough;
  const double ks = kp.NKS * kp.SD;
  const double nu = kp.XNU;
  const double cmu = kc.cmu;
  const double kStill = 0.5 * (kp.uturb * kp.uturb);  // k of a still wall, of a reset
  const double kLowP = 0.5 * square(5.0 * kp.uturb);  // below it, negative production is cut

  // A cell reads its neighbours only from the start-of-cycle copies and writes its own k,
  // eps and nuT: blocks of rows may run side by side.
  auto walk = [&](int jlo, int jhi, std::ostream& msg) {
    StencilLoop loop(imax, jmax, xstencil, ystencil, xi, yj, delx, dely);
    loop.set_output(msg);
    loop.set_range(2, imax - 1, jlo, jhi);
    const CellView<const double> ac(loop, AC), ar(loop, AR), at(loop, AT), u(loop, U), v(loop, V);
    const CellView<const double> por(loop, Porosity), fn(loop, Fn), k0(loop, kstart.data());
    const CellView<const double> knv(loop, kn), epn(loop, Epn), nutn(loop, NuTn);
    const CellView<const double> txxt(loop, tauxxturb), tyyt(loop, tauyyturb),
        txyt(loop, tauxyturb);
    const CellView<double> kk(loop, k), ep(loop, Ep), nut(loop, NuT);
    const FlagView<const int> flag(loop, nf), mat(loop, matid);
    for (bool more = loop.first(); more; more = loop.next()) {
      using namespace nb;
      const int i = loop.i(), j = loop.j();
      if (ac.C() <= 1e-6 || flag.C() == kNfEmpty) {
        kk.C() = ep.C() = nut.C() = 0.0;
        continue;
      }
      const double n = por.C();
      const NeighbourMask mp = kp.porous_model != 0 ? mat.mask_ne(1) : 0;
      const bool porous = has_all(mp, C);
      const NeighbourMask nz = flag.mask_ne(kNfFull);
      const bool near_surface = has_any(nz, N | W | E | S);
      const NeighbourMask empty = flag.mask_eq(kNfEmpty);
      const NeighbourMask wo = ac.mask_gt(0.001) & fn.mask_gt(0.001);
      const NeighbourMask clear = ALL & ~(mp | nz);

      // Volume fluxes on the faces, and their means at the centre.
      auto qu = [&](double uu, double aa) { return uu * aa; };
      const double quC = qu(u.C(), ar.C()), quW = qu(u.W(), ar.W());
      const double qvC = qu(v.C(), at.C()), qvS = qu(v.S(), at.S());
      const double uc = 0.5 * (quW + quC), vc = 0.5 * (qvS + qvC);
      const double ux = porous ? 0.0 : (quC - quW) * loop.rdx();
      const double vy = porous ? 0.0 : (qvC - qvS) * loop.rdy();
      const double s2 = uc * uc + vc * vc;

      // Equilibrium turbulence of steady flow through the pores (speed s, grain size D).
      double kinf = 0.0, einf = 0.0, e2k = 0.0;
      if (porous && !near_surface && s2 > 1e-32) {
        const double D = por_d50[mat.C() - 1];
        const double s = std::sqrt(s2);
        einf = 39.0 * std::pow(1.0 - n, 2.5) * (s * s * s) / (n * D);
        kinf = 3.7 * (1.0 - n) * s2 / std::sqrt(n);
        if (kinf > 0.0) e2k = einf * einf / kinf;
      }

      const WallNormal wn = wall_normal(loop, ac, ar, at, walls);
      if (wn.near) {
        if (porous) {
          kk.C() = kinf;
          ep.C() = einf;
          nut.C() = (kinf == 0.0 && einf == 0.0) ? 0.0 : cmu * n * (kinf * kinf) / einf;
          continue;
        }
        const double ut = wn.ny * uc - wn.nx * vc;
        // A friction velocity of 0 (no slip to speak of, or a rough wall without a roughness
        // height) is a still wall: eps = u*^3/(kappa d) would be 0 and nuT undefined.
        const double us = std::fabs(ut) < 1e-6
                              ? 0.0
                              : friction_velocity(rough, kLogLawE, ut, wn.d, nu, kKappa, ks, msg);
        if (us == 0.0) {
          kk.C() = kStill;
          nut.C() = 0.1 * nu;
          ep.C() = cmu * (kk.C() * kk.C()) / (nut.C() * n);
        } else {
          kk.C() = us * us / std::sqrt(cmu);
          ep.C() = std::fabs(us * us * us) / (kKappa * wn.d);
          nut.C() = cmu * (kk.C() * kk.C()) / ep.C();
        }
        continue;
      }

      const double knC = knv.C(), epnC = epn.C();
      double c = cmu;
      if (kp.kemodel_code == kKeCodeAnisotropic) {
        // Strain-dependent coefficient of the anisotropic closure: 2/(3*7.4) at rest, falling
        // as the normal strain grows.
        const double strain = max2(std::fabs(ux), std::fabs(vy));
        c = (2.0 / 3.0) / (7.4 + (strain == 0.0 ? 0.0 : 2.0 * (knC / epnC) * strain));
      }
      auto limited = [&](double nt) {
        return nt * nt * (1.0 - std::exp(-kp.EDDYCOEF * nu / max2(1e-20, nt))) / (nu * kp.EDDYCOEF);
      };
      if (knC < kTiny) {
        // Nothing to transport yet: floor values rather than a division by zero.
        kk.C() = kFloorK;
        ep.C() = cmu * (kFloorK * kFloorK) / nu;
        nut.C() = limited(c * (kk.C() * kk.C()) / (ep.C() * n));
        continue;
      }

      // Production by the turbulent stresses (kinematic: the stresses carry the density).
      double P = 0.0;
      if (!porous) {
        const NeighbourMask cm = corner_mask(clear);
        auto shear = [&](double qn, double q0, double ry, double qe, double qv0, double rx) {
          return (qn - q0) * ry + (qe - qv0) * rx;
        };
        const double quN = qu(u.N(), ar.N()), quS = qu(u.S(), ar.S());
        const double quNW = qu(u.NW(), ar.NW()), quSW = qu(u.SW(), ar.SW());
        const double qvE = qu(v.E(), at.E()), qvW = qu(v.W(), at.W());
        const double qvSE = qu(v.SE(), at.SE()), qvSW = qu(v.SW(), at.SW());
        // The four corners of the cell, each stored with the cell it is the upper right of.
        double q = 0.0;
        if (has_all(cm, C)) q += txyt.SW() * shear(quW, quSW, loop.rdym(), qvS, qvSW, loop.rdxm());
        if (has_all(cm, E)) q += txyt.S() * shear(quC, quS, loop.rdym(), qvSE, qvS, loop.rdxp());
        if (has_all(cm, N)) q += txyt.W() * shear(quNW, quW, loop.rdyp(), qvC, qvW, loop.rdxm());
        if (has_all(cm, NE)) q += txyt.C() * shear(quN, quC, loop.rdyp(), qvE, qvC, loop.rdxp());
        const double Q = 0.25 * q;
        P = (txxt.C() * ux + tyyt.C() * vy + Q) / (kp.RHOF * n);
        if (P < 0.0 && (near_surface || k0.C() < kLowP)) P = 0.0;
      }

      // Face eddy viscosities: a face on an outflow side or next to an empty cell takes the
      // value of the cell that has one.
      const int imax1 = imax - 1, jmax1 = jmax - 1;
      const double* xsW = xstencil + 6 * (i - 2);  // column i-1
      const double* ysS = ystencil + 6 * (j - 2);  // row j-1
      const double nuR = face_value(nutn.C(), nutn.E(), true,
                                    !(kp.KR == kSideOutflow && i == imax1) && !has_all(empty, E),
                                    loop.bx(), loop.ax());
      const double nuL = face_value(nutn.W(), nutn.C(), !has_all(empty, W), true, xsW[3], xsW[2]);
      const double nuT_ = face_value(nutn.C(), nutn.N(), true,
                                     !(kp.KT == kSideOutflow && j == jmax1) && !has_all(empty, N),
                                     loop.by(), loop.ay());
      const double nuB = face_value(nutn.S(), nutn.C(), !has_all(empty, S), true, ysS[3], ysS[2]);

      // Diffusion (n times the divergence of the fluxes) and upwind advection of q/n.
      struct Terms {
        double D, A;
      };
      auto transport = [&](double qC, double qW, double qE, double qS, double qN, double sigma) {
        const double gR = has_all(wo, C | E) ? (qE - qC) * loop.rdxp() : 0.0;
        const double gL = has_all(wo, W | C) ? (qC - qW) * loop.rdxm() : 0.0;
        const double gT = has_all(wo, C | N) ? (qN - qC) * loop.rdyp() : 0.0;
        const double gB = has_all(wo, S | C) ? (qC - qS) * loop.rdym() : 0.0;
        const double fR = (nu + nuR / sigma) * gR, fL = (nu + nuL / sigma) * gL;
        const double fT = (nu + nuT_ / sigma) * gT, fB = (nu + nuB / sigma) * gB;
        const double D = n * ((fR - fL) * loop.rdx() + (fT - fB) * loop.rdy());
        auto upwind = [](double fwd, double bwd, double vel) {
          const double a = vel >= 0.0 ? 2.0 : 0.0;  // full upwinding
          return 0.5 * ((2.0 - a) * fwd + a * bwd);
        };
        const double fx = has_all(wo, E) ? (qE - qC) * loop.rdxp() : 0.0;
        const double bx = has_all(wo, W) ? (qC - qW) * loop.rdxm() : 0.0;
        const double fy = has_all(wo, N) ? (qN - qC) * loop.rdyp() : 0.0;
        const double by = has_all(wo, S) ? (qC - qS) * loop.rdym() : 0.0;
        const double A = uc * upwind(fx, bx, uc) + vc * upwind(fy, by, vc);
        return Terms{D, A};
      };
      const Terms te = transport(epn.C() / n, epn.W() / por.W(), epn.E() / por.E(),
                                 epn.S() / por.S(), epn.N() / por.N(), kc.sige);
      const Terms tk = transport(k0.C() / n, k0.W() / por.W(), k0.E() / por.E(), k0.S() / por.S(),
                                 k0.N() / por.N(), kc.sigk);

      const double ep_old = ep.C(), k_old = kk.C();
      double e = (epnC + delt * (te.D - te.A + kc.C1e * (epnC / knC) * P + kc.C2e * e2k * n)) /
                 (1.0 + delt * kc.C2e * epnC / knC);
      if (e < kTiny) {
        msg << "Epsilon too small \n";
        e = ep_old;
      }
      if (e > 1e16) {
        msg << "Check turbulence parameters! \n";
        e = ep_old;
      }
      double kv = knC + delt * (tk.D - tk.A + P - e + n * einf);
      if (kv < kTiny) {
        msg << "k too small \n";
        kv = k_old;
      }
      if (kv <= kTiny || e <= kTiny) {
        msg << "*** Check for scheme! \n";
        kv = kStill;
        double nt = 5.0 * nu * (kp.TICF * kp.TICF);
        e = kv > kTiny ? cmu * (kv * kv) / (nt * n) : 0.0;
        if (!(kv > kTiny && e > kTiny)) {
          // No inflow turbulence scale to reset to: the floor.
          kv = kFloorK;
          e = cmu * (kv * kv) / nu;
        }
      }
      kk.C() = kv;
      ep.C() = e;
      nut.C() = limited(c * (kv * kv) / (e * n));
    }
  };
  for_row_blocks(2, jmax - 1, ncells, out, walk);

  // The boundary ring follows the cells next to it (a generating left side keeps its own).
  StencilLoop loop(imax, jmax, xstencil, ystencil, xi, yj, delx, dely);
  loop.set_output(out);
  loop.set_range(2, imax - 1, 2, jmax - 1);
  const CellView<double> kk(loop, k), ep(loop, Ep), nut(loop, NuT);
  for (bool more = loop.first(); more; more = loop.next()) {
    const int i = loop.i(), j = loop.j();
    auto copy_to = [&](double& kt, double& et, double& nt) {
      kt = kk.C(), et = ep.C(), nt = nut.C();
    };
    if (i == 2 && kp.KL != kSideInflow)
      copy_to(kk.W(), ep.W(), nut.W());
    else if (i == imax - 1)
      copy_to(kk.E(), ep.E(), nut.E());
    if (j == 2)
      copy_to(kk.S(), ep.S(), nut.S());
    else if (j == jmax - 1)
      copy_to(kk.N(), ep.N(), nut.N());
  }
  // A periodic channel wraps as the boundary conditions wrap its velocities: column im1
  // repeats column 2, and the ring columns 1 and imax repeat im2 and 3. Copies of the
  // neighbours there would make the turbulent normal stresses differ across the seam and
  // push the flow along the channel.
  if (kp.KL == kSidePeriodic && kp.KR == kSidePeriodic && imax >= 5) {
    auto wrap = [&](int to, int from) {
      for (int j = 1; j <= jmax; ++j) {
        const std::size_t t = static_cast<std::size_t>(j - 1) * imax + (to - 1);
        const std::size_t f = static_cast<std::size_t>(j - 1) * imax + (from - 1);
        k[t] = k[f], Ep[t] = Ep[f], NuT[t] = NuT[f];
      }
    };
    wrap(imax - 1, 2);
    wrap(1, imax - 2);
    wrap(imax, 3);
  }
}

void k_epsilon_step(Model& m) {
  Geometry& g = m.g;
  Fields& f = m.f;
  const Params& p = m.p;
  const Constants& c = m.derived;
  const KEpsilonConstants kc{c.cmu, c.C1e, c.C2e, c.sige, c.sigk};
  KEpsilonParams kp;
  kp.XNU = m.run.XNU, kp.EDDYCOEF = p.EDDYCOEF, kp.TICF = p.TICF, kp.uturb = c.uturb;
  kp.SD = p.SD, kp.RHOF = p.RHOF, kp.NKS = p.NKS;
  kp.KB = p.KB, kp.KT = m.run.KT, kp.KL = p.KL, kp.KR = p.KR;
  kp.porous_model = g.porous_model, kp.kemodel_code = m.run.kemodel_code;
  kp.rough_code = m.run.rough_code;
  k_epsilon_step(g.AC.cells(), g.AR.cells(), g.AT.cells(), f.U.cells(), f.V.cells(), f.NuT.cells(),
                 f.NuTn.cells(), f.tauxxturb.cells(), f.tauyyturb.cells(), f.tauxyturb.cells(),
                 g.Porosity.cells(), f.k.cells(), f.Ep.cells(), f.kn.cells(), f.Epn.cells(),
                 f.Fn.cells(), g.xstencil.data(), g.ystencil.data(), g.xi.data() + 1,
                 g.yj.data() + 1, g.delx.data() + 1, g.dely.data() + 1, m.run.delt, g.imax, g.jmax,
                 f.nf.cells(), g.matid.cells(), g.por_d50.data() + 1, kc, kp, m.kernels.kstart,
                 m.con());
}

}  // namespace tessola
