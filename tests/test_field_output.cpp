// field_output: the cycle line, the information records and the snapshot
// file sets (layout, sampling window, timing, numbering) on a 5 x 4 mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/binio.hpp"
#include "input/read_case.hpp"
#include "output/field_output.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

std::string as_text(const std::vector<std::byte>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

struct FieldOutput : ::testing::Test {
  test::WorkDir dir;
  Model m;
  std::ostringstream console;

  void SetUp() override {
    m.console = &console;
    test::make_tiny_model(m, 5, 4);
    allocate_output_fields(m);
    m.out.log.open("mesh_info.out");
  }
  std::string file(const std::string& name) {
    m.out.log.flush();
    for (OutFile& f : m.os.snapshot) f.os.flush();
    return dir.read(name);
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }

  // Snapshots of F and u on columns 1, 3, 5 and rows 1, 3 of the 5 x 4 mesh,
  // due every 0.1 s from t = 0 to 1, two snapshots per file set.
  void snapshot_case(bool binary) {
    Params& p = m.p;
    p.WRITEON = true;
    p.WRITEBIN_OUTPUT = binary;
    p.WRITE_VOF = p.WRITE_U = true;
    p.IBG = 1, p.IEG = 5, p.INTERX = 2;
    p.JBG = 1, p.JEG = 4, p.INTERY = 2;
    p.TINIT_OUTPUT = 0.0, p.TEND_OUTPUT = 1.0, p.FREQ_OUTPUT = 0.1;
    m.derived.number_lines_copy = 2;
    create_directory("filesVof");
    create_directory("filesU");
    // F = 0.1 i + 0.01 j above the bottom row; U = i on every face.
    for (int j = 2; j <= 4; ++j)
      for (int i = 1; i <= 5; ++i) m.f.F(i, j) = 0.1 * i + 0.01 * j;
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 5; ++i) m.f.U(i, j) = i;
    m.g.AC(3, 3) = 5.0e-6;  // nearly closed: shows F * AC
  }
  void snapshot_at(double t) {
    m.run.t = t;
    write_snapshots(m);
  }
};

TEST_F(FieldOutput, CycleLineLayout) {
  m.run.iter = 12, m.run.t = 0.125, m.run.dtcode = "cx", m.run.dt_i = 3, m.run.dt_j = 2;
  m.run.delt = 0.005, m.run.ncyc = 25, m.run.vchgt = -2.5e-7;
  write_cycle_line(m);
  EXPECT_EQ(file("mesh_info.out"),
            "  iter =    12 time =  1.25000E-01 dtcx(   3,   2) =  5.00000E-03 cycle =     25"
            " vchgt = -2.50000E-07\n");
}

TEST_F(FieldOutput, InformationRecordsBeforeTheFirstPressureSolution) {
  Params& p = m.p;
  p.IBG = 1, p.IEG = 5, p.INTERX = 2, p.JBG = 1, p.JEG = 4, p.INTERY = 2;
  p.TINIT_OUTPUT = 0.0, p.TEND_OUTPUT = 1.0;
  p.KEMODEL = "k-epsilon";
  p.FREESURFACE_METHOD = "vof-eta";
  parse_options(p);
  m.g.porous_model = 1;
  m.out.obs_info.open("obs_info.out");
  m.out.porous_info.open("porous_info.out");
  m.out.info_k.open("info_k.out");
  m.out.eta_file.open("eta");
  m.g.AC(3, 3) = 0.5;
  m.g.Porosity(5, 3) = 0.4;
  m.f.k(3, 1) = 2.0;  // sqrt(2k) = 2
  for (int i = 1; i <= 5; ++i) m.boundary.eta[i] = 0.25 * i;
  m.run.t = 0.0, m.run.iter = 0, m.run.ncyc = 0;
  write_information_records(m);
  // A later call before a pressure solution finds the two files closed.
  m.run.t = 0.5, m.run.ncyc = 4;
  write_information_records(m);
  m.out.info_k.close();
  m.out.eta_file.close();

  EXPECT_EQ(file("mesh_info.out"), "\n\n");
  EXPECT_EQ(file("obs_info.out"), "  1.0  0.0  1.0  0.0  1.0\n  1.0  0.0  0.5  0.0  1.0\n");
  EXPECT_EQ(file("porous_info.out"), "  1.0  0.0  1.0  0.0  1.0\n  1.0  0.0  1.0  0.0  0.4\n");
  EXPECT_EQ(file("info_k.out"),
            " ncyc= 0 t= 0.0 iter= 0\n"
            "  0.0  0.0  2.0  0.0  0.0\n  0.0  0.0  0.0  0.0  0.0\n"
            " ncyc= 4 t= 0.5 iter= 0\n"
            "  0.0  0.0  2.0  0.0  0.0\n  0.0  0.0  0.0  0.0  0.0\n");
  EXPECT_EQ(file("eta"), "   0.000   0.250   0.750   1.250\n   0.500   0.250   0.750   1.250\n");
}

