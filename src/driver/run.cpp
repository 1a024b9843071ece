#include "driver/run.hpp"

#include "boundary/BC_APPLY.hpp"
#include "boundary/PADDLE_GEOMETRY.hpp"
#include "common/format.hpp"
#include "driver/allocate_fields.hpp"
#include "driver/initialize.hpp"
#include "driver/newcyc.hpp"
#include "driver/run_messages.hpp"
#include "mesh/info_files.hpp"
#include "output/FIELD_OUTPUT.hpp"
#include "output/restart.hpp"
#include "solver/MOMENTUM_EXPLICIT.hpp"
#include "solver/PRESSURE_STEP.hpp"
#include "stencil/kernels.hpp"
#include "surface/youngs.hpp"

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

void start_up(Model& m, const std::string& case_file) {
  print_banner(m);
  m.s.stop_run = false;
  open_info_files(m);
  initialize(m, case_file);
  RunState& s = m.s;
  const Params& p = m.p;
  s.kemodel_code = p.KEMODEL == "k-epsilon" ? 1 : p.KEMODEL == "k-epsilon-anisotropic" ? 4 : 0;
  s.rough_code = p.ROUGH_SOLID_BOUNDARY ? 1 : 0;
  FIELD_OUTPUT(m, 1);
  say(m, "TESSOLA: Setting initial boundary conditions... ");
  BC_APPLY(m);
  if (p.RESTARTON && p.ACTIVATERESTARTREAD) {
    restart_read(m, m.ps);
    rearm_output_instants(m);
  }
  s.cpu_start = cpu_seconds();
  CPorosityIndex(m);
  m.con() << kRule << '\n';
  say(m, " TESSOLA: EXECUTION ... ");
  say(m, "");
  say(m, "");
}

bool run_cycle(Model& m) {
  // The paddle front moves to where the last cycle's boundary calls put it.
  if (m.moving_paddle()) PADDLE_GEOMETRY(m);
  // Provisional velocities: advection, stresses, gravity, porous drag.
  MOMENTUM_EXPLICIT(m);
  // Pressure that makes them divergence-free, and the corrected velocities.
  PRESSURE_STEP(m, m.ps);
  // A run stopped by the pressure stage keeps a dump to resume from.
  if (m.p.RESTARTON && m.s.stop_run) {
    restart_write(m, m.ps);
    return false;
  }
  // The paddle face moves with the paddle; the pressure on it is its load.
  if (m.moving_paddle()) PADDLE_FORCE(m);
  // The stresses and the turbulence step are not built yet: the laminar
  // stress fields stay zero. The donor-acceptor methods are refused at
  // start-up, so the geometric advection moves the surface here.
  ADVECT_YOUNGS(m);
  return true;
}

void run_loop(Model& m) {
  for (;;) {
    NEWCYC(m);
    if (m.s.stop_run) break;
    if (!run_cycle(m)) break;
  }
}

void terminate_run(Model& m) {
  m.out.log.close();
  for (auto& f : m.out.zone_pressure) f.close();
  m.out.info_k.close();
  release_fields(m);
  m.s.cpu_end = cpu_seconds();
  make_stamp(m.s.end_stamp);
  say(m, "");
  m.con() << kRule << '\n';
  say(m, "TERMINATION");
  say(m, "");
  m.con() << list_line({" Final Time: ", m.s.t, " after ", m.s.ncyc, " steps"}) << '\n';
  m.con() << list_line({" CPU time: ", m.s.cpu_end - m.s.cpu_start}) << '\n';
  say(m, "");
  say(m, " TESSOLA terminated normally on " + stamp_date(m.s.end_stamp) + " at " +
             stamp_time(m.s.end_stamp));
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
