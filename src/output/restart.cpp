#include "output/restart.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/binio.hpp"
#include "common/errors.hpp"
#include "mesh/read_mesh.hpp"
#include "model/run_messages.hpp"

namespace tessola {

namespace {

constexpr int kHeaderBytes = 60;
constexpr int kRowRecords = 19;

// The real fields of a row group in record order; nf, an integer field,
// comes fifth, between F and k. The stresses close the group: the next
// momentum step takes the ones of the cycle before the dump, and the
// Reynolds-stress step transports the Reynolds stresses of that cycle.
constexpr int kReals = 18;
const char* const kRealNames[kReals] = {"U",     "V",       "p",    "F",     "k",     "Ep",
                                        "NuT",   "turbaux", "psol", "psol1", "psol2", "tauxx",
                                        "tauyy", "tauxy",   "uu",   "vv",    "ww",    "uv"};

// A field that was never sized (a dump before the first pressure step) is
// written as zeros.
void write_row(RecordWriter& w, const CellField<double>& f, int j, int imax,
               std::vector<double>& zeros) {
  w.begin_record();
  if (f.size() >= j * imax)
    w.r8_array(f.cells() + static_cast<std::size_t>(j - 1) * imax, imax);
  else
    w.r8_array(zeros.data(), imax);
  w.end_record();
}

std::string hex(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The line of the checksum file: the mesh sizes and the checksum.
std::string checksum_line(const Geometry& g) {
  return "TESSOLA mesh " + std::to_string(g.imax) + " x " + std::to_string(g.jmax) + " " +
         hex(g.checksum);
}

void replace_file(const std::string& tmp, const std::string& file, const char* what) {
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw IoError(file, what);
  }
}

void write_checksum(const Model& m, const std::string& file) {
  const std::string tmp = file + ".tmp";
  {
    std::ofstream os(tmp, std::ios::trunc);
    if (!os) throw IoError(tmp, "cannot be opened for writing");
    os << checksum_line(m.g) << '\n';
    os.close();
    if (!os) throw IoError(tmp, "write failed");
  }
  replace_file(tmp, file, "the new mesh checksum could not replace the old one");
}

// A dump read with another mesh than the one it was written with would be
// taken cell for cell onto the wrong cells. A dump without a checksum (from
// before checksums were kept) is read with a warning.
void check_mesh_of_dump(Model& m, const std::string& file) {
  const std::string sum_file = restart_checksum_file(file);
  std::error_code ec;
  if (!std::filesystem::exists(sum_file, ec)) {
    const std::string line = " warning: no mesh checksum \"" + sum_file + "\" beside the dump \"" +
                             file + "\": the dump's mesh cannot be compared with \"" +
                             mesh_file_name(m.p) + "\".";
    m.out.log << line << '\n';
    say(m, line);
    return;
  }
  std::ifstream is(sum_file);
  std::string line;
  if (!is || !std::getline(is, line, '\n') || line.size() > 200)
    throw IoError(sum_file, "cannot be read as the mesh checksum of the dump \"" + file + "\"");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string mine = checksum_line(m.g);
  if (line != mine) {
    std::string shown;
    for (char c : line) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    throw IoError(file, "was written with another mesh: \"" + sum_file + "\" holds \"" + shown +
                            "\", the mesh file \"" + mesh_file_name(m.p) + "\" gives \"" + mine +
                            "\"");
  }
}

}  // namespace

std::string restart_checksum_file(const std::string& file) {
  return std::filesystem::path(file).replace_extension(".mesh").string();
}

void restart_write(Model& m, const PressureSystem& ps, const std::string& file) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  const RunState& s = m.run;
  const OutputState& o = m.os;
  const std::string tmp = file + ".tmp";
  // The old checksum goes first: a crash between the two files then leaves a
  // dump without a checksum (read with a warning), never a dump beside the
  // checksum of another mesh.
  const std::string sum_file = restart_checksum_file(file);
  std::error_code remove_ec;
  std::filesystem::remove(sum_file, remove_ec);
  if (remove_ec) throw IoError(sum_file, "the old mesh checksum cannot be removed");
  {
    std::ofstream os(tmp, std::ios::binary | std::ios::trunc);
    if (!os) throw IoError(tmp, "cannot be opened for writing");
    RecordWriter w(os, tmp);
    w.begin_record();
    w.r8(s.t);
    w.r8(s.delt);
    w.r8(s.deltn);
    w.r8(s.deltnn);
    w.l4(s.repeat_cycle);
    w.i4(s.ncyc);
    w.i4(s.iter);
    w.i4(s.nrepeat);
    w.i4(m.os.next_file_set);
    w.r8(m.out.volume0);
    w.end_record();

    const Fields& f = m.f;
    const CellField<double>* first[4] = {&f.U, &f.V, &f.p, &f.F};
    const CellField<double>* rest[14] = {&f.k,      &f.Ep,     &f.NuT,   &o.turbaux, &ps.psol,
                                         &ps.psol1, &ps.psol2, &f.tauxx, &f.tauyy,   &f.tauxy,
                                         &f.uu,     &f.vv,     &f.ww,    &f.uv};
    std::vector<double> zeros(static_cast<std::size_t>(imax), 0.0);
    std::vector<std::int32_t> izeros(static_cast<std::size_t>(imax), 0);
    for (int j = 1; j <= jmax; ++j) {
      for (const CellField<double>* a : first) write_row(w, *a, j, imax, zeros);
      w.begin_record();
      if (f.nf.size() >= j * imax)
        w.i4_array(f.nf.cells() + static_cast<std::size_t>(j - 1) * imax, imax);
      else
        w.i4_array(izeros.data(), imax);
      w.end_record();
      for (const CellField<double>* a : rest) write_row(w, *a, j, imax, zeros);
    }
    w.begin_record();
    for (int i = 1; i <= imax; ++i) w.r8(i <= o.column_reserve.size() ? o.column_reserve[i] : 0.0);
    w.end_record();
    os.close();
    if (!os) throw IoError(tmp, "write failed");
  }
  replace_file(tmp, file, "the new dump could not replace the old one");
  write_checksum(m, sum_file);
}

