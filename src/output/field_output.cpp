// Field snapshots and the information records of the run log and the
// information files. A snapshot samples the fields on a window of columns
// and rows into single precision and writes them column by column; several
// snapshots share one numbered file set.
#include "output/field_output.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/binio.hpp"
#include "common/errors.hpp"
#include "common/format.hpp"
#include "output/record_text.hpp"

namespace tessola {

namespace {

struct SnapshotKind {
  const char* stem;
  bool Params::*enabled;
};

// In the order of the snapshot channels.
const SnapshotKind kSnapshotKinds[kSnapFields] = {{"filesVof/t", &Params::WRITE_VOF},
                                                  {"filesK/k", &Params::WRITE_K},
                                                  {"filesPressure/p", &Params::WRITE_PRESSURE},
                                                  {"filesVortex/vortex", &Params::WRITE_VORTEX},
                                                  {"filesU/u", &Params::WRITE_U},
                                                  {"filesW/w", &Params::WRITE_W}};

// The volume fraction of a nearly closed cell is shown as the fluid it holds.
const double kOpenCell = double(1.0e-5f);

bool within_output_times(const Model& m) {
  const double t = m.run.t, emf = m.derived.emf;
  return m.p.TINIT_OUTPUT <= t + emf && t - emf <= m.p.TEND_OUTPUT;
}

bool sampled(int k, int first, int last, int step) {
  return k >= first && k <= last && (k - first) % step == 0;
}

// ---------------------------------------------------------------------------
// The cycle line

}  // namespace

void write_cycle_line(Model& m) {
  static const Format kCycle(
      "(1X,' iter = ',I5,' time = ',1PE12.5,' dt',A2,'(',I4,',',I4,') = ',1PE12.5,"
      "' cycle = ',I6,' vchgt = ',1PE12.5)");
  const RunState& s = m.run;
  m.out.log << kCycle.write({s.iter, s.t, s.dtcode, s.dt_i, s.dt_j, s.delt, s.ncyc, s.vchgt})
            << '\n';
}

namespace {

// ---------------------------------------------------------------------------
// Information records

void eta_record(Model& m, const SampleWindow& w) {
  static const Format kEta("(3000F8.3)");
  std::vector<FItem> items;
  items.emplace_back(m.run.t);
  const int last = std::min(w.i1, m.boundary.eta.size());
  for (int i = w.i0; i <= last; i += w.di) items.emplace_back(m.boundary.eta[i]);
  m.out.eta_file << kEta.write(items) << '\n';
}

// One row of a sampled matrix: every column up to the window's last, zero where not sampled.
template <class Value>
std::string matrix_row(const Model& m, const SampleWindow& w, int j, Value value) {
  std::string s;
  const int ieg = w.i1;
  for (int i = 1; i <= ieg; ++i) {
    double v = 0.0;
    if (sampled(i, w.i0, w.i1, w.di) && i <= m.g.imax && j <= m.g.jmax) v = value(m.g.ij(i, j));
    if (i > 1 && (i - 1) % 10000 == 0) s += '\n';
    s += fmt_F(v, 5, 1);
  }
  s += '\n';
  return s;
}

// The open fractions, porosities and turbulence scale on the output window,
// written once before the first pressure solution.
void matrix_records(Model& m, const SampleWindow& w) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  const bool porous = g.porous_model != 0;
  const bool turb = m.kepsilon_on();
  for (int j = w.j0; j <= w.j1; j += w.dj) {
    if (m.out.obs_info.is_open())
      m.out.obs_info << matrix_row(m, w, j, [&](int ij) { return g.AC[ij]; });
    if (porous && m.out.porous_info.is_open())
      m.out.porous_info << matrix_row(m, w, j, [&](int ij) { return g.Porosity[ij]; });
    if (turb && m.out.info_k.is_open())
      m.out.info_k << matrix_row(m, w, j, [&](int ij) { return std::sqrt(2.0 * f.k[ij]); });
  }
  // Written once: closed here, and a failed write is the run's end.
  const std::pair<std::ofstream*, const char*> done[] = {{&m.out.obs_info, "obs_info.out"},
                                                         {&m.out.porous_info, "porous_info.out"}};
  for (const auto& [os, name] : done) {
    if (!os->is_open()) continue;
    os->close();
    if (!*os) throw IoError(name, "write failed");
  }
}

}  // namespace

void write_information_records(Model& m) {
  m.out.log << '\n';
  if (!within_output_times(m)) return;
  const SampleWindow w = sample_window(m.p, m.g);
  if (m.p.kemodel != KeModel::None && m.out.info_k.is_open())
    m.out.info_k << list_line({"ncyc=", m.run.ncyc, "t=", m.run.t, "iter=", m.run.iter}) << '\n';
  if (m.p.freesurface_method == SurfaceMethod::VofEta) eta_record(m, w);
  if (m.run.iter == 0) matrix_records(m, w);
}

namespace {

// ---------------------------------------------------------------------------
// Snapshots

// Vorticity at the upper-right corner of each interior cell; 0 where the
// corner touches empty or closed cells, where it has no meaning.
void compute_vortex(Model& m) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  CellField<double>& vortex = m.os.vortex;
  for (int j = 2; j <= g.jmax - 1; ++j)
    for (int i = 2; i <= g.imax - 1; ++i) {
      double w = 2.0 * (f.V(i + 1, j) * g.AT(i + 1, j) - f.V(i, j) * g.AT(i, j)) /
                     (g.delx[i] + g.delx[i + 1]) -
                 2.0 * (f.U(i, j + 1) * g.AR(i, j + 1) - f.U(i, j) * g.AR(i, j)) /
                     (g.dely[j] + g.dely[j + 1]);
      if (f.nf(i, j) >= kNfEmpty ||
          (f.nf(i + 1, j) >= kNfEmpty && f.nf(i + 1, j + 1) >= kNfEmpty) ||
          (f.nf(i, j + 1) >= kNfEmpty && f.nf(i + 1, j + 1) >= kNfEmpty))
        w = 0.0;
      if (g.AC(i, j) == 0.0 || (g.AC(i + 1, j) == 0.0 && g.AC(i + 1, j + 1) == 0.0) ||
          (g.AC(i, j + 1) == 0.0 && g.AC(i + 1, j + 1) == 0.0))
        w = 0.0;
      vortex(i, j) = w;
    }
}

