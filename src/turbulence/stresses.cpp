// Stresses of the mean flow, once per cycle after the pressure step:
//   viscous     tau = 2 mu S (mu = XNU*RHOF), in every selector;
//   turbulent   the linear eddy-viscosity closure tau_t = rho (2 nuT S - 2/3 k I), or the
//               anisotropic closure that adds quadratic strain terms weighted by the length
//               scale L2 = k^3/(eps n)^2 and strain-dependent coefficients.
// Normal stresses live at cell centres, the shear stress at the upper-right corner of the
// cell. Gradients are those of the intrinsic (pore) velocities U/n, V/n, and are 0 across a
// cell that is empty or dry. Next to a wall the centre's gradient across it comes from the
// log law (u*/(kappa d)) instead of from velocity differences that would reach into the
// boundary ring; the shear stress at the corners keeps the differences of the fluid's own
// velocities.
#include <cmath>
#include <cstddef>

#include "common/threads.hpp"
#include "model/codes.hpp"
#include "stencil/stencil_loop.hpp"
#include "stencil/wall_normal.hpp"
#include "turbulence/turbulence.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {

int stress_model_of(int kemodel_code) {
  switch (kemodel_code) {
    case kKeCodeStandard:
      return kStressLinear;
    case kKeCodeAnisotropic:
      return kStressAnisotropic;
    default:
      return kStressLaminar;
  }
}

namespace {

constexpr double kTwoThirds = 2.0 / 3.0;

struct Gradients {
  double ux = 0, uy = 0, vx = 0, vy = 0;
};

// Replaces the gradient across a wall (unit normal (mx, my) into the fluid) by the log-law
// value a = u*/(kappa d), keeping the gradients along it: for a horizontal wall uy = a, for
// a vertical one vx = -a. Written for any normal; every right-hand value is the old one.
void wall_correct(Gradients& gr, double mx, double my, double a) {
  const double h = mx * mx, c = my * my, g = -mx * my;
  const double ux = gr.ux, uy = gr.uy, vx = gr.vx, vy = gr.vy;
  const double l = uy + vx;
  gr.ux = ux - h * g * l + c * h * (vy - vx) + g * (uy - a);
  gr.uy = c * h * l + h * uy + c * g * (vx - vy) + c * a;
  gr.vx = c * h * l - h * a + c * g * (vx - vy) + g * (vy - vx) + c * vx;
  gr.vy = -c * g * l + g * (a + vx) + c * c * (vy - vx) + c * (vx - vy) + vy;
}

}  // namespace

