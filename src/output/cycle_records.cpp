// The records of the new-cycle step describe the cycle just completed: they
// run before the start-of-cycle copies and the choice of the next step.
#include "output/cycle_records.hpp"

#include <stdexcept>

#include "output/field_output.hpp"
#include "output/output_files.hpp"
#include "output/record_text.hpp"
#include "output/restart.hpp"

namespace tessola {

double fluid_volume(const Model& m) {
  const Geometry& g = m.g;
  // With a periodic right side the last interior column repeats the first.
  const int ilast = m.p.KR == kSidePeriodic ? g.imax - 2 : g.imax - 1;
  double volume = 0.0;
  for (int i = 2; i <= ilast; ++i)
    for (int j = 2; j <= g.jmax - 1; ++j) {
      const int ij = g.ij(i, j);
      volume += m.f.F[ij] * g.pore_weight(ij) * (g.x[i] - g.x[i - 1]) * (g.y[j] - g.y[j - 1]);
    }
  return volume;
}

void write_cycle_records(Model& m) {
  sensor_records(m);
  paddle_record(m);
  zone_pressure_records(m);
  zone_runup_records(m);
  zone_q_records(m);
  write_cycle_line(m);
  // Only the volume at t = 0 is kept, as the reference of the run.
  if (m.run.t == 0.0) m.out.volume0 = fluid_volume(m);
  write_information_records(m);
  if (m.p.WRITEON) write_snapshots(m);
  envelope_update(m);
  const Params& p = m.p;
  const double t = m.run.t;
  if (p.RESTARTON && p.TINIT_RESTART < t && m.out.tnext_restart <= t && t < p.TEND_RESTART) {
    restart_write(m, m.ps);
    advance_instant(m.out.tnext_restart, p.FREQ_RESTART, t, true);
  }
  // What the last cycle wrote to the files kept open must have gone out.
  check_output_files(m);
}

}  // namespace tessola
