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

constexpr double kTiny = 1e-16;
// Floor of k for a cell whose start-of-cycle k is zero (no turbulence yet to transport).
const double kFloorK = double(5.0e-7f);

// Values of the whole step, derived once from its parameters.
struct StepValues {
  bool rough = false;             // rough walls
  double ks = 0.0;                // their roughness height NKS*SD (m)
  double nu = 0.0;                // molecular viscosity (m²/s)
  double cmu = 0.0;               // eddy-viscosity constant of the run
  double k_still = 0.0;           // k of a still wall and of a reset, from the inflow scale
  double k_low_production = 0.0;  // below it (start of the walk), negative production is cut
};

// The views of one walk: the geometry and flow it reads, the turbulence of the start of the
// cycle (and k at the start of the walk), and k, eps, nuT it writes at the centre only.
struct KeStencil {
  KeStencil(const StencilLoop& l, const MeshView& mesh, const PorousView& porous,
            const FlowView& flow, const KEpsilonFields& ke, const double* kstart)
      : loop(l),
        ac(l, mesh.AC),
        ar(l, mesh.AR),
        at(l, mesh.AT),
        u(l, flow.U),
        v(l, flow.V),
        por(l, porous.Porosity),
        fn(l, ke.Fn),
        k0(l, kstart),
        kn(l, ke.kn),
        epn(l, ke.Epn),
        nutn(l, ke.NuTn),
        txxt(l, ke.tauxxturb),
        tyyt(l, ke.tauyyturb),
        txyt(l, ke.tauxyturb),
        k(l, ke.k),
        ep(l, ke.Ep),
        nut(l, ke.NuT),
        flag(l, flow.nf),
        mat(l, mesh.matid) {}
  const StencilLoop& loop;
  CellView<const double> ac, ar, at, u, v, por, fn, k0, kn, epn, nutn, txxt, tyyt, txyt;
  CellView<double> k, ep, nut;
  FlagView<const int> flag, mat;
};

// What a cell has around it.
struct Surroundings {
  double n = 1.0;               // porosity of the cell
  bool porous = false;          // the cell is in a porous zone (with a porous model)
  bool near_surface = false;    // a side neighbour is not full
  NeighbourMask porous_nb = 0;  // neighbours in a porous zone
  NeighbourMask not_full = 0;   // neighbours that are not full
  NeighbourMask empty = 0;      // empty neighbours
  NeighbourMask wet = 0;        // open neighbours that held water at the start of the cycle
};

Surroundings surroundings(const KeStencil& s, int porous_model) {
  using namespace nb;
  Surroundings a;
  a.n = s.por.c();
  a.porous_nb = porous_model != 0 ? s.mat.mask_ne(1) : 0;
  a.porous = has_all(a.porous_nb, C);
  a.not_full = s.flag.mask_ne(kNfFull);
  a.near_surface = has_any(a.not_full, N | W | E | S);
  a.empty = s.flag.mask_eq(kNfEmpty);
  a.wet = s.ac.mask_gt(0.001) & s.fn.mask_gt(0.001);
  return a;
}

// The volume flux through a face: its velocity times its open fraction.
double flux(double velocity, double open) {
  return velocity * open;
}

// The volume fluxes through the cell's own faces, their means at the centre (the advecting
// velocity), the normal strains (none in a porous cell) and the squared speed.
struct CellFlow {
  double quC = 0, quW = 0, qvC = 0, qvS = 0;
  double uc = 0, vc = 0, ux = 0, vy = 0, s2 = 0;
};

CellFlow cell_flow(const KeStencil& s, bool porous) {
  CellFlow f;
  f.quC = flux(s.u.c(), s.ar.c()), f.quW = flux(s.u.w(), s.ar.w());
  f.qvC = flux(s.v.c(), s.at.c()), f.qvS = flux(s.v.s(), s.at.s());
  f.uc = 0.5 * (f.quW + f.quC), f.vc = 0.5 * (f.qvS + f.qvC);
  f.ux = porous ? 0.0 : (f.quC - f.quW) * s.loop.rdx();
  f.vy = porous ? 0.0 : (f.qvC - f.qvS) * s.loop.rdy();
  f.s2 = f.uc * f.uc + f.vc * f.vc;
  return f;
}

