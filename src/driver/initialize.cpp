#include "driver/initialize.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "boundary/boundary_conditions.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "input/read_case.hpp"
#include "mesh/geometry.hpp"
#include "mesh/info_files.hpp"
#include "mesh/read_mesh.hpp"
#include "mesh/zones.hpp"
#include "model/allocate_fields.hpp"
#include "model/run_messages.hpp"
#include "output/cycle_records.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {

namespace {

// The output window samples the fields: it must lie inside the mesh.
void check_output_window(Model& m) {
  const bool bad_i = m.p.IEG > m.g.imax, bad_j = m.p.JEG > m.g.jmax;
  if (!bad_i && !bad_j) return;
  if (bad_i)
    say(m, list_line({" FATAL ERROR in OUTPUT namelist: ieg= ", m.p.IEG,
                      " is invalid; must not exceed the mesh's imax ", m.g.imax}));
  if (bad_j)
    say(m, list_line({" FATAL ERROR in OUTPUT namelist: jeg= ", m.p.JEG,
                      " is invalid; must not exceed the mesh's jmax ", m.g.jmax}));
  error_stop(m, "OUTPUT Namelist");
}

// A sponge layer starts at the centre of column ISP+1 (ISP2+1 on the right):
// that column must exist. Refused with the other case-file checks, before
// the first cycle would need the damping table.
void check_sponge_range(Model& m) {
  bool bad = false;
  for (const auto& [key, value] : {std::pair{"isp", m.p.ISP}, std::pair{"isp2", m.p.ISP2}})
    if (value > 0 && value + 1 > m.g.imax) {
      say(m, list_line({std::string(" FATAL ERROR in SPONGELAYER namelist: ") + key + "= ", value,
                        " is invalid; the sponge edge, column " + std::string(key) +
                            "+1, must not lie beyond the mesh's imax ",
                        m.g.imax}));
      bad = true;
    }
  if (bad) error_stop(m, "SPONGELAYER Namelist");
}

// The absorption laws divide by the still-water depth of the generating side
// and take its square root: a dry side would put NaN into the first cycle.
void check_generating_depth(Model& m) {
  const Params& p = m.p;
  auto refuse = [&](const std::string& what) {
    say(m, " FATAL ERROR in WAVE_PARAMETER namelist: " + what);
    error_stop(m, "WAVE_PARAMETER Namelist");
  };
  if (p.KL == kSideInflow && p.wave_type == WaveType::StaticPaddle && !(m.boundary.vl0 > 0.0))
    refuse("the generating column 2 holds no water; waves cannot be made on a dry side!");
  if (p.KR == kSideInflow && p.generation_side == GenerationSide::Right && !(m.boundary.vr0 > 0.0))
    refuse("the generating column im1 holds no water; waves cannot be made on a dry side!");
}

// The absorbing paddle measures elevations against the still-water depth H0.
void check_paddle_depth(Model& m) {
  const Params& p = m.p;
  if (!(m.moving_paddle() && absorbing_paddle(p) && p.KL != kSideInflow) || p.H0 > 0.0) return;
  say(m, list_line({" FATAL ERROR in WAVE_PARAMETER namelist: h0= ", p.H0,
                    " is invalid; the absorbing paddle (aa1= 1) needs the still-water depth!"}));
  error_stop(m, "WAVE_PARAMETER Namelist");
}

// The generating side takes one velocity row per mesh row.
void check_series_rows(Model& m) {
  const Params& p = m.p;
  if (!(p.wave_type == WaveType::StaticPaddle || p.generation_side == GenerationSide::Right))
    return;
  if (m.boundary.nlev < m.g.jmax)
    throw IoError("info_ext.in", "the series has " + std::to_string(m.boundary.nlev) +
                                     " velocity rows but the mesh has jmax = " +
                                     std::to_string(m.g.jmax) + " rows");
}

// A periodic side wraps onto the opposite side: one alone has nothing to
// wrap onto, and the pressure system would treat it as a wall while the
// boundary conditions copy the far column into it.
void check_periodic_pair(Model& m) {
  const Params& p = m.p;
  if ((p.KL == kSidePeriodic) == (p.KR == kSidePeriodic)) return;
  const bool left = p.KL == kSidePeriodic;
  say(m, list_line({left ? " FATAL ERROR in NUMERIC_PARAMETER namelist: kl= "
                         : " FATAL ERROR in NUMERIC_PARAMETER namelist: kr= ",
                    4,
                    left ? " is invalid; a periodic left side needs kr= 4 too!"
                         : " is invalid; a periodic right side needs kl= 4 too!"}));
  error_stop(m, "NUMERIC_PARAMETER Namelist");
}

// The water a run starts without must not vanish unnoticed: a surface given
// by partly filled cells would otherwise start as a staircase at another
// level.
void report_emptied_cells(Model& m, const EmptiedCells& e) {
  if (e.cells == 0) return;
  const std::string line = list_line({"TESSOLA: start-up emptied", e.cells,
                                      "partly filled cells holding a fluid volume of", e.volume,
                                      "(KEEP_PARTIAL_CELLS = T keeps them)"});
  m.con() << line << '\n';
  m.out.log << line << '\n';
}

// The elevation method rebuilds every column from the still level H0 in its
// first cycle (a generating left side has measured H0 in its column by now):
// initial water standing elsewhere (H0 left at its default of 0, or given for
// another datum) would appear or vanish there without a word.
void report_eta_start(Model& m) {
  if (m.p.freesurface_method != SurfaceMethod::VofEta) return;
  const Geometry& g = m.g;
  const double level = m.boundary.H0;
  double held = 0.0, rebuilt = 0.0;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      const double vol = g.pore_weight(ij) * g.cellvol[ij];
      const double top = g.y[j], bottom = g.y[j - 1];
      const double F = level >= top ? 1.0 : bottom < level ? (level - bottom) / g.dely[j] : 0.0;
      held += m.f.F[ij] * vol;
      rebuilt += F * vol;
    }
  if (std::fabs(rebuilt - held) <= 1.0e-3 * std::max(held, rebuilt)) return;
  const std::string line = list_line({"TESSOLA: WARNING: vof-eta starts every column at h0=", level,
                                      "; the mesh's initial water", held, "becomes", rebuilt});
  m.con() << line << '\n';
  m.out.log << line << '\n';
}

}  // namespace

