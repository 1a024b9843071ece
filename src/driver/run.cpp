#include "driver/run.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "boundary/boundary_conditions.hpp"
#include "common/format.hpp"
#include "common/threads.hpp"
#include "driver/initialize.hpp"
#include "mesh/info_files.hpp"
#include "model/allocate_fields.hpp"
#include "model/run_messages.hpp"
#include "momentum/face_materials.hpp"
#include "momentum/momentum_step.hpp"
#include "output/field_output.hpp"
#include "output/output_files.hpp"
#include "output/restart.hpp"
#include "pressure/pressure_step.hpp"
#include "pressure/velocity_correction.hpp"
#include "surface/donor_acceptor_step.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"
#include "time/new_cycle.hpp"
#include "turbulence/reynolds_stresses.hpp"
#include "turbulence/turbulence.hpp"
#include "waves/paddle_geometry.hpp"
#include "waves/paddle_motion.hpp"

namespace tessola {

namespace {
const std::string kRule(70, '=');
const std::string kBlankLine = std::string(69, ' ') + "\t\t";
}  // namespace

void print_banner(Model& m) {
  std::ostream& o = m.con();
  o << kBlankLine << '\n' << kRule << '\n';
  o << std::string(28, ' ') << "TESSOLA" << std::string(34, ' ') << "\t\t\n";
  o << std::string(25, ' ') << "(version  2020)" << std::string(28, ' ') << "\t\t\n";
  o << kRule << '\n';
  for (int k = 0; k < 3; ++k) o << kBlankLine << '\n';
  // A wave running onto a breakwater.
  o << "      ~~~~      ~~~~      ~~~~      ~~~~           _____               \n";
  o << "   ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~  |#####|  ~~~~~~~~~~~ \n";
  o << "  ___________________________________________/ooooo#####ooooo\\________ \n";
  for (int k = 0; k < 3; ++k) o << kBlankLine << '\n';
  o << kRule << '\n';
}

void choose_methods(Model& m) {
  // The donor-acceptor step moves the surface of "vof" and "vof-eta", the geometric advection
  // every other method.
  const SurfaceMethod method = m.p.freesurface_method;
  m.free_surface_step = method == SurfaceMethod::Vof || method == SurfaceMethod::VofEta
                            ? donor_acceptor_step
                            : geometric_advection;
}

void start_up(Model& m, const std::string& case_file) {
  print_banner(m);
  const std::optional<int> threads =
      thread_count_from(std::getenv("TESSOLA_THREADS"), std::getenv("OMP_NUM_THREADS"));
  if (!threads) {
    say(m,
        "TESSOLA: the thread count (TESSOLA_THREADS, else OMP_NUM_THREADS) must be a whole "
        "number from 1 to " +
            std::to_string(kMaxThreads));
    error_stop(m, "start_up");
  }
  use_threads(*threads);
  const std::optional<int> light = light_pass_cells_from(std::getenv("TESSOLA_LIGHT_PASS_CELLS"));
  if (!light) {
    say(m, "TESSOLA: TESSOLA_LIGHT_PASS_CELLS must be a whole number from 1 to " +
               std::to_string(kMaxLightPassCells));
    error_stop(m, "start_up");
  }
  m.light_pass_cells = *light;
  m.run.stop_run = false;
  open_info_files(m);
  initialize(m, case_file);
  RunState& s = m.run;
  const Params& p = m.p;
  s.kemodel_code = p.kemodel == KeModel::KEpsilon              ? kKeCodeStandard
                   : p.kemodel == KeModel::KEpsilonAnisotropic ? kKeCodeAnisotropic
                                                               : kKeCodeNone;
  s.rough_code = p.ROUGH_SOLID_BOUNDARY ? kRoughCodeRough : kRoughCodeSmooth;
  if (!m.kepsilon_on() && p.XNU == 0.0) {
    const std::string text = "warning: xnu=0.0: the Reynolds stresses are not computed.";
    m.out.log << ' ' << text << '\n';
    say(m, text);
  }
  choose_methods(m);
  write_log_start(m);
  say(m, "TESSOLA: Setting initial boundary conditions... ");
  apply_boundary_conditions(m, kBcPlain);
  // The paddle's motion at t = 0, from the water in front of it and the still-water depth
  // the boundary conditions have just measured.
  if (m.moving_paddle()) move_paddle(m);
  if (p.RESTARTON && p.ACTIVATERESTARTREAD) {
    restart_read(m, m.ps);
    rearm_output_instants(m);
    // The dump keeps F but not the surface elevation it was built from.
    if (p.freesurface_method == SurfaceMethod::VofEta) eta_from_f(m);
  }
  check_output_files(m);
  s.cpu_start = cpu_seconds();
  assign_face_materials(m);
  m.con() << kRule << '\n';
  say(m, " TESSOLA: EXECUTION ... ");
  say(m, "");
  say(m, "");
}

const char* stage_name(Stage s) {
  switch (s) {
    case Stage::kNewCycle:
      return "new-cycle";
    case Stage::kMomentum:
      return "momentum";
    case Stage::kPressure:
      return "pressure";
    case Stage::kVelocityCorrection:
      return "velocity correction";
    case Stage::kRestartDump:
      return "restart dump";
    case Stage::kStress:
      return "stresses";
    case Stage::kTurbulence:
      return "turbulence";
    case Stage::kFreeSurface:
      return "free surface";
    case Stage::kCount:
      break;
  }
  return "?";
}

// The cycle after the new-cycle step, one line per stage in the order the
// physics needs: the projection (momentum, pressure, correction) first, so
// that the surface is moved by a divergence-free velocity. Every stage that
// changes velocities or F ends with the boundary conditions; where the stage
// is not itself the place for them, the call is here.
bool run_cycle(Model& m, const StageHook& hook) {
  auto done = [&hook](Stage s) {
    if (hook) hook(s);
  };
  // A moving paddle: the front moves to where the last cycle's motion put it (a paddle that
  // cannot enter the mesh changes no cell, and the flags stay as the last free-surface step
  // left them, as in a run without a paddle: refreshing them here would make a run generating
  // on the right see other surface cells than its mirror image on the left); then the motion
  // of this cycle, which the boundary conditions give the paddle faces.
  if (m.moving_paddle()) {
    paddle_geometry(m);
    if (paddle_reaches_mesh(m)) set_surface_flags(m);  // the flags of the cells it opened or closed
    move_paddle(m);
  }

  // Provisional velocities: advection, stresses, gravity, porous drag.
  momentum_step(m);
  apply_boundary_conditions(m, kBcAfterMomentum);
  done(Stage::kMomentum);

  // Pressure that makes them divergence-free. A solve over its iteration
  // limit has stopped the run; the information records of that cycle
  // belong to the output floor, so they are written from here.
  const PressureSolve solve = pressure_step(m, m.ps);
  if (solve.over_limit) write_information_records(m);
  done(Stage::kPressure);

  // The corrected velocities, and the boundary cells that follow them.
  velocity_correction(m);
  apply_boundary_conditions(m, kBcPlain);
  done(Stage::kVelocityCorrection);

  // A run stopped by the pressure stage keeps a dump to resume from.
  if (m.p.RESTARTON && m.run.stop_run) {
    restart_write(m, m.ps);
    done(Stage::kRestartDump);
    return false;
  }

  // The paddle face moves with the paddle; the pressure on it is its load.
  if (m.moving_paddle()) compute_paddle_force(m);

  // Stresses of the corrected velocities, for the next momentum step and for
  // the production of turbulence: viscous only without a k-epsilon model.
  compute_stresses(m);
  done(Stage::kStress);

  // Turbulence carried by the new flow: the k-epsilon transport, or without a k-epsilon
  // model the Reynolds stresses. Their wall functions and floors need a molecular viscosity:
  // without one (XNU = 0, or a timed top side that has switched it off) the stresses are
  // not advanced.
  if (m.kepsilon_on())
    k_epsilon_step(m);
  else if (m.run.XNU > 0.0)
    reynolds_stress_step(m);
  done(Stage::kTurbulence);

  // The free surface moves with the new velocities, by the method chosen at start-up. Each
  // method sets the cell flags and applies the boundary conditions in its own after-advection
  // mode itself (the geometric one between its last sweep and its clean-up).
  m.free_surface_step(m);
  done(Stage::kFreeSurface);
  return true;
}

void run_loop(Model& m, const StageHook& hook) {
  for (;;) {
    new_cycle(m);
    if (hook) hook(Stage::kNewCycle);
    if (m.run.stop_run) break;
    if (!run_cycle(m, hook)) break;
  }
}

void terminate_run(Model& m) {
  close_output_files(m);
  release_fields(m);
  m.run.cpu_end = cpu_seconds();
  make_stamp(m.run.end_stamp);
  say(m, "");
  m.con() << kRule << '\n';
  say(m, "TERMINATION");
  say(m, "");
  m.con() << list_line({" Final Time: ", m.run.t, " after ", m.run.ncyc, " steps"}) << '\n';
  m.con() << list_line({" CPU time: ", m.run.cpu_end - m.run.cpu_start}) << '\n';
  say(m, "");
  say(m, " TESSOLA terminated normally on " + stamp_date(m.run.end_stamp) + " at " +
             stamp_time(m.run.end_stamp));
  say(m, "");
  m.con() << kRule << '\n';
  m.con().flush();
}

void run_program(Model& m, const std::string& case_file) {
  start_up(m, case_file);
  run_loop(m);
  terminate_run(m);
}

}  // namespace tessola