// Equilibrium turbulence of steady flow through the pores (squared speed s2, porosity n,
// grain size D): k_inf, eps_inf and eps_inf^2/k_inf, the source of the eps equation.
struct PoreTurbulence {
  double kinf = 0.0, einf = 0.0, e2k = 0.0;
};

PoreTurbulence pore_turbulence(double n, double s2, double D) {
  PoreTurbulence t;
  const double s = std::sqrt(s2);
  t.einf = 39.0 * std::pow(1.0 - n, 2.5) * (s * s * s) / (n * D);
  t.kinf = 3.7 * (1.0 - n) * s2 / std::sqrt(n);
  if (t.kinf > 0.0) t.e2k = t.einf * t.einf / t.kinf;
  return t;
}

// A cell next to a wall resolves no wall layer: in a porous zone it takes the equilibrium
// turbulence of the pores, elsewhere that of the log-law layer for the flow along the wall.
void set_wall_cell(const KeStencil& s, const StepValues& sv, const WallNormal& wn,
                   const CellFlow& fl, const Surroundings& a, const PoreTurbulence& pt,
                   std::ostream& msg) {
  const double n = a.n, cmu = sv.cmu;
  if (a.porous) {
    s.k.c() = pt.kinf;
    s.ep.c() = pt.einf;
    s.nut.c() = (pt.kinf == 0.0 && pt.einf == 0.0) ? 0.0 : cmu * n * (pt.kinf * pt.kinf) / pt.einf;
    return;
  }
  const double ut = wn.ny * fl.uc - wn.nx * fl.vc;
  // A friction velocity of 0 (no slip to speak of, or a rough wall without a roughness
  // height) is a still wall: eps = u*^3/(kappa d) would be 0 and nuT undefined.
  const double us = std::fabs(ut) < 1e-6 ? 0.0
                                         : friction_velocity(sv.rough, wall_law::E, ut, wn.d, sv.nu,
                                                             wall_law::kappa, sv.ks, msg);
  if (us == 0.0) {
    s.k.c() = sv.k_still;
    s.nut.c() = 0.1 * sv.nu;
    s.ep.c() = cmu * (s.k.c() * s.k.c()) / (s.nut.c() * n);
  } else {
    s.k.c() = us * us / std::sqrt(cmu);
    s.ep.c() = std::fabs(us * us * us) / (wall_law::kappa * wn.d);
    s.nut.c() = cmu * (s.k.c() * s.k.c()) / s.ep.c();
  }
}

// The coefficient of the eddy viscosity nuT = c k^2/(eps n): the run's cmu, or for the
// anisotropic closure 2/(3*7.4) at rest, falling as the normal strain grows.
double eddy_coefficient(int kemodel_code, double cmu, const CellFlow& fl, double kn, double epn) {
  if (kemodel_code != kKeCodeAnisotropic) return cmu;
  const double strain = max2(std::fabs(fl.ux), std::fabs(fl.vy));
  return (2.0 / 3.0) / (7.4 + (strain == 0.0 ? 0.0 : 2.0 * (kn / epn) * strain));
}

// The smooth limiter of the eddy viscosity: a large nuT passes, a small one is damped towards
// nuT^2/(EDDYCOEF nu).
double limited_eddy_viscosity(double nt, double eddycoef, double nu) {
  return nt * nt * (1.0 - std::exp(-eddycoef * nu / max2(1e-20, nt))) / (nu * eddycoef);
}

