// The step follows the stability limits of the explicit parts: a Courant
// limit on the start-of-cycle velocities, a diffusive limit with the largest
// eddy viscosity, and the relaxation rate of the porous friction. It grows
// slowly while the pressure solver converges easily and shrinks when it
// struggles. A cycle that broke the convection limit of the free surface is
// undone and retried with 80 % of its step.
#include "solver/TIME_STEP.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"
#include "model/field_table.hpp"

namespace tessola {

namespace {

void undo_cycle(Model& m) {
  RunState& s = m.s;
  Fields& f = m.f;
  Geometry& g = m.g;
  s.t = s.t - s.delt;
  s.ncyc = s.ncyc - 1;
  s.delt = s.delt * double(0.8f);
  restore_start_of_cycle(f, g.ncells);
  // The water the undone clean-up removed is back in F.
  m.vof.cleanup_removed = m.vof.cleanup_removed_n;
  if (m.moving_paddle())
    for (int ij = 1; ij <= g.ncells; ++ij) {
      f.Fn[ij] = f.Fnn[ij];
      f.nfn[ij] = f.nfnn[ij];
      g.AC[ij] = f.ACn[ij];
      g.AT[ij] = f.ATn[ij];
      g.AR[ij] = f.ARn[ij];
      f.ACn[ij] = f.ACnn[ij];
      f.ARn[ij] = f.ARnn[ij];
      f.ATn[ij] = f.ATnn[ij];
    }
  s.repeat_cycle = false;
  s.nrepeat = s.nrepeat + 1;
}

}  // namespace

void TIME_STEP(Model& m) {
  RunState& s = m.s;
  const Params& p = m.p;
  const Geometry& g = m.g;
  const Fields& f = m.f;

  const double floor = p.DTMAX * double(1.0e-6f);
  if (s.delt < floor) {
    const std::string line = list_line({"delt", s.delt, "is less than 1.0e-6*dtmax", floor});
    m.out.log << line << '\n';
    m.con() << line << '\n';
    s.stop_run = true;
    s.stopped_early = true;
    return;
  }
  const double dt_old = s.delt;
  s.dt_i = s.dt_j = 0;

  if (s.repeat_cycle && p.AUTOT != 0.0) undo_cycle(m);

  const double em10 = m.c.em10;
  double gfac = 1.0, dtg = 0.0, dtvis = 0.0, prate = 0.0, umax = em10, vmax = em10;
  const bool automatic = p.AUTOT != 0.0;
  if (automatic) {
    double numax = em10, smax = em10;
    int ui = 0, uj = 0, vi = 0, vj = 0, ni = 0, nj = 0;
    dtvis = 1.0e10;
    prate = em10;
    for (int j = 2; j <= g.jm1; ++j)
      for (int i = 1; i <= g.im1; ++i) {
        const int ij = g.ij(i, j);
        const double ur = std::fabs(f.Un[ij]) / (g.xi[i + 1] - g.xi[i]);
        const double vr = std::fabs(f.Vn[ij]) / (g.yj[j + 1] - g.yj[j]);
        if (ur >= umax) umax = ur, ui = i, uj = j;
        if (vr >= vmax) vmax = vr, vi = i, vj = j;
        if (f.NuT[ij] >= numax) numax = f.NuT[ij], ni = i, nj = j;
        const double dx2 = g.delx[i] * g.delx[i], dy2 = g.dely[j] * g.dely[j];
        const double dtv = (dx2 * dy2 / (dx2 + dy2)) / (3.0 * (s.XNU + numax) + 1e-60);
        dtvis = std::min(dtvis, dtv);
        if (dtvis == 0.0) m.con() << list_line({i, j, f.NuT[ij], numax}) << '\n';
        const int mat = g.matid[ij];
        if (g.porous_model != 0 && mat != 1) {
          smax = std::max(smax, std::sqrt(f.Un[ij] * f.Un[ij] + f.Vn[ij] * f.Vn[ij]));
          const double kc = std::max(std::fabs(f.Un[ij]), 0.01) * std::max(1.0, m.b.XXT) /
                            g.Porosity[ij] / g.por_d50[mat];
          const double bk = g.por_b[mat] * (1.0 + 7.5 / kc);
          double rate = std::max(g.por_a[mat] / g.por_c[mat], bk / g.por_c[mat] * smax);
          if (p.ZONESOILON) {
            const double d = std::min(g.xi[i + 1] - g.xi[i], g.yj[j + 1] - g.yj[j]);
            const double cs = double(4.9f) * p.PORO / (p.PERMEABILITY * p.KW) * (d * d);
            rate =
                std::max(g.por_a[mat] / g.por_c[mat], std::max(bk / g.por_c[mat] * smax, 1.0 / cs));
          }
          prate = std::max(prate, rate);
        }
      }
    gfac = s.vof_margin <= 1.0 ? 1.005 : 1.025;
    if (s.iter < 20) gfac = 1.05;
    if (s.iter > p.ITMXICCG && s.iter_prev > p.ITMXICCG) gfac = 0.99;
    dtg = std::min(s.delt * gfac, p.DTMAX);
    const double dtp = std::min(1.0 / prate, 1.0e16);
    s.delt = std::min({dtg, dtp, dtvis, p.CON / vmax, p.CON / umax});
    if (s.delt == p.CON / umax) s.dt_i = ui, s.dt_j = uj;
    if (s.delt == p.CON / vmax) s.dt_i = vi, s.dt_j = vj;
    if (s.delt == dtvis) s.dt_i = ni, s.dt_j = nj;
  }
  s.iter_prev = s.iter;

  if (automatic) {
    if (s.delt == dtg && gfac > 1.0) s.dtcode = "g ";
    if (s.delt == dtg && gfac < 1.0) s.dtcode = "d ";
  }
  if (s.delt == dt_old || gfac == 1.0) s.dtcode = "f ";
  if (automatic) {
    if (s.delt == p.CON / umax) s.dtcode = "cx";
    if (s.delt == p.CON / vmax) s.dtcode = "cy";
    if (s.delt == dtvis) s.dtcode = "v ";
  }
  if (s.delt == p.DTMAX) s.dtcode = "m ";
  if (automatic) {
    if (s.delt == 1.0 / prate) s.dtcode = "ps";
    if (s.delt == 1.0e16) s.dtcode = "np";
  }
}

}  // namespace tessola
