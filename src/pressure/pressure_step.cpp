// The pressure step: the provisional velocities of the momentum step are made divergence-free
// by the pressure that the five-point system of the interior cells gives (the velocity
// correction that applies it is the next stage of the cycle). The system is solved
// for the gauge pressure p - PSAT; its solution is extrapolated in time from the last three
// cycles for the initial guess, which in a slowly changing flow leaves the solver little to do.
#include "pressure/pressure_step.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>

#include "common/format.hpp"
#include "model/run_messages.hpp"
#include "pressure/assembly.hpp"
#include "pressure/multigrid.hpp"

namespace tessola {

namespace {

// The solver's own iteration limit; ITMXICCG only decides whether the run goes on.
constexpr int kSolverLimit = 1000;

// A velocity extreme as the cycle report shows it: rounded to single precision.
std::string single_text(double v) {
  const float f = static_cast<float>(v);
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-Infinity" : "Infinity";
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

void cycle_report(Model& m, int nit) {
  std::ostream& o = m.con();
  const RField& U = m.f.U;
  const RField& V = m.f.V;
  const int n = m.g.ncells;
  double umin = U[1], umax = U[1], vmin = V[1], vmax = V[1];
  for (int ij = 2; ij <= n; ++ij) {
    umin = std::min(umin, U[ij]);
    umax = std::max(umax, U[ij]);
    vmin = std::min(vmin, V[ij]);
    vmax = std::max(vmax, V[ij]);
  }
  o << list_line({" ", m.run.ncyc, ":   t=", m.run.t, ", dt=", m.run.delt}) << '\n';
  o << list_line({"\t\t\t", nit, " Solver Iterations "}) << '\n';
  o << " \n";
  o << " \t\t\tMin Velocity: ( " << single_text(umin) << " , " << single_text(vmin) << " )\n";
  o << " \t\t\tMax Velocity: ( " << single_text(umax) << " , " << single_text(vmax) << " )\n";
  o << " \n";
}

// A cell whose row of the system is an identity: empty (lighter than rhomin) or closed.
bool inactive_cell(const Model& m, int i, int j) {
  return m.p.RHOF * m.f.F(i, j) < m.derived.rhomin || m.g.AC(i, j) < 1e-6;
}

}  // namespace

void pressure_ghosts(int im1, int jm1, double fixed_p_left, double fixed_p_right,
                     double fixed_p_top, double fixed_p_bottom, const SideTable& PBC,
                     CellField<double>& p) {
  const int imax = im1 + 1, jmax = jm1 + 1;
  for (int i = 2; i <= im1; ++i)
    p(i, 1) = fixed_p_bottom * PBC[1] + (1.0 - fixed_p_bottom) * p(i, 2);
  for (int i = 2; i <= im1; ++i)
    p(i, jmax) = fixed_p_top * PBC[2] + (1.0 - fixed_p_top) * p(i, jm1);
  for (int j = 1; j <= jmax; ++j) p(1, j) = fixed_p_left * PBC[3] + (1.0 - fixed_p_left) * p(2, j);
  for (int j = 1; j <= jmax; ++j)
    p(imax, j) = fixed_p_right * PBC[4] + (1.0 - fixed_p_right) * p(im1, j);
}

// Three-point extrapolation: the parabola through A = psol at 0, B = psol1 at -d1 and
// C = psol2 at -d1-d2, evaluated at +d0:
//   guess = [d0^2 (d1 (A-C) + (d2+d1) (B-A)) + d0 (d1^2 (A-C) + (d2+d1)^2 (B-A))
//            - d1 d2 (d2+d1) A] / (-d1 d2 (d1+d2))
// (3A - 3B + C for equal steps).
void extrapolate_pressure_guess(RunState& s, PressureSystem& ps, int n) {
  const double d0 = s.delt, d1 = s.deltn, d2 = s.deltnn;
  const double d0sq = d0 * d0, d1sq = d1 * d1, d21 = d2 + d1;
  const double den = -d1 * d2 * (d1 + d2);
  // One pass: each element's guess needs only its own three earlier solutions, so the
  // history moves back by one step in the same loop.
  double* __restrict psol = ps.psol.storage().data();
  double* __restrict psol1 = ps.psol1.storage().data();
  double* __restrict psol2 = ps.psol2.storage().data();
  double* __restrict psolx = ps.psolx.storage().data();
  for (int k = 1; k <= n; ++k) {
    const double A = psol[k], B = psol1[k], C = psol2[k];
    // Without two earlier steps of non-zero length there is no parabola: keep the last
    // solution rather than divide by zero.
    const double x = den == 0.0
                         ? A
                         : (d0sq * (d1 * (A - C) + d21 * (B - A)) +
                            d0 * (d1sq * (A - C) + d21 * d21 * (B - A)) - d1 * d2 * d21 * A) /
                               den;
    psolx[k] = x;
    psol2[k] = B;
    psol1[k] = A;
    psol[k] = x;
  }
  s.deltnn = s.deltn;
  s.deltn = s.delt;
}

RowWrap fold_periodic_columns(const Model& m, PressureSystem& ps) {
  const Geometry& g = m.g;
  const int nx = g.im2;
  const bool left = m.p.KL == kSidePeriodic, right = m.p.KR == kSidePeriodic;
  RowWrap wrap;
  if (!left && !right) return wrap;

  // Without a partner (or without a column to wrap to) the kept coupling closes like a wall.
  const bool pair = left && right && nx >= 2;
  for (int j = 2; j <= g.jm1; ++j) {
    const int k2 = (j - 2) * nx + 1;       // column 2
    const int kp = (j - 2) * nx + nx - 1;  // column im2, the last independent one
    const int kd = (j - 2) * nx + nx;      // column im1, the copy of column 2
    if (!pair) {
      if (left) {
        ps.pdiag[k2] += ps.pwest[k2];
        ps.pwest[k2] = 0.0;
      }
      if (right) {
        ps.pdiag[kd] += ps.peast[kd];
        ps.peast[kd] = 0.0;
      }
      continue;
    }
    const bool on2 = !inactive_cell(m, 2, j), onp = !inactive_cell(m, g.im2, j);
    const double c = on2 && onp ? ps.peast[kp] : 0.0;
    if (on2) ps.pdiag[k2] += ps.pwest[k2] - c;
    if (onp && !on2) ps.pdiag[kp] += ps.peast[kp];
    ps.pwrap[j - 1] = c;
    ps.pwest[k2] = 0.0;
    ps.peast[kp] = 0.0;
    ps.pdiag[kd] = 1.0;
    ps.peast[kd] = ps.pwest[kd] = ps.pnorth[kd] = ps.psouth[kd] = 0.0;
    ps.prhs[kd] = 0.0;
  }
  if (pair) {
    wrap.c = &ps.pwrap[1];
    wrap.col = nx - 1;
  }
  return wrap;
}

PressureSolve pressure_step(Model& m, PressureSystem& ps) {
  Geometry& g = m.g;
  RunState& s = m.run;
  const Params& p = m.p;
  const Constants& c = m.derived;
  if (!ps.allocated_for(g.imax, g.jmax)) ps.allocate(g.imax, g.jmax);
  const int n = g.im2 * g.jm2;

  pressure_ghosts(g.im1, g.jm1, c.fixed_p_left, c.fixed_p_right, c.fixed_p_top, c.fixed_p_bottom,
                  p.PBC, m.f.p);

  s.wave_code = kWaveCodeNone;
  if (p.wave_type == WaveType::DynamicPaddle)
    s.wave_code = kWaveCodeDynamicPaddle;
  else if (p.wave_type == WaveType::StaticPaddle)
    s.wave_code = kWaveCodeStaticPaddle;

  if (m.moving_paddle())
    assemble_pressure_paddle(m, ps);
  else if (p.ZONESOILON)
    assemble_pressure_soil(m, ps);
  else
    assemble_pressure(m, ps);
  const RowWrap wrap = fold_periodic_columns(m, ps);

  for (int k = 1; k <= n; ++k) ps.pfill[k] = 0.0;
  extrapolate_pressure_guess(s, ps, n);

  int nit = kSolverLimit;
  CgMeasures measures;
  const FivePointMatrix A{
      ps.pdiag.cells(),         ps.peast.cells(),  ps.pnorth.cells(), g.im2, g.jm2,
      wrap.c ? &wrap : nullptr, m.light_pass_cells};
  const CgWork work{ps.cg_r.cells(), ps.cg_z.cells(), ps.cg_p.cells()};
  if (p.pressure_solver == PressureSolver::Multigrid) {
    solve_multigrid_cg(A, ps.mg, ps.psol.cells(), ps.prhs.cells(), work, nit, p.ERRICCG, measures,
                       m.con());
  } else {
    const IcFactors M{ps.cg_d.cells(), ps.pwest.cells(), ps.pfill.cells(), ps.psouth.cells()};
    solve_iccg(A, M, ps.psol.cells(), ps.prhs.cells(), work, nit, p.ERRICCG, measures, m.con());
  }
  ps.xratio = measures.xratio;
  ps.ratio = measures.ratio;
  ps.solnorm = measures.solnorm;
  ps.bnorm = measures.bnorm;

  cycle_report(m, nit);
  s.iter = nit;

  if (nit > p.ITMXICCG) {
    const std::string l1 = format_record(
        "('IMPLCTP pressure solution for cycle ',I5,' , time ',1PE12.5)", {s.ncyc, s.t});
    const std::string l2 = format_record("('did not converge after ',I5,' iterations')", {nit});
    m.con() << l1 << '\n' << l2 << '\n';
    m.out.log << l1 << '\n' << l2 << '\n';
    s.nonconv_count = s.nonconv_count + 1;
  }

  RField& P = m.f.p;
  int k = 1;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) P(i, j) = ps.psol[k++] + p.PSAT;
  // The copy column of a periodic channel carries the pressure of the column it copies.
  if (wrap.c)
    for (int j = 2; j <= g.jm1; ++j) P(g.im1, j) = P(2, j);

  if (nit > p.ITMXICCG) kill_run(m, "IMPLCTP");

  pressure_ghosts(g.im1, g.jm1, c.fixed_p_left, c.fixed_p_right, c.fixed_p_top, c.fixed_p_bottom,
                  p.PBC, m.f.p);
  return {nit, nit > p.ITMXICCG};
}

}  // namespace tessola