// Production P = tau_turb : S / rho per pore volume (the stresses carry the density), the
// shear part from the four corners of the cell where the fluid around them is clear and full.
// None in a porous cell; a negative production is cut near the surface and where k is small.
double production(const KeStencil& s, const CellFlow& fl, const Surroundings& a, double rhof,
                  double k_low_production) {
  using namespace nb;
  if (a.porous) return 0.0;
  const StencilLoop& loop = s.loop;
  const CellView<const double>&u = s.u, &v = s.v, &ar = s.ar, &at = s.at, &txyt = s.txyt;
  const NeighbourMask cm = corner_mask(ALL & ~(a.porous_nb | a.not_full));
  auto shear = [&](double qn, double q0, double ry, double qe, double qv0, double rx) {
    return (qn - q0) * ry + (qe - qv0) * rx;
  };
  const double quC = fl.quC, quW = fl.quW, qvC = fl.qvC, qvS = fl.qvS;
  const double quN = flux(u.n(), ar.n()), quS = flux(u.s(), ar.s());
  const double quNW = flux(u.nw(), ar.nw()), quSW = flux(u.sw(), ar.sw());
  const double qvE = flux(v.e(), at.e()), qvW = flux(v.w(), at.w());
  const double qvSE = flux(v.se(), at.se()), qvSW = flux(v.sw(), at.sw());
  // The four corners of the cell, each stored with the cell it is the upper right of.
  double q = 0.0;
  if (has_all(cm, C)) q += txyt.sw() * shear(quW, quSW, loop.rdym(), qvS, qvSW, loop.rdxm());
  if (has_all(cm, E)) q += txyt.s() * shear(quC, quS, loop.rdym(), qvSE, qvS, loop.rdxp());
  if (has_all(cm, N)) q += txyt.w() * shear(quNW, quW, loop.rdyp(), qvC, qvW, loop.rdxm());
  if (has_all(cm, NE)) q += txyt.c() * shear(quN, quC, loop.rdyp(), qvE, qvC, loop.rdxp());
  const double Q = 0.25 * q;
  double P = (s.txxt.c() * fl.ux + s.tyyt.c() * fl.vy + Q) / (rhof * a.n);
  if (P < 0.0 && (a.near_surface || s.k0.c() < k_low_production)) P = 0.0;
  return P;
}

// The eddy viscosities of the four faces of the cell, from the start-of-cycle values.
struct FaceViscosities {
  double right = 0, left = 0, top = 0, bottom = 0;
};

// A face value between a lower (left/below) and an upper cell: the linear interpolation when
// both may be used, else the one that may.
double face_value(double lower, double upper, bool lower_ok, bool upper_ok, double wl, double wu) {
  if (lower_ok && upper_ok) return wl * lower + wu * upper;
  return lower_ok ? lower : upper;
}

// A face on an outflow side or next to an empty cell takes the value of the cell that has one.
FaceViscosities face_eddy_viscosities(const KeStencil& s, const MeshView& mesh,
                                      const SideTypes& sides, NeighbourMask empty) {
  using namespace nb;
  const StencilLoop& loop = s.loop;
  const CellView<const double>& nutn = s.nutn;
  const int i = loop.i(), j = loop.j();
  const int imax1 = mesh.imax - 1, jmax1 = mesh.jmax - 1;
  const double* xsW = mesh.xstencil + 6 * (i - 2);  // column i-1
  const double* ysS = mesh.ystencil + 6 * (j - 2);  // row j-1
  FaceViscosities fv;
  fv.right = face_value(nutn.c(), nutn.e(), true,
                        !(sides.KR == kSideOutflow && i == imax1) && !has_all(empty, E), loop.bx(),
                        loop.ax());
  fv.left = face_value(nutn.w(), nutn.c(), !has_all(empty, W), true, xsW[3], xsW[2]);
  fv.top = face_value(nutn.c(), nutn.n(), true,
                      !(sides.KT == kSideOutflow && j == jmax1) && !has_all(empty, N), loop.by(),
                      loop.ay());
  fv.bottom = face_value(nutn.s(), nutn.c(), !has_all(empty, S), true, ysS[3], ysS[2]);
  return fv;
}

// A transported quantity per pore volume (k/n or eps/n) at the cell and its four neighbours.
struct Cross {
  double C, W, E, S, N;
};

Cross per_pore_volume(const KeStencil& s, const CellView<const double>& q, double n) {
  const CellView<const double>& por = s.por;
  return {q.c() / n, q.w() / por.w(), q.e() / por.e(), q.s() / por.s(), q.n() / por.n()};
}

// Diffusion D = n div((nu + nuT/sigma) grad q) and first-order upwind advection A = u.grad q
// of one transported quantity q; a face to a cell that is closed or was dry carries neither.
struct Transport {
  double D, A;
};

