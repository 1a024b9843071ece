// The bookkeeping that turns a completed cycle into the start of the next:
// records first (they describe the cycle just done), then the copies that a
// repeated cycle is restored from, then the step and the clock.
#include "time/new_cycle.hpp"

#include "model/field_table.hpp"
#include "model/run_messages.hpp"
#include "output/cycle_records.hpp"
#include "time/time_step.hpp"

namespace tessola {

namespace {

// A step that has fallen to dtmin pulls the final time just below t (to 0.999 t, in single
// precision), so the next new-cycle step ends the run.
void end_if_step_collapsed(Model& m) {
  RunState& s = m.run;
  if (s.delt <= m.derived.dtmin) {
    s.TWFIN = double(0.999f) * s.t;
    s.stopped_early = true;
  }
}

// A top side of type 7 switches the viscosity off after its first time and
// becomes a free-slip wall after its second (the keys AA and H0, read as times).
void switch_timed_top_side(Model& m) {
  RunState& s = m.run;
  if (s.KT == kSideSpecial && s.t > viscosity_off_time(m.p)) {
    s.XNU = 0.0;
    m.derived.xmu = 0.0;
  }
  if (s.KT == kSideSpecial && s.t > free_slip_lid_time(m.p)) s.KT = kSideFreeSlip;
}

// The reference depth of the left absorption follows the boundary column.
void update_absorption_reference(Model& m) {
  m.boundary.hl0 = m.boundary.eta_b + m.boundary.hgen0;
}

}  // namespace

void start_of_cycle_copies(Model& m) {
  take_start_of_cycle_copies(m.f, m.g.ncells, m.light_pass_cells);
  m.vof.cleanup_removed_n = m.vof.cleanup_removed;
}

void new_cycle(Model& m) {
  RunState& s = m.run;
  // A cycle that broke the convection limit is undone by the step choice and
  // run again: it writes no records and keeps its start-of-cycle copies.
  const bool repeating = s.repeat_cycle && m.p.AUTOT != 0.0;
  if (!repeating) {
    write_cycle_records(m);
    if (s.t > s.TWFIN) {
      s.stop_run = true;
      end_if_step_collapsed(m);
      s.iter = 0;
      return;
    }
    switch_timed_top_side(m);
    start_of_cycle_copies(m);
  }
  choose_time_step(m);
  s.t = s.t + s.delt;
  if (s.t >= s.TWFIN) {
    s.stop_run = true;
    return;
  }
  update_absorption_reference(m);
  if (s.nonconv_count > 4) kill_run(m, "NEWCYC");
  s.ncyc = s.ncyc + 1;
  end_if_step_collapsed(m);
  s.iter = 0;
}

}  // namespace tessola
