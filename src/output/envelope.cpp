// Envelope of the free surface over a rectangle: the running maximum and
// minimum of the volume fraction and its mean (the mean water level). The
// three files always hold the latest update.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/binio.hpp"
#include "common/format.hpp"
#include "output/cycle_records.hpp"
#include "output/record_text.hpp"

namespace tessola {

void envelope_update(Model& m) {
  const Params& p = m.p;
  OutputState& o = m.os;
  const double t = m.run.t;
  if (!(p.ENVELOPEON && !o.env_done && p.TINIT_ENVELOPE <= t && m.out.tnext_envelope <= t &&
        t <= p.TEND_ENVELOPE))
    return;
  if (!o.env_upper.allocated())
    throw std::logic_error("envelope_update: the envelope fields are not allocated");
  const Geometry& g = m.g;
  const IndexRange& r = m.z.env_range;
  const int i0 = std::max(r.i0, 1), i1 = std::min(r.i1, g.imax);
  const int j0 = std::max(r.j0, 1), j1 = std::min(r.j1, g.jmax);
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const int ij = g.ij(i, j);
      const double F = m.f.F[ij];
      if (o.env_count < 1) {
        o.env_upper[ij] = o.env_lower[ij] = o.env_sum[ij] = F;
      } else {
        o.env_upper[ij] = std::max(o.env_upper[ij], F);
        o.env_lower[ij] = std::min(o.env_lower[ij], F);
        o.env_sum[ij] += F;
      }
    }
  o.env_count += 1;
  advance_instant(m.out.tnext_envelope, p.FREQ_ENVELOPE, t, true);

  const bool stream = p.WRITEBIN_ENVELOPE;
  const std::string ext = stream ? ".dat" : ".txt";
  const double count = static_cast<double>(o.env_count);
  auto write_file = [&](const std::string& stem, auto value) {
    OutFile f;
    f.open("Envelope/" + stem + ext, stream ? std::ios::binary | std::ios::trunc : std::ios::trunc);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double v = value(g.ij(i, j));
        if (stream)
          put_r8(f.os, v);
        else
          f.os << list_line({v}) << '\n';
      }
    f.close();
  };
  write_file("upper_env", [&](int ij) { return o.env_upper[ij]; });
  write_file("lower_env", [&](int ij) { return o.env_lower[ij]; });
  write_file("MWL", [&](int ij) { return o.env_sum[ij] / count; });

  // The last update at or after the end time finishes the envelope (a millisecond's slack, in
  // single precision like the output times, for an instant that lands on the end time).
  if (p.TEND_ENVELOPE <= m.out.tnext_envelope + double(0.001f) && p.TEND_ENVELOPE <= t)
    o.env_done = true;
}

}  // namespace tessola