Transport transport(const StencilLoop& loop, NeighbourMask wet, const FaceViscosities& fv,
                    const CellFlow& fl, double nu, double n, const Cross& q, double sigma) {
  using namespace nb;
  const double gR = has_all(wet, C | E) ? (q.E - q.C) * loop.rdxp() : 0.0;
  const double gL = has_all(wet, W | C) ? (q.C - q.W) * loop.rdxm() : 0.0;
  const double gT = has_all(wet, C | N) ? (q.N - q.C) * loop.rdyp() : 0.0;
  const double gB = has_all(wet, S | C) ? (q.C - q.S) * loop.rdym() : 0.0;
  const double fR = (nu + fv.right / sigma) * gR, fL = (nu + fv.left / sigma) * gL;
  const double fT = (nu + fv.top / sigma) * gT, fB = (nu + fv.bottom / sigma) * gB;
  const double D = n * ((fR - fL) * loop.rdx() + (fT - fB) * loop.rdy());
  auto upwind = [](double fwd, double bwd, double vel) {
    const double a = vel >= 0.0 ? 2.0 : 0.0;  // full upwinding
    return 0.5 * ((2.0 - a) * fwd + a * bwd);
  };
  const double fx = has_all(wet, E) ? (q.E - q.C) * loop.rdxp() : 0.0;
  const double bx = has_all(wet, W) ? (q.C - q.W) * loop.rdxm() : 0.0;
  const double fy = has_all(wet, N) ? (q.N - q.C) * loop.rdyp() : 0.0;
  const double by = has_all(wet, S) ? (q.C - q.S) * loop.rdym() : 0.0;
  const double A = fl.uc * upwind(fx, bx, fl.uc) + fl.vc * upwind(fy, by, fl.vc);
  return Transport{D, A};
}

// The new eps, its destruction C2e eps^2/k taken implicitly. A value out of bounds keeps the
// cell's present eps.
double new_dissipation(double kn, double epn, double delt, const Transport& te, double P,
                       const PoreTurbulence& pt, double n, const KEpsilonConstants& kc,
                       double ep_old, std::ostream& msg) {
  double e = (epn + delt * (te.D - te.A + kc.C1e * (epn / kn) * P + kc.C2e * pt.e2k * n)) /
             (1.0 + delt * kc.C2e * epn / kn);
  if (e < kTiny) {
    msg << "Epsilon too small \n";
    e = ep_old;
  }
  if (e > 1e16) {
    msg << "Check turbulence parameters! \n";
    e = ep_old;
  }
  return e;
}

// The new k with the new eps. A value too small keeps the cell's present k.
double new_k(double kn, double delt, const Transport& tk, double P, double e, double n,
             const PoreTurbulence& pt, double k_old, std::ostream& msg) {
  double kv = kn + delt * (tk.D - tk.A + P - e + n * pt.einf);
  if (kv < kTiny) {
    msg << "k too small \n";
    kv = k_old;
  }
  return kv;
}

// When k or eps is still not positive the step has failed in this cell: it restarts from the
// inflow turbulence (k_still, nuT = 5 nu TICF^2), or without one from the floor.
void reset_failed_cell(double& kv, double& e, double n, const StepValues& sv, double ticf,
                       std::ostream& msg) {
  if (!(kv <= kTiny || e <= kTiny)) return;
  msg << "*** Check for scheme! \n";
  kv = sv.k_still;
  double nt = 5.0 * sv.nu * (ticf * ticf);
  e = kv > kTiny ? sv.cmu * (kv * kv) / (nt * n) : 0.0;
  if (!(kv > kTiny && e > kTiny)) {
    // No inflow turbulence scale to reset to: the floor.
    kv = kFloorK;
    e = sv.cmu * (kv * kv) / sv.nu;
  }
}

