// The bookkeeping that turns a completed cycle into the start of the next:
// records first (they describe the cycle just done), then the copies that a
// repeated cycle is restored from, then the step and the clock.
#include "driver/newcyc.hpp"

#include "model/run_messages.hpp"
#include "output/NEWCYC_RECORDS.hpp"
#include "solver/TIME_STEP.hpp"

namespace tessola {

void start_of_cycle_copies(Model& m) {
  Fields& f = m.f;
  const int n = m.g.ncells;
  for (int ij = 1; ij <= n; ++ij) {
    f.Un[ij] = f.U[ij];
    f.Vn[ij] = f.V[ij];
    f.NuTn[ij] = f.NuT[ij];
    f.kn[ij] = f.k[ij];
    f.Epn[ij] = f.Ep[ij];
    f.uun[ij] = f.uu[ij];
    f.vvn[ij] = f.vv[ij];
    f.wwn[ij] = f.ww[ij];
    f.uvn[ij] = f.uv[ij];
    f.U[ij] = 0.0;
    f.V[ij] = 0.0;
    f.pn[ij] = f.p[ij];
    f.Fn[ij] = f.F[ij];
    f.nfn[ij] = f.nf[ij];
  }
}

void NEWCYC(Model& m) {
  RunState& s = m.s;
  const Params& p = m.p;
  // A step that has fallen to dtmin pulls the final time just below t, so
  // the next new-cycle step ends the run.
  auto finish = [&] {
    if (s.delt <= m.c.dtmin) {
      s.TWFIN = double(0.999f) * s.t;
      s.stopped_early = true;
    }
    s.iter = 0;
  };
  const bool repeating = s.repeat_cycle && p.AUTOT != 0.0;
  if (!repeating) {
    NEWCYC_RECORDS(m);
    if (s.t > s.TWFIN) {
      s.stop_run = true;
      finish();
      return;
    }
    // A top side of type 7 switches the viscosity off after AA and becomes a
    // free-slip wall after H0 (both read as times here).
    if (s.KT == kSideSpecial && s.t > p.AA) {
      s.XNU = 0.0;
      m.c.xmu = 0.0;
    }
    if (s.KT == kSideSpecial && s.t > m.b.H0) s.KT = kSideFreeSlip;
    start_of_cycle_copies(m);
  }
  TIME_STEP(m);
  s.t = s.t + s.delt;
  if (s.t >= s.TWFIN) {
    s.stop_run = true;
    return;
  }
  m.b.hl0 = m.b.eta_b + m.b.hgen0;
  if (s.nonconv_count > 4) kill_run(m, "NEWCYC");
  s.ncyc = s.ncyc + 1;
  finish();
}

}  // namespace tessola