TEST_F(FieldOutput, InformationRecordsOutsideTheOutputTimesOnlyMarkTheLog) {
  Params& p = m.p;
  p.IEG = 5, p.JEG = 4;
  p.TINIT_OUTPUT = 0.2, p.TEND_OUTPUT = 0.4;
  m.out.obs_info.open("obs_info.out");
  for (double t : {0.2 - 2.0e-6, 0.4 + 2.0e-6}) {
    m.run.t = t;
    write_information_records(m);
  }
  m.out.obs_info.flush();
  EXPECT_EQ(file("mesh_info.out"), "\n\n");
  EXPECT_EQ(file("obs_info.out"), "");
  // Within emf of the first output time the records are written.
  m.run.t = 0.2 - 0.5e-6;
  write_information_records(m);
  m.out.obs_info.flush();
  EXPECT_NE(file("obs_info.out"), "");
}

TEST_F(FieldOutput, StreamSnapshotLayoutByteForByte) {
  snapshot_case(true);
  snapshot_at(0.15);
  // One snapshot: t, then per sampled column (1, 3, 5) all JEG = 4 rows,
  // rows 2 and 4 zero: 8 + 4 * 4 * 3 bytes.
  std::vector<std::byte> vof, u;
  put_r8(vof, 0.15);
  put_r8(u, 0.15);
  for (int i : {1, 3, 5}) {
    const float f3 = i == 3 ? static_cast<float>((0.1 * 3 + 0.01 * 3) * 5.0e-6)
                            : static_cast<float>(0.1 * i + 0.01 * 3);
    for (float v : {0.0f, 0.0f, f3, 0.0f}) put_r4(vof, v);
    // u is the mean of the faces left and right of the cell (column 1 uses
    // its own face twice); row 1 is dry, so 0.
    const float u3 = i == 1 ? 1.0f : static_cast<float>(i - 0.5);
    for (float v : {0.0f, 0.0f, u3, 0.0f}) put_r4(u, v);
  }
  ASSERT_EQ(vof.size(), 56u);
  EXPECT_EQ(file("filesVof/t000.dat"), as_text(vof));
  EXPECT_EQ(file("filesU/u000.dat"), as_text(u));
  EXPECT_FALSE(exists("filesPressure"));
}

TEST_F(FieldOutput, FileSetsHoldNumberLinesSnapshotsAndAreNumberedOn) {
  snapshot_case(true);
  snapshot_at(0.15);
  snapshot_at(0.25);
  EXPECT_EQ(m.os.next_file_set, 1);
  EXPECT_FALSE(m.os.snapshot[0].is_open());  // the full set is closed
  EXPECT_EQ(file("filesVof/t000.dat").size(), 112u);
  snapshot_at(0.35);
  EXPECT_EQ(file("filesVof/t001.dat").size(), 56u);
  EXPECT_EQ(m.os.next_file_set, 2);

  // Numbers above 999 keep all their digits.
  m.derived.number_lines_copy = 1;
  m.os.snapshot[0].close(), m.os.snapshot[4].close(), m.os.set_open = false;
  m.os.next_file_set = 999;
  snapshot_at(0.45);
  snapshot_at(0.55);
  EXPECT_EQ(file("filesVof/t999.dat").size(), 56u);
  EXPECT_EQ(file("filesVof/t1000.dat").size(), 56u);
}

TEST_F(FieldOutput, TextSnapshotLayout) {
  snapshot_case(false);
  snapshot_at(0.15);
  EXPECT_EQ(file("filesVof/t000.txt"),
            " 0.15\n"
            " 0.0 0.0 0.13 0.0\n"
            " 0.0 0.0 1.65e-06 0.0\n"
            " 0.0 0.0 0.53 0.0\n");
}

TEST_F(FieldOutput, SnapshotTimesAreStrictAtBothEnds) {
  snapshot_case(true);
  m.p.TINIT_OUTPUT = 0.1, m.p.TEND_OUTPUT = 0.3;
  snapshot_at(0.1);
  EXPECT_FALSE(exists("filesVof/t000.dat"));
  snapshot_at(0.3);
  EXPECT_FALSE(exists("filesVof/t000.dat"));
  snapshot_at(0.3 - 1.0e-9);
  EXPECT_TRUE(exists("filesVof/t000.dat"));
}

