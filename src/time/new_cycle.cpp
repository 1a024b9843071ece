// The bookkeeping that turns a completed cycle into the start of the next:
// records first (they describe the cycle just done), then the copies that a
// repeated cycle is restored from, then the step and the clock.
#include "time/new_cycle.hpp"

#include "model/field_table.hpp"
#include "model/run_messages.hpp"
#include "output/cycle_records.hpp"
#include "time/time_step.hpp"

namespace tessola {

void start_of_cycle_copies(Model& m) {
  take_start_of_cycle_copies(m.f, m.g.ncells);
  m.vof.cleanup_removed_n = m.vof.cleanup_removed;
}

void new_cycle(Model& m) {
  RunState& s = m.run;
  const Params& p = m.p;
  // A step that has fallen to dtmin pulls the final time just below t, so
  // the next new-cycle step ends the run.
  auto finish = [&] {
    if (s.delt <= m.derived.dtmin) {
      s.TWFIN = double(0.999f) * s.t;
      s.stopped_early = true;
    }
    s.iter = 0;
  };
  const bool repeating = s.repeat_cycle && p.AUTOT != 0.0;
  if (!repeating) {
    write_cycle_records(m);
    if (s.t > s.TWFIN) {
      s.stop_run = true;
      finish();
      return;
    }
    // A top side of type 7 switches the viscosity off after AA and becomes a
    // free-slip wall after H0 (both read as times here).
    if (s.KT == kSideSpecial && s.t > p.AA) {
      s.XNU = 0.0;
      m.derived.xmu = 0.0;
    }
    if (s.KT == kSideSpecial && s.t > m.boundary.H0) s.KT = kSideFreeSlip;
    start_of_cycle_copies(m);
  }
  choose_time_step(m);
  s.t = s.t + s.delt;
  if (s.t >= s.TWFIN) {
    s.stop_run = true;
    return;
  }
  m.boundary.hl0 = m.boundary.eta_b + m.boundary.hgen0;
  if (s.nonconv_count > 4) kill_run(m, "NEWCYC");
  s.ncyc = s.ncyc + 1;
  finish();
}

}  // namespace tessola
