// The step follows the stability limits of the explicit parts: a Courant
// limit on the start-of-cycle velocities, a diffusive limit with the largest
// eddy viscosity, and the relaxation rate of the porous friction. It grows
// slowly while the pressure solver converges easily and shrinks when it
// struggles. A cycle that broke the convection limit of the free surface is
// undone and retried with 80 % of its step.
#include "time/time_step.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "model/field_table.hpp"
#include "momentum/porous_resistance.hpp"

namespace tessola {

namespace {

void undo_cycle(Model& m) {
  RunState& s = m.run;
  Fields& f = m.f;
  Geometry& g = m.g;
  s.t = s.t - s.delt;
  s.ncyc = s.ncyc - 1;
  s.delt = s.delt * kRepeatStepCut;
  restore_start_of_cycle(f, g.ncells, m.light_pass_cells);
  // The water the undone clean-up removed is back in F.
  m.vof.cleanup_removed = m.vof.cleanup_removed_n;
  if (m.moving_paddle()) restore_paddle_history(g, f);
  s.repeat_cycle = false;
  s.nrepeat = s.nrepeat + 1;
}

// The largest velocity-to-spacing ratios and eddy viscosity (each at the last cell that
// reaches it), the viscous limit and the porous relaxation rate, cell by cell.
struct Limits {
  double umax, vmax, numax, dtvis, prate;
  int ui = 0, uj = 0, vi = 0, vj = 0, ni = 0, nj = 0;
};

// The viscous limit of a cell is its area term dx²dy²/(dx²+dy²) over 3 (XNU + numax), numax
// being the largest eddy viscosity up to that cell. Over a run of cells with the same numax the
// divisor is the same positive number, and a correctly rounded division by it keeps the order
// of the dividends: the least quotient of the run is the least area term divided once. So the
// run's least area term is kept and divided when numax changes (and at the end), which gives
// the very value of the cell-by-cell minimum. A limit of zero (a degenerate cell) is reported
// cell by cell: then the scan is made again cell by cell (`by_cell`), as it is with a negative
// viscosity, whose divisor could be negative.
Limits scan_limits(Model& m, bool by_cell) {
  const RunState& s = m.run;
  const Params& p = m.p;
  const Geometry& g = m.g;
  const Fields& f = m.f;
  const double division_floor = m.derived.division_floor, XNU = s.XNU;
  Limits L{division_floor, division_floor, division_floor, 1.0e10, division_floor};
  double smax = division_floor;
  double amin = std::numeric_limits<double>::infinity();  // least area term of the run
  auto close_run = [&] { L.dtvis = std::min(L.dtvis, amin / (3.0 * (XNU + L.numax) + 1e-60)); };
  const bool porous = g.porous_model != 0;
  const int im1 = g.im1;
  for (int j = 2; j <= g.jm1; ++j) {
    // What depends on the row alone, formed once per row with the same operations.
    const double dyc = g.yj[j + 1] - g.yj[j];
    const double dy2 = g.dely[j] * g.dely[j];
    const int row = g.ij(0, j);
    for (int i = 1; i <= im1; ++i) {
      const int ij = row + i;
      // A face at rest has ratio 0 (the spacings are positive): nothing to divide.
      const double ur = f.Un[ij] == 0.0 ? 0.0 : std::fabs(f.Un[ij]) / (g.xi[i + 1] - g.xi[i]);
      const double vr = f.Vn[ij] == 0.0 ? 0.0 : std::fabs(f.Vn[ij]) / dyc;
      if (ur >= L.umax) L.umax = ur, L.ui = i, L.uj = j;
      if (vr >= L.vmax) L.vmax = vr, L.vi = i, L.vj = j;
      if (f.NuT[ij] >= L.numax) {
        if (!by_cell) close_run();
        amin = std::numeric_limits<double>::infinity();
        L.numax = f.NuT[ij], L.ni = i, L.nj = j;
      }
      const double dx2 = g.delx[i] * g.delx[i];
      const double area = dx2 * dy2 / (dx2 + dy2);
      if (by_cell) {
        const double dtv = area / (3.0 * (XNU + L.numax) + 1e-60);
        L.dtvis = std::min(L.dtvis, dtv);
        if (L.dtvis == 0.0) m.con() << list_line({i, j, f.NuT[ij], L.numax}) << '\n';
      } else {
        amin = std::min(amin, area);
      }
      if (porous && g.matid[ij] != 1) {
        const int mat = g.matid[ij];
        smax = std::max(smax, std::sqrt(f.Un[ij] * f.Un[ij] + f.Vn[ij] * f.Vn[ij]));
        const double kc = std::max(std::fabs(f.Un[ij]), 0.01) * std::max(1.0, m.boundary.XXT) /
                          g.Porosity[ij] / g.por_d50[mat];
        const double bk = quadratic_resistance(g.por_b[mat], kc);
        double rate = std::max(g.por_a[mat] / g.por_c[mat], bk / g.por_c[mat] * smax);
        if (p.ZONESOILON) {
          const double d = std::min(g.xi[i + 1] - g.xi[i], g.yj[j + 1] - g.yj[j]);
          // The consolidation time of the soil's pore water over the cell size, 4.9 n d²/(K Kw):
          // the step stays below its inverse rate.
          const double cs = double(4.9f) * p.PORO / (p.PERMEABILITY * p.KW) * (d * d);
          rate =
              std::max(g.por_a[mat] / g.por_c[mat], std::max(bk / g.por_c[mat] * smax, 1.0 / cs));
        }
        L.prate = std::max(L.prate, rate);
      }
    }
  }
  if (!by_cell) close_run();
  return L;
}

}  // namespace

void choose_time_step(Model& m) {
  RunState& s = m.run;
  const Params& p = m.p;

  const double floor = p.DTMAX * kStepFloorOfDtmax;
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

  const double division_floor = m.derived.division_floor;
  double gfac = 1.0, dtg = 0.0, dtvis = 0.0, prate = 0.0, umax = division_floor,
         vmax = division_floor;
  const bool automatic = p.AUTOT != 0.0;
  if (automatic) {
    // The run-by-run minimum needs a positive divisor: XNU >= 0 (numax is at least division_floor).
    Limits L = scan_limits(m, !(s.XNU >= 0.0));
    if (L.dtvis == 0.0) L = scan_limits(m, true);
    umax = L.umax, vmax = L.vmax, dtvis = L.dtvis, prate = L.prate;
    const int ui = L.ui, uj = L.uj, vi = L.vi, vj = L.vj, ni = L.ni, nj = L.nj;
    gfac = s.vof_margin <= 1.0 ? kStepGrowth : kStepGrowthWideMargin;
    if (s.iter < kEasySolveIterations) gfac = kStepGrowthEasySolve;
    if (s.iter > p.ITMXICCG && s.iter_prev > p.ITMXICCG) gfac = kStepShrink;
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