TEST_F(FieldOutput, LongCycleWritesOneSnapshotAndSkipsTheMissedInstants) {
  snapshot_case(true);
  snapshot_at(0.35);
  EXPECT_EQ(file("filesVof/t000.dat").size(), 56u);
  EXPECT_GE(m.out.tnext_output, 0.35);
  EXPECT_LT(m.out.tnext_output, 0.45);
  snapshot_at(0.38);  // before the next instant: nothing
  EXPECT_EQ(file("filesVof/t000.dat").size(), 56u);
}

TEST_F(FieldOutput, ZeroIntervalWritesEveryCycleAndZeroStepsSampleEveryCell) {
  snapshot_case(true);
  m.p.FREQ_OUTPUT = 0.0;
  m.p.INTERX = 0, m.p.INTERY = 0;
  m.derived.number_lines_copy = 0;  // every snapshot of the run in one set
  for (double t : {0.1, 0.2, 0.3}) snapshot_at(t);
  EXPECT_EQ(m.out.tnext_output, 0.0);
  const std::string vof = file("filesVof/t000.dat");
  ASSERT_EQ(vof.size(), 3u * (8 + 4 * 4 * 5));
  // Every row is sampled: the first column holds F of rows 1..4.
  std::vector<std::byte> first;
  put_r8(first, 0.1);
  for (int j = 1; j <= 4; ++j) put_r4(first, static_cast<float>(m.f.F(1, j)));
  EXPECT_EQ(vof.substr(0, first.size()), as_text(first));
}

TEST_F(FieldOutput, VorticityAtCellCornersAndItsMasks) {
  snapshot_case(true);
  m.p.WRITE_VORTEX = true;
  create_directory("filesVortex");
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 5; ++i) {
      m.f.V(i, j) = 0.5 * i;  // dV/dx = 5
      m.f.U(i, j) = 0.2 * j;  // dU/dy = 2
    }
  m.f.nf(4, 2) = kNfEmpty;                 // an empty cell
  m.f.nf(3, 3) = m.f.nf(3, 4) = kNfEmpty;  // both right neighbours of (2, 3) empty
  m.g.AC(2, 2) = 0.0;                      // a closed cell
  m.p.TINIT_OUTPUT = 0.2;
  snapshot_at(0.2);  // not due (strict), but the vorticity is computed
  EXPECT_FALSE(exists("filesVortex/vortex000.dat"));
  // dV/dx - dU/dy = 5 - 2; one empty neighbour of a pair does not mask.
  EXPECT_NEAR(m.os.vortex(3, 2), 3.0, 1e-12);
  EXPECT_EQ(m.os.vortex(4, 2), 0.0);
  EXPECT_EQ(m.os.vortex(3, 3), 0.0);
  EXPECT_EQ(m.os.vortex(2, 3), 0.0);
  EXPECT_EQ(m.os.vortex(2, 2), 0.0);
  EXPECT_EQ(m.os.vortex(1, 2), 0.0);  // the boundary ring is never computed
}

TEST_F(FieldOutput, Real4VorticityIsAnAppendedSequentialRecordFile) {
  snapshot_case(true);
  m.p.WRITE_VOF = m.p.WRITE_U = false;
  m.p.WRITE_VORTEX = true;
  m.p.TOREAL4 = true;
  m.derived.number_lines_copy = 1;
  create_directory("filesVortex");
  // A resumed run appends to the sequential file of its set.
  m.p.RESTARTON = m.p.ACTIVATERESTARTREAD = true;
  snapshot_at(0.15);
  m.os.next_file_set = 0;  // the same set number again: appended
  snapshot_at(0.25);
  auto records = [](std::initializer_list<double> times) {
    std::vector<std::byte> one;
    for (double t : times) {
      put_i4(one, 8);
      put_r8(one, t);
      put_i4(one, 8);
      for (int c = 0; c < 3; ++c) {
        put_i4(one, 16);
        for (int j = 0; j < 4; ++j) put_r4(one, 0.0f);
        put_i4(one, 16);
      }
    }
    return one;
  };
  EXPECT_EQ(file("filesVortex/vortex000.dat"), as_text(records({0.15, 0.25})));
  // A fresh run starts it afresh.
  m.p.ACTIVATERESTARTREAD = false;
  m.os.next_file_set = 0;
  snapshot_at(0.35);
  EXPECT_EQ(file("filesVortex/vortex000.dat"), as_text(records({0.35})));
}

}  // namespace
}  // namespace tessola