void restart_read(Model& m, PressureSystem& ps, const std::string& file) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  const std::size_t n = static_cast<std::size_t>(imax) * jmax + 1;  // 1-based cells
  std::ifstream is(file, std::ios::binary);
  if (!is) throw IoError(file, "cannot be opened for reading (no restart dump to resume from)");
  check_mesh_of_dump(m, file);
  RecordReader r(is, file);
  const std::string mesh =
      " of a dump for a " + std::to_string(imax) + " x " + std::to_string(jmax) + " mesh";

  r.next_record();
  r.expect_length(kHeaderBytes, "the header" + mesh);
  const double t = r.r8(), delt = r.r8(), deltn = r.r8(), deltnn = r.r8();
  const bool repeat_cycle = r.l4();
  const int ncyc = r.i4(), iter = r.i4(), nrepeat = r.i4(), start_number_lines = r.i4();
  const double volume0 = r.r8();
  if (!std::isfinite(t) || !std::isfinite(delt) || !(delt > 0.0) || !std::isfinite(deltn) ||
      !std::isfinite(deltnn) || ncyc < 0 || iter < 0 || nrepeat < 0 || !std::isfinite(volume0))
    throw IoError(file, "record 1: the header holds no valid run state (corrupt dump)");

  std::vector<std::vector<double>> real(kReals, std::vector<double>(n, 0.0));
  std::vector<std::int32_t> nf(n, 0);
  const std::size_t row_bytes8 = 8 * static_cast<std::size_t>(imax);
  for (int j = 1; j <= jmax; ++j) {
    const std::size_t at = static_cast<std::size_t>(j - 1) * imax + 1;
    const std::string row = " of row " + std::to_string(j) + mesh;
    for (int k = 0; k < 4; ++k) {
      r.next_record();
      r.expect_length(row_bytes8, kRealNames[k] + row);
      r.r8_array(real[k].data() + at, imax);
    }
    r.next_record();
    r.expect_length(4 * static_cast<std::size_t>(imax), "nf" + row);
    r.i4_array(nf.data() + at, imax);
    for (int k = 4; k < kReals; ++k) {
      r.next_record();
      r.expect_length(row_bytes8, kRealNames[k] + row);
      r.r8_array(real[k].data() + at, imax);
    }
  }
  std::vector<double> column(static_cast<std::size_t>(imax) + 1, 0.0);
  r.next_record();
  r.expect_length(row_bytes8, "the column record" + mesh);
  r.r8_array(column.data() + 1, imax);
  if (!r.at_end())
    throw IoError(file, "record " + std::to_string(2 + kRowRecords * jmax + 1) +
                            ": more data than a dump for a " + std::to_string(imax) + " x " +
                            std::to_string(jmax) + " mesh holds");

  // Everything has been read: commit.
  RunState& s = m.run;
  s.t = t, s.delt = delt, s.deltn = deltn, s.deltnn = deltnn;
  s.repeat_cycle = repeat_cycle;
  s.ncyc = ncyc, s.iter = iter, s.nrepeat = nrepeat;
  m.os.next_file_set = start_number_lines;
  m.out.volume0 = volume0;
  OutputState& o = m.os;
  if (!ps.allocated_for(imax, jmax)) ps.allocate(imax, jmax);
  Fields& f = m.f;
  CellField<double>* targets[kReals] = {
      &f.U,      &f.V,      &f.p,     &f.F,     &f.k,     &f.Ep, &f.NuT, &o.turbaux, &ps.psol,
      &ps.psol1, &ps.psol2, &f.tauxx, &f.tauyy, &f.tauxy, &f.uu, &f.vv,  &f.ww,      &f.uv};
  for (int k = 0; k < kReals; ++k) {
    CellField<double>& a = *targets[k];
    if (a.size() != imax * jmax || a.imax() != imax) a.allocate(imax, jmax);
    a.storage().swap(real[k]);
  }
  if (f.nf.size() != imax * jmax || f.nf.imax() != imax) f.nf.allocate(imax, jmax);
  f.nf.storage().swap(nf);
  if (o.column_reserve.size() < imax) o.column_reserve.allocate(imax);
  for (int i = 1; i <= imax; ++i) o.column_reserve[i] = column[i];
}

void rearm_output_instants(Model& m) {
  const Params& p = m.p;
  Outputs& out = m.out;
  const double T = std::floor(m.run.t);
  out.tnext_zonepressure = T + p.FREQ_ZONEPRESSURE;
  out.tnext_zonerunup = T + p.FREQ_ZONERUNUP;
  out.tnext_fs_sensor = T + p.FREQ_FS_SENSOR;
  out.tnext_v_sensor = T + p.FREQ_V_SENSOR;
  out.tnext_p_sensor = T + p.FREQ_P_SENSOR;
  out.tnext_restart = T + p.FREQ_RESTART;
  out.tnext_envelope = T;
}

}  // namespace tessola