// The flow a run starts from, before the velocities and the turbulence are
// set: no pressure, no stresses, no turbulence, a still surface. The
// start-of-cycle copies and the work fields are written by the step that
// needs them and left unwritten here.
void start_at_rest(Model& m) {
  Fields& f = m.f;
  for (RField* r : {&f.p, &f.pn, &f.tauxx, &f.tauxy, &f.tauyy, &f.tauxxturb, &f.tauxyturb,
                    &f.tauyyturb, &f.k, &f.Ep, &f.NuT, &f.uu, &f.vv, &f.ww, &f.uv})
    r->fill(0.0);
  for (int i = 0; i <= m.g.imax; ++i) m.boundary.eta[i] = 0.0;
}

void initial_velocities(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const double emf = m.derived.emf, emf1 = m.derived.emf1;
  f.U.fill(0.0);
  f.V.fill(0.0);
  for (int i = 1; i <= g.imax; ++i) {
    m.boundary.eta[i] = 0.0;
    for (int j = 1; j <= g.jmax; ++j) {
      const int ij = g.ij(i, j);
      if (g.AT[ij] > emf && f.F[ij] > emf1) f.V[ij] = m.p.VI;
      if (g.AR[ij] > emf && f.F[ij] > emf1) f.U[ij] = m.p.UI;
      if (j < g.jmax && g.AT[ij] > emf && f.F[ij + g.imax] > emf1) f.V[ij] = m.p.VI;
      if (i < g.imax && g.AR[ij] > emf && f.F[ij + 1] > emf1) f.U[ij] = m.p.UI;
      f.Un[ij] = f.U[ij];
      f.Vn[ij] = f.V[ij];
    }
  }
}

void initial_turbulence(Model& m) {
  Constants& c = m.derived;
  const Params& p = m.p;
  // The standard constants of the k-epsilon closure (single precision, as the model's
  // published values); sigma_k = 1 exactly.
  c.C1e = double(1.44f);
  c.C2e = double(1.92f);
  c.cmu = wall_law::cmu;
  c.sige = double(1.3f);
  c.sigk = 1.0;
  // The velocity scale of the inflow turbulence: the long-wave orbital velocity of the
  // amplitude AA, at least 1 m/s; the intensity TICF takes a quarter per cent of it.
  const double a = inflow_amplitude(p);
  const double u0 = std::max(1.0, std::sqrt(-p.GY * (a * a) / (p.H0 + double(1.0e-6f) + a)));
  c.uturb = double(0.0025f) * u0 * p.TICF;
  c.ticf_copy = p.TICF;
  const Geometry& g = m.g;
  Fields& f = m.f;
  for (int j = 1; j <= g.jmax; ++j)
    for (int i = 1; i <= g.imax; ++i) {
      const int ij = g.ij(i, j);
      if (g.AC[ij] > c.emf) {
        f.k[ij] = 0.5 * (c.uturb * c.uturb);
        f.NuT[ij] = 5.0 * p.XNU * (p.TICF * p.TICF);
        f.Ep[ij] = c.cmu * (f.k[ij] * f.k[ij]) / f.NuT[ij] / g.Porosity[ij];
      } else {
        f.k[ij] = f.Ep[ij] = f.NuT[ij] = 0.0;
      }
    }
}