void compute_stresses(const MeshView& mesh, const PorousView& porous, const SideTypes& sides,
                      const FlowView& flow, const TurbulenceView& turbulence,
                      const StressFields& stress, const StressTerms& terms, std::ostream& out,
                      std::vector<double>* work) {
  const int stress_model = terms.stress_model;
  if (stress_model != kStressLaminar && stress_model != kStressLinear &&
      stress_model != kStressAnisotropic)
    return;
  // The intrinsic velocities U/n, V/n, each cell's divided once: the walk reads every one
  // from eight neighbours.
  std::vector<double> local;
  std::vector<double>& uv = work != nullptr ? *work : local;
  const std::size_t ncells = static_cast<std::size_t>(mesh.imax) * mesh.jmax;
  if (uv.size() < 2 * ncells) uv.assign(2 * ncells, 0.0);
  {
    double* __restrict ui = uv.data();
    double* __restrict vi = uv.data() + ncells;
    const double* __restrict U = flow.U;
    const double* __restrict V = flow.V;
    const double* __restrict n = porous.Porosity;
    const std::size_t imax = static_cast<std::size_t>(mesh.imax);
    for_row_blocks(
        1, mesh.jmax, ncells,
        [&](int jlo, int jhi) {
          const std::size_t end = static_cast<std::size_t>(jhi) * imax;
          // In clear fluid (n = 1) the quotient is the velocity itself: no division.
          for (std::size_t k = static_cast<std::size_t>(jlo - 1) * imax; k < end; ++k) {
            if (n[k] == 1.0) {
              ui[k] = U[k];
              vi[k] = V[k];
            } else {
              ui[k] = U[k] / n[k];
              vi[k] = V[k] / n[k];
            }
          }
        },
        terms.light_pass_cells);
  }
  const double XNU = terms.XNU, RHOF = terms.RHOF;
  const RigidWalls walls = rigid_walls(sides.KL, sides.KR, sides.KB, sides.KT);
  const bool rough = terms.rough;
  const double ks = terms.NKS * terms.SD;
  const double mu = terms.xmu;

  // Every cell writes its own stresses from the velocities and the turbulence, none of which
  // the walk writes: blocks of rows may run side by side.
  // The viscous stresses alone need the normal strains of the cell and the shear strains of
  // its own corner, and only whether the cell and its four side neighbours hold fluid: the
  // mean and interpolated strains of the turbulent closures are not formed. A diagonal
  // neighbour never enters these four differences, so a cell wet only on its diagonals gets
  // zero strains, the same values as the still stresses of a cell with no water around it.
  // The walk goes along plain rows: a neighbour beyond the edge of the mesh is the cell
  // itself, as in the stencil walks; xstencil/ystencil hold 1/delx (entry 5) and the
  // reciprocal of the mean spacing towards the next column or row (entry 1).
  auto laminar_rows = [&](int jlo, int jhi) {
    const int imax = mesh.imax, jmax = mesh.jmax;
    const double* __restrict ui = uv.data();
    const double* __restrict vi = uv.data() + ncells;
    const double* __restrict ac = mesh.AC;
    const double* __restrict F = flow.F;
    const int* __restrict nf = flow.nf;
    double* __restrict txx = stress.tauxx;
    double* __restrict tyy = stress.tauyy;
    double* __restrict txy = stress.tauxy;
    auto wet = [&](std::ptrdiff_t q) { return nf[q] != kNfEmpty && F[q] > 1e-6; };
    for (int j = jlo; j <= jhi; ++j) {
      const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(j - 1) * imax;
      const std::ptrdiff_t on = j < jmax ? imax : 0, os = j >= 2 ? -imax : 0;
      const double* ys = mesh.ystencil + 6 * (j - 1);
      const double rdyp = ys[0], rdy = ys[4];
      for (int i = 1; i <= imax; ++i) {
        const std::ptrdiff_t c = row + (i - 1);
        const std::ptrdiff_t oe = i < imax ? 1 : 0, ow = i >= 2 ? -1 : 0;
        const double* xs = mesh.xstencil + 6 * (i - 1);
        const bool w_c = wet(c), wW = wet(c + ow), w_e = wet(c + oe);
        const bool w_n = wet(c + on), wS = wet(c + os);
        const double ux = wW && w_c ? (ui[c] - ui[c + ow]) * xs[4] : 0.0;
        const double vy = wS && w_c ? (vi[c] - vi[c + os]) * rdy : 0.0;
        const double uy = w_c && w_n ? (ui[c + on] - ui[c]) * rdyp : 0.0;
        const double vx = w_c && w_e ? (vi[c + oe] - vi[c]) * xs[0] : 0.0;
        const bool open = ac[c] > 1e-6;
        txx[c] = open ? 2.0 * mu * ux : 0.0;
        tyy[c] = open ? 2.0 * mu * vy : 0.0;
        txy[c] = open ? mu * (uy + vx) : 0.0;
      }
    }
  };
  if (stress_model == kStressLaminar) {
    for_row_blocks(1, mesh.jmax, ncells, laminar_rows);
    return;
  }
  auto walk = [&](int jlo, int jhi, std::ostream& msg) {
    StencilLoop loop(mesh.imax, mesh.jmax, mesh.xstencil, mesh.ystencil, mesh.xi, mesh.yj,
                     mesh.delx, mesh.dely);
    loop.set_output(msg);
    loop.set_range(1, mesh.imax, jlo, jhi);
    const CellView<const double> ac(loop, mesh.AC), ar(loop, mesh.AR), at(loop, mesh.AT);
    const CellView<const double> u(loop, uv.data()), v(loop, uv.data() + ncells);
    const CellView<const double> nut(loop, turbulence.NuT), por(loop, porous.Porosity);
    const CellView<const double> kk(loop, turbulence.k), ep(loop, turbulence.Ep);
    const CellView<const double> f(loop, flow.F);
    const FlagView<const int> flag(loop, flow.nf);
    const CellView<double> txx(loop, stress.tauxx), tyy(loop, stress.tauyy),
        txy(loop, stress.tauxy);
    const CellView<double> txxt(loop, stress.tauxxturb), tyyt(loop, stress.tauyyturb),
        txyt(loop, stress.tauxyturb);
    for (bool more = loop.first(); more; more = loop.next()) {
      using namespace nb;
      // Cells whose velocities take part in gradients: not empty, holding fluid.
      const NeighbourMask w = flag.mask_ne(kNfEmpty) & f.mask_gt(1e-6);
      auto both = [w](NeighbourMask bits) { return has_all(w, bits); };
      // Intrinsic velocities on the right (u) and top (v) faces of the neighbours.
      const double uC = u.c(), uW = u.w(), uN = u.n();
      const double uS = u.s(), uE = u.e(), uNW = u.nw();
      const double uSW = u.sw(), uNE = u.ne();
      const double vC = v.c(), vS = v.s(), vE = v.e();
      const double vW = v.w(), vSE = v.se(), vSW = v.sw();
      const double vN = v.n(), vNE = v.ne();

      // Centre: normal strains of the cell, shear strains as the mean of its four corners.
      Gradients cen;
      cen.ux = both(W | C) ? (uC - uW) * loop.rdx() : 0.0;
      cen.vy = both(S | C) ? (vC - vS) * loop.rdy() : 0.0;
      // Shear strains at the corners: upper right (the cell's own), upper left, lower right,
      // lower left. The rows and columns below and left are one step back: rdym, rdxm.
      const double uyUR = both(C | N) ? (uN - uC) * loop.rdyp() : 0.0;
      const double uyUL = both(W | NW) ? (uNW - uW) * loop.rdyp() : 0.0;
      const double uyLR = both(S | C) ? (uC - uS) * loop.rdym() : 0.0;
      const double uyLL = both(SW | W) ? (uW - uSW) * loop.rdym() : 0.0;
      const double vxUR = both(C | E) ? (vE - vC) * loop.rdxp() : 0.0;
      const double vxUL = both(W | C) ? (vC - vW) * loop.rdxm() : 0.0;
      const double vxLR = both(S | SE) ? (vSE - vS) * loop.rdxp() : 0.0;
      const double vxLL = both(SW | S) ? (vS - vSW) * loop.rdxm() : 0.0;
      cen.uy = 0.25 * (uyLL + uyLR + uyUL + uyUR);
      cen.vx = 0.25 * (vxLL + vxLR + vxUL + vxUR);

      // Corner (i+1/2, j+1/2): shear strains of the corner, normal strains interpolated from
      // the centres of the four cells around it.
      Gradients cor;
      cor.uy = uyUR;
      cor.vx = vxUR;
      const double uxE = both(C | E) ? (uE - uC) * loop.rdxe() : 0.0;
      const double uxN = both(NW | N) ? (uN - uNW) * loop.rdx() : 0.0;
      const double uxNE = both(N | NE) ? (uNE - uN) * loop.rdxe() : 0.0;
      const double vyE = both(SE | E) ? (vE - vSE) * loop.rdy() : 0.0;
      const double vyN = both(C | N) ? (vN - vC) * loop.rdyn() : 0.0;
      const double vyNE = both(E | NE) ? (vNE - vE) * loop.rdyn() : 0.0;
      cor.ux = loop.w_c() * cen.ux + loop.w_e() * uxE + loop.w_n() * uxN + loop.w_ne() * uxNE;
      cor.vy = loop.w_c() * cen.vy + loop.w_e() * vyE + loop.w_n() * vyN + loop.w_ne() * vyNE;

      const bool open = ac.c() > 1e-6;
      if (std::fabs(ep.c()) < 1e-32 || !open) {
        txx.c() = tyy.c() = txy.c() = 0.0;
        txxt.c() = tyyt.c() = txyt.c() = 0.0;
        continue;
      }

      const WallNormal wn = wall_normal(loop, ac, ar, at, walls);
      if (wn.near) {
        // Tangential velocity t.u at the centre, t = (my, -mx). The centre's shear strain is a
        // mean over the cell's corners, two of which lie on the wall, where the velocity
        // difference would reach into the boundary ring: the log law gives it instead.
        const double ut = wn.ny * (0.5 * (uW + uC)) - wn.nx * (0.5 * (vS + vC));
        const double us =
            friction_velocity(rough, wall_law::E, ut, wn.d, XNU, wall_law::kappa, ks, msg);
        wall_correct(cen, wn.nx, wn.ny, us / (wall_law::kappa * wn.d));
        // The cell's own corner keeps its velocity differences. For a wall above or to the
        // right it lies on the wall, where the momentum step takes the wall stress itself.
        // For a wall below or to the left it lies a whole cell from the wall, between two
        // velocities both in the fluid, which resolve the shear there: a log-law gradient of
        // the interpolated corner velocity would tie the stress to the level of the velocity
        // instead of its difference, and the momentum balance of the first two rows would
        // then settle only once the second row ran far ahead of the first (in an open channel
        // of 20 rows, 1.7 u* too fast, lifting the whole profile some 8 % above the law of
        // the wall).
      }

      const double n = por.c(), kC = kk.c(), eC = ep.c(), nuC = nut.c();
      // Eddy viscosity at the corner from the cells around it that carry turbulence.
      const NeighbourMask turb = ep.mask_gt(1e-32);
      const double nuc = nut.corner_mean(turb);
      double tx, ty, txyv;
      if (stress_model == kStressLinear) {
        tx = RHOF * (2.0 * nuC * cen.ux - kTwoThirds * kC / n);
        ty = RHOF * (2.0 * nuC * cen.vy - kTwoThirds * kC / n);
        txyv = RHOF * (nuc * (cor.uy + cor.vx));
      } else {
        const double T = kC / eC;
        const double L2 = (kC * kC * kC) / square(eC * n);
        const double S = T * max2(std::fabs(cen.ux + cen.uy), std::fabs(cen.vx + cen.vy));
        const double c1 = 1.0 / (3.0 * S * S + 185.2);
        const double c2 = -1.0 / (2.0 * S * S + 58.5);
        const double c3 = 1.0 / (3.0 * S * S + 370.4);
        const double a = cen.ux * cen.ux, b = cen.uy * cen.uy, e = cen.vx * cen.vx;
        const double ff = cen.vy * cen.vy, x = cen.uy * cen.vx;
        const double s = (a + b + e + ff) / 3.0;
        const double iso = kTwoThirds * (a + 2.0 * x + ff);
        tx = RHOF * (2.0 * nuC * cen.ux - kTwoThirds * kC / n +
                     L2 * (c1 * (2.0 * (a + x) - iso) + c2 * (a + b - s) + c3 * (a + e - s)));
        ty = RHOF * (2.0 * nuC * cen.vy - kTwoThirds * kC / n +
                     L2 * (c1 * (2.0 * (ff + x) - iso) + c2 * (e + ff - s) + c3 * (b + ff - s)));
        // Length scale at the corner, from the cells around it that carry turbulence.
        auto l2 = [](double kx, double ex, double nx) { return (kx * kx * kx) / square(ex * nx); };
        double num = 0.0, den = 0.0;
        if (has_all(turb, C)) num += loop.w_c() * L2, den += loop.w_c();
        if (has_all(turb, N)) num += loop.w_n() * l2(kk.n(), ep.n(), por.n()), den += loop.w_n();
        if (has_all(turb, E)) num += loop.w_e() * l2(kk.e(), ep.e(), por.e()), den += loop.w_e();
        if (has_all(turb, NE))
          num += loop.w_ne() * l2(kk.ne(), ep.ne(), por.ne()), den += loop.w_ne();
        const double L2c = den == 0.0 ? 0.0 : num / den;
        const double Sc = T * max2(std::fabs(cor.ux + cor.uy), std::fabs(cor.vx + cor.vy));
        const double c2c = -1.0 / (2.0 * Sc * Sc + 58.5);
        const double c3c = 1.0 / (3.0 * Sc * Sc + 370.4);
        txyv = RHOF * (nuc * (cor.uy + cor.vx) + L2c * (c2c * (cor.ux * cor.vx + cor.uy * cor.vy) +
                                                        c3c * (cor.ux * cor.uy + cor.vx * cor.vy)));
      }
      txxt.c() = tx;
      tyyt.c() = ty;
      txyt.c() = txyv;
      txx.c() = 2.0 * mu * cen.ux + tx;
      tyy.c() = 2.0 * mu * cen.vy + ty;
      txy.c() = mu * (cor.uy + cor.vx) + txyv;
    }
  };
  for_row_blocks(1, mesh.jmax, ncells, out, walk);
}

