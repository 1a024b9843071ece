// Restart dumps: the record layout, a bit-for-bit round trip, the refusal of
// dumps that do not fit the run, and the re-arming of the output instants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/binio.hpp"
#include "common/errors.hpp"
#include "input/read_case.hpp"
#include "output/restart.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

struct Restart : ::testing::Test {
  test::WorkDir dir;
  std::ostringstream console;

  // A model of imax x jmax with every dumped item set to distinct values.
  void make(Model& m, PressureSystem& ps, int imax, int jmax, unsigned seed) {
    m.console = &console;
    test::make_tiny_model(m, imax, jmax);
    allocate_output_fields(m);
    ps.allocate(imax, jmax);
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> d(-1.0e3, 1.0e3);
    for (CellField<double>* f : {&m.f.U, &m.f.V, &m.f.p, &m.f.F, &m.f.k, &m.f.Ep, &m.f.NuT,
                                 &m.os.turbaux, &ps.psol, &ps.psol1, &ps.psol2, &m.f.tauxx,
                                 &m.f.tauyy, &m.f.tauxy, &m.f.uu, &m.f.vv, &m.f.ww, &m.f.uv})
      for (int ij = 1; ij <= imax * jmax; ++ij) (*f)[ij] = d(gen);
    m.f.U[2] = -0.0;
    m.f.p[3] = std::numeric_limits<double>::denorm_min();
    for (int ij = 1; ij <= imax * jmax; ++ij) m.f.nf[ij] = static_cast<int>(gen() % 7);
    for (int i = 1; i <= imax; ++i) m.os.column_reserve[i] = d(gen);
    RunState& s = m.run;
    s.t = 1.0 + d(gen) * 1e-3, s.delt = 0.01 + 1e-9 * d(gen), s.deltn = 0.011, s.deltnn = 0.012;
    s.repeat_cycle = true, s.ncyc = 417, s.iter = 23, s.nrepeat = 5;
    m.os.next_file_set = 7;
    m.out.volume0 = 0.123456789;
  }
  std::string bytes(const std::string& name) { return dir.read(name); }
};

TEST_F(Restart, DumpThenReadGivesBackEveryItemBitForBit) {
  Model a;
  PressureSystem pa;
  make(a, pa, 6, 4, 1);
  create_directory("Restart");
  restart_write(a, pa);

  Model b;
  PressureSystem pb;  // not sized yet: the read sizes it
  b.console = &console;
  test::make_tiny_model(b, 6, 4);
  allocate_output_fields(b);
  restart_read(b, pb);

  EXPECT_EQ(b.run.t, a.run.t);
  EXPECT_EQ(b.run.delt, a.run.delt);
  EXPECT_EQ(b.run.deltn, a.run.deltn);
  EXPECT_EQ(b.run.deltnn, a.run.deltnn);
  EXPECT_TRUE(b.run.repeat_cycle);
  EXPECT_EQ(b.run.ncyc, 417);
  EXPECT_EQ(b.run.iter, 23);
  EXPECT_EQ(b.run.nrepeat, 5);
  EXPECT_EQ(b.os.next_file_set, 7);
  EXPECT_EQ(b.out.volume0, a.out.volume0);
  EXPECT_TRUE(same_bits(b.f.U.storage(), a.f.U.storage()));
  EXPECT_TRUE(same_bits(b.f.V.storage(), a.f.V.storage()));
  EXPECT_TRUE(same_bits(b.f.p.storage(), a.f.p.storage()));
  EXPECT_TRUE(same_bits(b.f.F.storage(), a.f.F.storage()));
  EXPECT_TRUE(same_bits(b.f.nf.storage(), a.f.nf.storage()));
  EXPECT_TRUE(same_bits(b.f.k.storage(), a.f.k.storage()));
  EXPECT_TRUE(same_bits(b.f.Ep.storage(), a.f.Ep.storage()));
  EXPECT_TRUE(same_bits(b.f.NuT.storage(), a.f.NuT.storage()));
  EXPECT_TRUE(same_bits(b.os.turbaux.storage(), a.os.turbaux.storage()));
  for (auto t : {&Fields::tauxx, &Fields::tauyy, &Fields::tauxy, &Fields::uu, &Fields::vv,
                 &Fields::ww, &Fields::uv})
    EXPECT_TRUE(same_bits((b.f.*t).storage(), (a.f.*t).storage()));
  EXPECT_TRUE(same_bits(pb.psol.storage(), pa.psol.storage()));
  EXPECT_TRUE(same_bits(pb.psol1.storage(), pa.psol1.storage()));
  EXPECT_TRUE(same_bits(pb.psol2.storage(), pa.psol2.storage()));
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(b.os.column_reserve[i], a.os.column_reserve[i]);
  EXPECT_TRUE(std::signbit(b.f.U[2]));
}