// One interior cell of the walk: closed and empty cells carry nothing, wall cells take the
// wall values, cells with nothing to transport the floor; the others are transported.
void k_epsilon_cell(const KeStencil& s, const MeshView& mesh, const PorousView& porous,
                    const SideTypes& sides, const RigidWalls& walls, const KEpsilonConstants& kc,
                    const KEpsilonParams& kp, const StepValues& sv, std::ostream& msg) {
  if (s.ac.c() <= 1e-6 || s.flag.c() == kNfEmpty) {
    s.k.c() = s.ep.c() = s.nut.c() = 0.0;
    return;
  }
  const Surroundings a = surroundings(s, porous.porous_model);
  const double n = a.n, nu = sv.nu;
  const CellFlow fl = cell_flow(s, a.porous);
  PoreTurbulence pt;
  if (a.porous && !a.near_surface && fl.s2 > 1e-32)
    pt = pore_turbulence(n, fl.s2, porous.d50[s.mat.c() - 1]);

  const WallNormal wn = wall_normal(s.loop, s.ac, s.ar, s.at, walls);
  if (wn.near) {
    set_wall_cell(s, sv, wn, fl, a, pt, msg);
    return;
  }

  const double knC = s.kn.c(), epnC = s.epn.c();
  const double c = eddy_coefficient(kp.kemodel_code, sv.cmu, fl, knC, epnC);
  if (knC < kTiny) {
    // Nothing to transport yet: floor values rather than a division by zero.
    s.k.c() = kFloorK;
    s.ep.c() = sv.cmu * (kFloorK * kFloorK) / nu;
    s.nut.c() = limited_eddy_viscosity(c * (s.k.c() * s.k.c()) / (s.ep.c() * n), kp.EDDYCOEF, nu);
    return;
  }

  const double P = production(s, fl, a, kp.RHOF, sv.k_low_production);
  const FaceViscosities fv = face_eddy_viscosities(s, mesh, sides, a.empty);
  const Transport te =
      transport(s.loop, a.wet, fv, fl, nu, n, per_pore_volume(s, s.epn, n), kc.sige);
  const Transport tk =
      transport(s.loop, a.wet, fv, fl, nu, n, per_pore_volume(s, s.k0, n), kc.sigk);

  const double ep_old = s.ep.c(), k_old = s.k.c();
  double e = new_dissipation(knC, epnC, kp.delt, te, P, pt, n, kc, ep_old, msg);
  double kv = new_k(knC, kp.delt, tk, P, e, n, pt, k_old, msg);
  reset_failed_cell(kv, e, n, sv, kp.TICF, msg);
  s.k.c() = kv;
  s.ep.c() = e;
  s.nut.c() = limited_eddy_viscosity(c * (kv * kv) / (e * n), kp.EDDYCOEF, nu);
}

// The boundary ring follows the cells next to it (a generating left side keeps its own).
void copy_into_boundary_ring(const MeshView& mesh, const SideTypes& sides, const KEpsilonFields& ke,
                             std::ostream& out) {
  const int imax = mesh.imax, jmax = mesh.jmax;
  StencilLoop loop(imax, jmax, mesh.xstencil, mesh.ystencil, mesh.xi, mesh.yj, mesh.delx,
                   mesh.dely);
  loop.set_output(out);
  loop.set_range(2, imax - 1, 2, jmax - 1);
  const CellView<double> kk(loop, ke.k), ep(loop, ke.Ep), nut(loop, ke.NuT);
  for (bool more = loop.first(); more; more = loop.next()) {
    const int i = loop.i(), j = loop.j();
    auto copy_to = [&](double& kt, double& et, double& nt) {
      kt = kk.c(), et = ep.c(), nt = nut.c();
    };
    if (i == 2 && sides.KL != kSideInflow)
      copy_to(kk.w(), ep.w(), nut.w());
    else if (i == imax - 1)
      copy_to(kk.e(), ep.e(), nut.e());
    if (j == 2)
      copy_to(kk.s(), ep.s(), nut.s());
    else if (j == jmax - 1)
      copy_to(kk.n(), ep.n(), nut.n());
  }
}