TurbulenceView turbulence_view(const Model& m) {
  TurbulenceView v;
  v.k = m.f.k.cells();
  v.Ep = m.f.Ep.cells();
  v.NuT = m.f.NuT.cells();
  return v;
}

StressFields stress_fields(Model& m) {
  Fields& f = m.f;
  StressFields s;
  s.tauxx = f.tauxx.cells();
  s.tauyy = f.tauyy.cells();
  s.tauxy = f.tauxy.cells();
  s.tauxxturb = f.tauxxturb.cells();
  s.tauyyturb = f.tauyyturb.cells();
  s.tauxyturb = f.tauxyturb.cells();
  return s;
}

void compute_stresses(Model& m) {
  StressTerms terms;
  terms.xmu = m.derived.xmu;
  terms.XNU = m.run.XNU;
  terms.RHOF = m.p.RHOF;
  terms.rough = m.run.rough_code == kRoughCodeRough;
  terms.SD = m.p.SD;
  terms.NKS = m.p.NKS;
  terms.stress_model = stress_model_of(m.run.kemodel_code);
  terms.light_pass_cells = m.light_pass_cells;
  compute_stresses(mesh_view(m), porous_view(m), side_types(m), flow_view(m), turbulence_view(m),
                   stress_fields(m), terms, m.con(), &m.kernels.intrinsic_uv);
}

}  // namespace tessola