void locate_fs_sensors(Model& m) {
  const Params& p = m.p;
  const Geometry& g = m.g;
  auto& fscol = m.z.fscol;
  fscol.fill(0);
  const int n = p.NUM_FS_SENSOR;
  int s = 1;
  bool scan = true;
  if (n >= 1 && p.XOUT_FS[1] < 0) {
    fscol[1] = 1;
    s = 2;
    if (n < 2) scan = false;
  }
  if (scan)
    for (int i = 1; i <= g.imax - 1 && s <= n; ++i)
      if (g.x[i] <= p.XOUT_FS[s] && p.XOUT_FS[s] < g.x[i + 1]) {
        fscol[s] = i + 1;
        ++s;
      }
  // Every sensor needs a column: one the scan could not place (outside the
  // mesh, or out of increasing order) is refused here.
  bool bad = false;
  for (int k = 1; k <= n; ++k)
    if (fscol[k] == 0) {
      say(m, " FATAL ERROR in SENSOR namelist: xout_fs(" + std::to_string(k) +
                 ")= " + list_real(p.XOUT_FS[k]) +
                 " is invalid; must lie inside the mesh, in increasing order!");
      bad = true;
    }
  if (bad) error_stop(m, "SENSOR_FREESURFACE Namelist");
  for (int k = 1; k <= n; ++k) m.f.sensorcol[fscol[k]] = k;
}

void youngs_setup(Model& m) {
  VofState& v = m.vof;
  v.vof_tol = 1.0e-6;
  v.vof_tiny = 1.0e-20;
  v.norm_eps = 1.0e-15;
  v.rec_tol = 1.0e-12;
  v.rec_maxit = 50;
  v.dt_fraction = 1.0;
  v.nsweep = 2;
  v.sweep = v.nsweep;
  v.option_a = v.option_b = false;
  m.out.youngs_err.open("Youngs.err", std::ios::trunc);
  if (!m.out.youngs_err) throw IoError("Youngs.err", "cannot be opened for writing");
  const Geometry& g = m.g;
  youngs_allocate(m);
  const double cyl = m.derived.cyl;
  double volume = 0.0;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      v.youngs_vol[ij] = (cyl * (0.5 * (g.x[i] + g.x[i - 1])) + 1.0 - cyl) * (g.x[i] - g.x[i - 1]) *
                         (g.y[j] - g.y[j - 1]);
      volume += m.f.F[ij] * (g.pore_weight(ij) * v.youngs_vol[ij]);
    }
  m.out.youngs_err << list_line({" Initial fluid volume = ", volume}) << '\n';
}

void initialize(Model& m, const std::string& case_file) {
  make_stamp(m.run.start_stamp);
  say(m, "TESSOLA starts on " + stamp_date(m.run.start_stamp) + " at " +
             stamp_time(m.run.start_stamp));
  say(m, "");
  say(m, "TESSOLA: reading input...");
  read_case(m, case_file);
  start_run_values(m);
  // A run that does not resume starts its record files afresh; a resumed run
  // appends to those of the run it continues.
  if (!(m.p.RESTARTON && m.p.ACTIVATERESTARTREAD)) start_sensor_files(m);
  say(m, "TESSOLA: input OK!");
  check_periodic_pair(m);
  check_paddle_depth(m);

  read_mesh(m);
  check_series_rows(m);
  say(m, "TESSOLA: Mesh File OK!");
  say(m, "TESSOLA: Initialization of derived types...");
  check_output_window(m);
  check_sponge_range(m);

  derive_coordinates(m);
  report_emptied_cells(m, clean_open_fractions(m));
  m.z.zp_right.clear(), m.z.zp_left.clear(), m.z.zp_top.clear(), m.z.zp_bottom.clear();
  if (m.p.ZONEPRESSUREON) zone_pressure_sets(m);
  fill_porosity(m);
  allocate_fields(m);
  m.z.zr_cells.clear();
  bridge_porous_gaps(m);
  if (m.p.ZONERUNUPON) zone_runup_set(m);
  if (m.p.ZONEQON) zone_q_sets(m);
  if (m.p.ENVELOPEON) envelope_range(m);
  m.run.deltn = m.p.DELT;
  m.run.deltnn = m.p.DELT;
  start_at_rest(m);
  // The bottom row of cells starts empty.
  for (int i = 1; i <= m.g.imax; ++i) m.f.F(i, 1) = 0.0;
  if (m.moving_paddle()) {
    Fields& f = m.f;
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      f.ARn[ij] = f.ARnn[ij] = m.g.AR[ij];
      f.ATn[ij] = f.ATnn[ij] = m.g.AT[ij];
      f.ACn[ij] = f.ACnn[ij] = m.g.AC[ij];
    }
  }
  cell_metrics(m);
  write_mesh_info(m);
  initial_velocities(m);
  if (m.kepsilon_on()) initial_turbulence(m);
  apply_boundary_conditions(m, kBcStartUp);
  check_generating_depth(m);
  set_surface_flags(m);
  if (m.p.SENSOR_FREESURFACEON) locate_fs_sensors(m);
  if (m.p.freesurface_method == SurfaceMethod::Young) youngs_setup(m);
  report_eta_start(m);
}

}  // namespace tessola