// A periodic channel wraps as the boundary conditions wrap its velocities: column im1
// repeats column 2, and the ring columns 1 and imax repeat im2 and 3. Copies of the
// neighbours there would make the turbulent normal stresses differ across the seam and
// push the flow along the channel.
void wrap_periodic_columns(const MeshView& mesh, const KEpsilonFields& ke) {
  const int imax = mesh.imax, jmax = mesh.jmax;
  auto wrap = [&](int to, int from) {
    for (int j = 1; j <= jmax; ++j) {
      const std::size_t t = static_cast<std::size_t>(j - 1) * imax + (to - 1);
      const std::size_t f = static_cast<std::size_t>(j - 1) * imax + (from - 1);
      ke.k[t] = ke.k[f], ke.Ep[t] = ke.Ep[f], ke.NuT[t] = ke.NuT[f];
    }
  };
  wrap(imax - 1, 2);
  wrap(1, imax - 2);
  wrap(imax, 3);
}

}  // namespace

void k_epsilon_step(const MeshView& mesh, const PorousView& porous, const SideTypes& sides,
                    const FlowView& flow, const KEpsilonFields& ke, const KEpsilonConstants& kc,
                    const KEpsilonParams& kp, std::vector<double>& kstart, std::ostream& out) {
  const int imax = mesh.imax, jmax = mesh.jmax;
  const std::size_t ncells = static_cast<std::size_t>(imax) * static_cast<std::size_t>(jmax);
  kstart.assign(ke.k, ke.k + ncells);

  const RigidWalls walls = rigid_walls(sides.KL, sides.KR, sides.KB, sides.KT);
  StepValues sv;
  sv.rough = kp.rough_code == kRoughCodeRough;
  sv.ks = kp.NKS * kp.SD;
  sv.nu = kp.XNU;
  sv.cmu = kc.cmu;
  sv.k_still = 0.5 * (kp.uturb * kp.uturb);
  sv.k_low_production = 0.5 * square(5.0 * kp.uturb);

  // A cell reads its neighbours only from the start-of-cycle copies and writes its own k,
  // eps and nuT: blocks of rows may run side by side.
  auto walk = [&](int jlo, int jhi, std::ostream& msg) {
    StencilLoop loop(imax, jmax, mesh.xstencil, mesh.ystencil, mesh.xi, mesh.yj, mesh.delx,
                     mesh.dely);
    loop.set_output(msg);
    loop.set_range(2, imax - 1, jlo, jhi);
    const KeStencil s(loop, mesh, porous, flow, ke, kstart.data());
    for (bool more = loop.first(); more; more = loop.next())
      k_epsilon_cell(s, mesh, porous, sides, walls, kc, kp, sv, msg);
  };
  for_row_blocks(2, jmax - 1, ncells, out, walk);

  copy_into_boundary_ring(mesh, sides, ke, out);
  if (sides.KL == kSidePeriodic && sides.KR == kSidePeriodic && imax >= 5)
    wrap_periodic_columns(mesh, ke);
}

KEpsilonFields k_epsilon_fields(Model& m) {
  Fields& f = m.f;
  KEpsilonFields ke;
  ke.k = f.k.cells();
  ke.Ep = f.Ep.cells();
  ke.NuT = f.NuT.cells();
  ke.kn = f.kn.cells();
  ke.Epn = f.Epn.cells();
  ke.NuTn = f.NuTn.cells();
  ke.Fn = f.Fn.cells();
  ke.tauxxturb = f.tauxxturb.cells();
  ke.tauyyturb = f.tauyyturb.cells();
  ke.tauxyturb = f.tauxyturb.cells();
  return ke;
}

void k_epsilon_step(Model& m) {
  const Params& p = m.p;
  const Constants& c = m.derived;
  const KEpsilonConstants kc{c.cmu, c.C1e, c.C2e, c.sige, c.sigk};
  KEpsilonParams kp;
  kp.XNU = m.run.XNU, kp.EDDYCOEF = p.EDDYCOEF, kp.TICF = p.TICF, kp.uturb = c.uturb;
  kp.SD = p.SD, kp.RHOF = p.RHOF, kp.NKS = p.NKS, kp.delt = m.run.delt;
  kp.kemodel_code = m.run.kemodel_code, kp.rough_code = m.run.rough_code;
  k_epsilon_step(mesh_view(m), porous_view(m), side_types(m), flow_view(m), k_epsilon_fields(m), kc,
                 kp, m.kernels.kstart, m.con());
}

}  // namespace tessola