TEST_F(Restart, RecordLayout) {
  Model m;
  PressureSystem ps;
  make(m, ps, 6, 4, 2);
  restart_write(m, ps, "dump");
  const std::string d = bytes("dump");
  // Header 60 bytes; per row 18 real records of 8*imax and nf of 4*imax;
  // the column record of 8*imax; each record framed by two 4-byte markers.
  EXPECT_EQ(d.size(), (8u + 60) + 4 * (18 * (8u + 48) + (8u + 24)) + (8u + 48));
  std::vector<std::byte> header;
  put_i4(header, 60);
  put_r8(header, m.run.t), put_r8(header, m.run.delt), put_r8(header, 0.011), put_r8(header, 0.012);
  put_l4(header, true);
  put_i4(header, 417), put_i4(header, 23), put_i4(header, 5), put_i4(header, 7);
  put_r8(header, 0.123456789);
  put_i4(header, 60);
  EXPECT_EQ(d.substr(0, header.size()),
            std::string(reinterpret_cast<const char*>(header.data()), header.size()));

  std::istringstream in(d);
  RecordReader r(in, "dump");
  std::vector<std::size_t> lengths;
  while (!r.at_end()) lengths.push_back(r.next_record().size());
  ASSERT_EQ(lengths.size(), 2u + 19 * 4);
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 19; ++k) EXPECT_EQ(lengths[1 + 19 * j + k], k == 4 ? 24u : 48u);
  // The fifth record of row 2 holds nf of that row.
  std::istringstream again(d);
  RecordReader r2(again, "dump");
  for (int k = 0; k < 1 + 19 + 5; ++k) r2.next_record();
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r2.i4(), m.f.nf(i, 2));
}

TEST_F(Restart, ASecondDumpReplacesTheFirst) {
  Model m;
  PressureSystem ps;
  make(m, ps, 5, 4, 3);
  create_directory("Restart");
  restart_write(m, ps);
  m.run.t = 42.0;
  restart_write(m, ps);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Restart/restart.out.tmp"));
  Model b;
  PressureSystem pb;
  make(b, pb, 5, 4, 4);
  restart_read(b, pb);
  EXPECT_EQ(b.run.t, 42.0);
}

TEST_F(Restart, AFailedDumpLeavesThePreviousOneIntact) {
  Model m;
  PressureSystem ps;
  make(m, ps, 5, 4, 5);
  create_directory("Restart");
  restart_write(m, ps);
  const std::string before = bytes("Restart/restart.out");
  // The temporary name is taken by a directory: the dump cannot be written.
  std::filesystem::create_directory(dir.path() / "Restart/restart.out.tmp");
  m.run.t = 99.0;
  EXPECT_THROW(restart_write(m, ps), IoError);
  EXPECT_EQ(bytes("Restart/restart.out"), before);
}

// A dump that does not fit the run is refused with one message naming the
// file and the record, and nothing of it reaches the model.
TEST_F(Restart, RefusesDumpsThatDoNotFitTheRun) {
  Model w;
  PressureSystem pw;
  make(w, pw, 6, 4, 6);
  restart_write(w, pw, "dump");
  // Without the mesh checksum beside it (a dump from before checksums were
  // kept) the records themselves must show the misfit.
  std::filesystem::remove(restart_checksum_file("dump"));
  const std::string good = bytes("dump");
  std::string bad_marker = good;
  bad_marker[8 + 60 + 4 + 48] ^= 0x01;  // the trailing marker of U of row 1
  std::string trailing = good + std::string(8, '\0');

  struct Case {
    const char* name;
    std::string content;
    int imax, jmax;
    const char* expect;
  };
  const Case cases[] = {
      {"another imax", good, 5, 4, "record 2: length 48 bytes, expected 40 for U of row 1"},
      {"fewer rows", good, 6, 3, "record 60: more data than a dump for a 6 x 3 mesh holds"},
      {"more rows", good, 6, 5, "record 79: missing"},
      {"truncated", good.substr(0, good.size() - 10), 6, 4, "record 78: "},
      {"bad marker", bad_marker, 6, 4, "record 2: leading length 48 and trailing length"},
      {"trailing data", trailing, 6, 4, "record 79: more data"},
      {"empty", "", 6, 4, "record 1: missing"},
  };
  for (const Case& c : cases) {
    dir.write("dump", c.content);
    Model m;
    PressureSystem ps;
    make(m, ps, c.imax, c.jmax, 7);
    const double t0 = m.run.t, u0 = m.f.U[1];
    try {
      restart_read(m, ps, "dump");
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const IoError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("\"dump\""), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << c.name << ": " << what;
    }
    EXPECT_EQ(m.run.t, t0) << c.name;
    EXPECT_EQ(m.f.U[1], u0) << c.name;
  }
}