double snapshot_value(const Model& m, int kind, int i, int j) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  const int ij = g.ij(i, j);
  switch (kind) {
    case kSnapVof:
      return g.AC[ij] >= kOpenCell ? f.F[ij] : f.F[ij] * g.AC[ij];
    case kSnapK:
      return std::sqrt(2.0 * f.k[ij]);
    case kSnapPressure:
      return f.p[ij];
    case kSnapVortex:
      return m.os.vortex[ij];
    case kSnapU: {
      if (f.F[ij] <= 0.0) return 0.0;
      const int il = g.ij(std::max(i - 1, 1), j);
      return 0.5 * (f.U[ij] * g.AR[ij] + f.U[il] * g.AR[il]);
    }
    default: {  // kSnapW
      if (f.F[ij] <= 0.0) return 0.0;
      if (j == 1) return f.V[ij] * g.AT[ij];
      const int ib = ij - g.imax;
      return 0.5 * (f.V[ij] * g.AT[ij] + f.V[ib] * g.AT[ib]);
    }
  }
}

// The vorticity file of a TOREAL4 binary run is a sequential record file.
bool sequential(const Params& p, int kind) {
  return kind == kSnapVortex && p.WRITEBIN_OUTPUT && p.TOREAL4;
}

bool resuming(const Params& p) {
  return p.RESTARTON && p.ACTIVATERESTARTREAD;
}

void open_file_set(Model& m) {
  const Params& p = m.p;
  OutputState& o = m.os;
  const std::string number = file_set_number(o.next_file_set);
  for (int k = 0; k < kSnapFields; ++k) {
    if (!(p.*kSnapshotKinds[k].enabled)) continue;
    const std::string stem = std::string(kSnapshotKinds[k].stem) + number;
    // A resumed run goes on with the sequential file of its set; a fresh run
    // starts it afresh.
    if (sequential(p, k))
      o.snapshot[k].open(stem + ".dat",
                         std::ios::binary | (resuming(p) ? std::ios::app : std::ios::trunc));
    else if (p.WRITEBIN_OUTPUT)
      o.snapshot[k].open(stem + ".dat", std::ios::binary | std::ios::trunc);
    else
      o.snapshot[k].open(stem + ".txt", std::ios::trunc);
  }
  o.next_file_set += 1;
  o.lines_in_file = 0;
  o.set_open = true;
}

void write_time(const Params& p, int kind, std::ostream& os, double t) {
  if (sequential(p, kind)) {
    put_i4(os, 8);
    put_r8(os, t);
    put_i4(os, 8);
  } else if (p.WRITEBIN_OUTPUT) {
    put_r8(os, t);
  } else {
    os << list_line({t}) << '\n';
  }
}

void write_column(const Params& p, int kind, std::ostream& os, const std::vector<float>& col) {
  if (p.WRITEBIN_OUTPUT) {
    const bool seq = sequential(p, kind);
    const auto len = static_cast<std::int32_t>(4 * col.size());
    if (seq) put_i4(os, len);
    for (float v : col) put_r4(os, v);
    if (seq) put_i4(os, len);
  } else {
    std::string line;
    for (float v : col) {
      line += ' ';
      line += free_real4(v);
    }
    line += '\n';
    os << line;
  }
}

}  // namespace

void write_snapshots(Model& m) {
  OutputState& o = m.os;
  if (!o.vortex.allocated())
    throw std::logic_error("FIELD_OUTPUT: the output fields are not allocated");
  if (within_output_times(m)) compute_vortex(m);
  const Params& p = m.p;
  const double t = m.run.t;
  if (!(p.TINIT_OUTPUT < t && m.out.tnext_output <= t && t < p.TEND_OUTPUT)) return;

  if (!o.set_open) open_file_set(m);
  for (int k = 0; k < kSnapFields; ++k)
    if (p.*kSnapshotKinds[k].enabled) write_time(p, k, o.snapshot[k].os, t);

  const SampleWindow w = sample_window(p, m.g);
  const int jeg = std::max(w.j1, 0);
  const int ilast = std::min(w.i1, m.g.imax), jlast = std::min(w.j1, m.g.jmax);
  o.lines_in_file += 1;
  for (int i = w.i0; i <= w.i1; i += w.di)
    for (int k = 0; k < kSnapFields; ++k) {
      if (!(p.*kSnapshotKinds[k].enabled)) continue;
      o.column.assign(static_cast<std::size_t>(jeg), 0.0f);
      if (i <= ilast)
        for (int j = w.j0; j <= jlast; j += w.dj)
          o.column[j - 1] = static_cast<float>(snapshot_value(m, k, i, j));
      write_column(p, k, o.snapshot[k].os, o.column);
    }
  for (int k = 0; k < kSnapFields; ++k)
    if (p.*kSnapshotKinds[k].enabled) o.snapshot[k].check();

  if (o.lines_in_file == m.derived.number_lines_copy) {
    for (OutFile& f : o.snapshot) f.close();
    o.set_open = false;
  }
  advance_instant(m.out.tnext_output, p.FREQ_OUTPUT, t, false);
}

void write_log_start(Model& m) {
  m.out.log << '\n';
}

}  // namespace tessola
