// Zone records: pressures on the faces of obstacles, the wetting of run-up
// cells, and the discharge through a rectangle. The files are opened by the
// case input and stay open for the run; their coordinate headers are written
// in the first cycle only, so a resumed run appends time records alone.
#include <string>

#include "common/binio.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "output/cycle_records.hpp"
#include "output/record_text.hpp"

namespace tessola {

namespace {

// Below this open fraction a cell shows the fluid it holds, not its fraction.
const double kOpenCell = double(1.0e-5f);

bool first_cycle(const Model& m) {
  return m.run.iter == 0 && m.run.t < m.run.delt;
}

void check_written(const std::ofstream& os, const std::string& stem, bool stream) {
  if (!os) throw IoError(stem + (stream ? ".dat" : ".out"), "write failed");
}

double as_single(double v) {
  return static_cast<double>(static_cast<float>(v));
}

}  // namespace

void zone_pressure_records(Model& m) {
  const Params& p = m.p;
  if (!p.ZONEPRESSUREON) return;
  const double t = m.run.t;
  const bool header = first_cycle(m);
  const bool due =
      p.TINIT_ZONEPRESSURE <= t && m.out.tnext_zonepressure <= t && t <= p.TEND_ZONEPRESSURE;
  if (!header && !due) return;
  const Geometry& g = m.g;
  const bool stream = p.WRITEBIN_ZONEPRESSURE;
  // Each file is named after the obstacle face its cells touch: the cells
  // whose right neighbour is closed see the left face of the obstacle.
  const ZoneList* lists[4] = {&m.z.zp_right, &m.z.zp_left, &m.z.zp_top, &m.z.zp_bottom};
  const char* stems[4] = {"ZonePressure/Pressure_left", "ZonePressure/Pressure_right",
                          "ZonePressure/Pressure_bottom", "ZonePressure/Pressure_top"};
  for (int s = 0; s < 4; ++s) {
    std::ofstream& os = m.out.zone_pressure[s];
    const ZoneList& z = *lists[s];
    const int n = z.count();
    if (header) {
      if (stream) {
        put_i4(os, n);
        for (int k = 0; k < n; ++k) put_r4(os, static_cast<float>(g.x[z.i[k]]));
        put_i4(os, n);
        for (int k = 0; k < n; ++k) put_r4(os, static_cast<float>(g.y[z.j[k]]));
      } else {
        std::string line = fmt_I(n, 4);
        for (int k = 0; k < n; ++k) line += fmt_F(as_single(g.x[z.i[k]]), 13, 6);
        line += '\n';
        line += fmt_I(n, 4);
        for (int k = 0; k < n; ++k) line += fmt_F(as_single(g.y[z.j[k]]), 13, 6);
        line += '\n';
        os << line;
      }
    }
    if (due) {
      if (stream) {
        put_r8(os, t);
        for (int k = 0; k < n; ++k) put_r4(os, static_cast<float>(m.f.p[z.ij[k]]));
      } else {
        FixedTextRecord rec;
        rec.add(t);
        for (int k = 0; k < n; ++k) rec.add(as_single(m.f.p[z.ij[k]]));
        os << rec.take();
      }
    }
    check_written(os, stems[s], stream);
  }
  if (due) advance_instant(m.out.tnext_zonepressure, p.FREQ_ZONEPRESSURE, t, true);
}

void zone_runup_records(Model& m) {
  const Params& p = m.p;
  if (!p.ZONERUNUPON) return;
  const double t = m.run.t;
  const Geometry& g = m.g;
  const bool stream = p.WRITEBIN_ZONERUNUP;
  std::ofstream& os = m.out.zone_runup;
  const ZoneList& z = m.z.zr_cells;
  const int n = z.count();
  if (first_cycle(m)) {
    // The text header begins with the time, the stream header with the count.
    if (stream) {
      put_i4(os, n);
      for (int k = 0; k < n; ++k) put_r4(os, static_cast<float>(g.x[z.i[k]]));
      put_i4(os, n);
      for (int k = 0; k < n; ++k) put_r4(os, static_cast<float>(g.y[z.j[k]]));
    } else {
      FixedTextRecord rec;
      rec.add(t);
      for (int k = 0; k < n; ++k) rec.add(g.x[z.i[k]]);
      os << rec.take();
      rec.add(t);
      for (int k = 0; k < n; ++k) rec.add(g.y[z.j[k]]);
      os << rec.take();
    }
  }
  if (p.TINIT_ZONERUNUP <= t && m.out.tnext_zonerunup <= t && t <= p.TEND_ZONERUNUP) {
    auto wet = [&](int ij) { return g.AC[ij] >= kOpenCell ? m.f.F[ij] : m.f.F[ij] * g.AC[ij]; };
    if (stream) {
      put_r8(os, t);
      for (int k = 0; k < n; ++k) put_r4(os, static_cast<float>(wet(z.ij[k])));
    } else {
      FixedTextRecord rec;
      rec.add(t);
      for (int k = 0; k < n; ++k) rec.add(wet(z.ij[k]));
      os << rec.take();
    }
    advance_instant(m.out.tnext_zonerunup, p.FREQ_ZONERUNUP, t, true);
  }
  check_written(os, "ZoneRunup/run-up", stream);
}

void zone_q_records(Model& m) {
  const Params& p = m.p;
  if (!p.ZONEQON) return;
  const double t = m.run.t;
  const Geometry& g = m.g;
  const Zones& z = m.z;
  const bool stream = p.WRITEBIN_ZONEQ;
  std::ofstream& os = m.out.zone_q;
  const int nfaces = static_cast<int>(z.zq_face_i.size());
  const int ncells = static_cast<int>(z.zq_cells.size());
  if (first_cycle(m)) {
    const int ncol = z.zq_range.i1 - z.zq_range.i0 + 1;
    if (stream) {
      put_r8(os, t);
      put_i4(os, nfaces);
      for (int f = 0; f < nfaces; ++f) put_r4(os, static_cast<float>(g.x[z.zq_face_i[f]]));
      put_r8(os, t);
      put_i4(os, ncol);
      for (int f = 0; f < nfaces; ++f) put_r4(os, static_cast<float>(g.y[z.zq_face_j[f]]));
    } else {
      std::string line = list_line({t, nfaces});
      for (int f = 0; f < nfaces; ++f)
        line += ' ' + free_real4(static_cast<float>(g.x[z.zq_face_i[f]]));
      line += '\n';
      line += list_line({t, ncol});
      for (int f = 0; f < nfaces; ++f)
        line += ' ' + free_real4(static_cast<float>(g.y[z.zq_face_j[f]]));
      line += '\n';
      os << line;
    }
  }
  if (p.TINIT_ZONEQ <= t && m.out.tnext_zoneq <= t && t <= p.TEND_ZONEQ) {
    // Flux F*U and velocity U per cell; a nearly closed cell passes only
    // its open share.
    auto flux = [&](int ij) {
      double a = m.f.F[ij] * m.f.U[ij];
      if (g.AC[ij] < kOpenCell) a = a * g.AC[ij];
      return a;
    };
    auto velocity = [&](int ij) {
      double b = m.f.U[ij];
      if (g.AC[ij] < kOpenCell) b = b * g.AC[ij];
      return b;
    };
    if (stream) {
      put_r8(os, t);
      for (int k = 0; k < ncells; ++k) put_r4(os, static_cast<float>(flux(z.zq_cells[k])));
      put_r8(os, t);
      for (int k = 0; k < ncells; ++k) put_r4(os, static_cast<float>(velocity(z.zq_cells[k])));
    } else {
      FixedTextRecord rec;
      rec.add(t);
      for (int k = 0; k < ncells; ++k) rec.add(flux(z.zq_cells[k]));
      os << rec.take();
      rec.add(t);
      for (int k = 0; k < ncells; ++k) rec.add(velocity(z.zq_cells[k]));
      os << rec.take();
    }
    advance_instant(m.out.tnext_zoneq, p.FREQ_ZONEQ, t, true);
  }
  check_written(os, "ZoneQ/q", stream);
}

}  // namespace tessola