// The checksum file beside the dump names the mesh the dump was written with;
// a run with another mesh (even of the same size) is refused.
TEST_F(Restart, TheMeshChecksumBesideTheDumpMustMatch) {
  Model w;
  PressureSystem pw;
  make(w, pw, 6, 4, 6);
  w.g.checksum = 0x0123456789abcdefull;
  restart_write(w, pw, "dump");
  EXPECT_EQ(bytes("dump.mesh"), "TESSOLA mesh 6 x 4 0123456789abcdef\n");

  {
    Model m;
    PressureSystem ps;
    make(m, ps, 6, 4, 7);
    m.g.checksum = w.g.checksum;
    restart_read(m, ps, "dump");
    EXPECT_EQ(m.run.t, w.run.t);
  }
  {
    Model m;
    PressureSystem ps;
    make(m, ps, 6, 4, 7);
    m.g.checksum = w.g.checksum ^ 1;
    const double t0 = m.run.t;
    try {
      restart_read(m, ps, "dump");
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()),
                "TESSOLA: file \"dump\": was written with another mesh: \"dump.mesh\" holds "
                "\"TESSOLA mesh 6 x 4 0123456789abcdef\", the mesh file \"Mesh.mes\" gives "
                "\"TESSOLA mesh 6 x 4 0123456789abcdee\"");
    }
    EXPECT_EQ(m.run.t, t0);
  }
  {
    // No checksum file: read, with a warning on the console and in the log.
    std::filesystem::remove("dump.mesh");
    Model m;
    PressureSystem ps;
    make(m, ps, 6, 4, 7);
    std::ostringstream out;
    m.console = &out;
    restart_read(m, ps, "dump");
    EXPECT_EQ(m.run.t, w.run.t);
    EXPECT_NE(out.str().find("warning: no mesh checksum \"dump.mesh\" beside the dump \"dump\""),
              std::string::npos)
        << out.str();
  }
  // A second dump replaces the checksum with its own.
  w.g.checksum = 42;
  restart_write(w, pw, "dump");
  EXPECT_EQ(bytes("dump.mesh"), "TESSOLA mesh 6 x 4 000000000000002a\n");
}

TEST_F(Restart, RefusesAMissingDumpAndAnImpossibleHeader) {
  Model m;
  PressureSystem ps;
  make(m, ps, 5, 4, 8);
  EXPECT_THROW(restart_read(m, ps, "nothing-here"), IoError);
  m.run.delt = 0.0;
  restart_write(m, ps, "dump");
  m.run.delt = 0.5;
  try {
    restart_read(m, ps, "dump");
    ADD_FAILURE() << "a dump with a zero step was accepted";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("record 1"), std::string::npos) << e.what();
  }
  EXPECT_EQ(m.run.delt, 0.5);
}

TEST_F(Restart, ReArmsTheOutputInstantsFromTheRestoredTime) {
  Model m;
  m.run.t = 2.7;
  Params& p = m.p;
  p.FREQ_ZONEPRESSURE = 0.5, p.FREQ_ZONERUNUP = 0.25, p.FREQ_FS_SENSOR = 0.1;
  p.FREQ_V_SENSOR = 0.2, p.FREQ_P_SENSOR = 0.3, p.FREQ_RESTART = 1.5;
  m.out.tnext_output = 9.0, m.out.tnext_zoneq = 8.0;
  rearm_output_instants(m);
  EXPECT_EQ(m.out.tnext_zonepressure, 2.5);
  EXPECT_EQ(m.out.tnext_zonerunup, 2.25);
  EXPECT_EQ(m.out.tnext_fs_sensor, 2.1);
  EXPECT_EQ(m.out.tnext_v_sensor, 2.2);
  EXPECT_EQ(m.out.tnext_p_sensor, 2.3);
  EXPECT_EQ(m.out.tnext_restart, 3.5);
  EXPECT_EQ(m.out.tnext_envelope, 2.0);
  EXPECT_EQ(m.out.tnext_output, 9.0);  // not re-armed
  EXPECT_EQ(m.out.tnext_zoneq, 8.0);
}

}  // namespace
}  // namespace tessola
