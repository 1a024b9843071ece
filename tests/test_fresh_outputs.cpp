// What a run leaves behind can be trusted: a fresh run in a used directory
// starts its record files afresh while a resumed run appends to them, a dump
// is resumed only with the mesh it was written with, a failed write of any
// output file ends the run with a line naming the file, and two identical
// runs write identical files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "mesh/meshgen.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

namespace fs = std::filesystem;

const std::string kBin = std::string(TESSOLA_BIN_DIR) + "/tessola";

int run_command(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A coarse dam break with a solid block at the far end, so that every kind
// of record has something to write.
std::string mesh_text(double block_top) {
  return R"(dam break, coarse
&DOMAIN
  XMIN = 0.0, XMAX = 0.4, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.02, DY = 0.02
/
&SOLID
  X = 0.36, 0.4, 0.4, 0.36
  Y = 0.0, 0.0, )" +
         std::to_string(block_top) + ", " + std::to_string(block_top) + R"(
/
&WATER_POLYGON
  X = 0.0, 0.1, 0.1, 0.0
  Y = 0.0, 0.0, 0.12, 0.12
/
&OUTPUT
  SVG_FILE = 'none'
/
)";
}

void make_mesh(const test::WorkDir& dir, double block_top = 0.1) {
  dir.write("mesh.nml", mesh_text(block_top));
  std::ostringstream out, err;
  ASSERT_EQ(meshgen::run_meshgen({"mesh.nml"}, out, err), 0) << err.str();
}

std::string case_text(double twfin, const std::string& restart = "") {
  std::ostringstream s;
  s << "dam break with every record\n"
    << "&NUMERIC_PARAMETER\n DELT = 1.0e-3, TWFIN = " << twfin << ", DTMAX = 4.0e-3 /\n"
    << "&FLUID_PARAMETER\n RHOF = 1000.0 /\n"
    << "&FREESURFACE_TRACKING\n FREESURFACE_METHOD = 'young' /\n"
    << "&OUTPUT\n WRITEON = T, WRITE_VOF = T, WRITE_U = T, FREQ_OUTPUT = 0.01, TEND_OUTPUT = "
    << twfin << ", NUMBER_LINES = 3, INTERX = 1, INTERY = 1 /\n"
    << "&SENSOR_FREESURFACE\n SENSOR_FREESURFACEON = T, NUM_FS_SENSOR = 2, XOUT_FS = 0.05, 0.25,"
    << " TEND_FS_SENSOR = " << twfin << ", FREQ_FS_SENSOR = 0.005 /\n"
    << "&SENSOR_PRESSURE\n SENSOR_PRESSUREON = T, NUM_P_SENSOR = 1, TEND_P_SENSOR = " << twfin
    << ", FREQ_P_SENSOR = 0.01 /\n"
    << "&ZONE_PRESSURE\n ZONEPRESSUREON = T, X_PRES_INI_M = 0.34, X_PRES_FIN_M = 0.37,"
    << " Y_PRES_INI_M = 0.0, Y_PRES_FIN_M = 0.1, TEND_ZONEPRESSURE = " << twfin
    << ", FREQ_ZONEPRESSURE = 0.01 /\n"
    << "&ENVELOPE\n ENVELOPEON = T, X_ENV_FIN_M = 0.4, Y_ENV_FIN_M = 0.2, TEND_ENVELOPE = " << twfin
    << ", FREQ_ENVELOPE = 0.01 /\n";
  if (!restart.empty()) s << "&RESTART\n" << restart << " /\n";
  return s.str();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int count_lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(FreshOutputs, AFreshRunStartsItsRecordFilesAfresh) {
  test::WorkDir dir;
  make_mesh(dir);
  dir.write("case.nml", case_text(0.05));
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");
  const std::string heig1 = dir.read("Sensor_freeSurface/heig1");
  const std::string p1 = dir.read("Sensor_p/p1");
  ASSERT_GT(count_lines(heig1), 5);
  ASSERT_GT(count_lines(p1), 2);
  // A sensor of an earlier run with more sensors is not this run's.
  dir.write("Sensor_freeSurface/heig7", "0.5 0.1\n");
  dir.write("Sensor_freeSurface/heights.txt", "a file of the user's\n");

  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");
  EXPECT_EQ(dir.read("Sensor_freeSurface/heig1"), heig1);  // not appended to
  EXPECT_EQ(dir.read("Sensor_p/p1"), p1);
  EXPECT_FALSE(fs::exists("Sensor_freeSurface/heig7"));
  EXPECT_TRUE(fs::exists("Sensor_freeSurface/heights.txt"));
}

TEST(FreshOutputs, AResumedRunAppendsToTheRecordFiles) {
  test::WorkDir dir;
  make_mesh(dir);
  const std::string dumps =
      " RESTARTON = T, TINIT_RESTART = 0.02, TEND_RESTART = 0.03,"
      " FREQ_RESTART = 1.0";
  dir.write("case.nml", case_text(0.03, dumps));
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");
  ASSERT_TRUE(fs::exists("Restart/restart.out"));
  ASSERT_TRUE(fs::exists("Restart/restart.mesh"));
  const std::string first = dir.read("Sensor_freeSurface/heig1");
  ASSERT_GT(count_lines(first), 2);

  dir.write("case.nml", case_text(0.06, dumps + ", ACTIVATERESTARTREAD = T"));
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");
  const std::string resumed = dir.read("Sensor_freeSurface/heig1");
  EXPECT_EQ(resumed.substr(0, first.size()), first);
  EXPECT_GT(count_lines(resumed), count_lines(first));
}

TEST(FreshOutputs, ADumpIsResumedOnlyWithTheMeshItWasWrittenWith) {
  test::WorkDir dir;
  make_mesh(dir, 0.1);
  const std::string dumps =
      " RESTARTON = T, TINIT_RESTART = 0.0, TEND_RESTART = 0.02,"
      " FREQ_RESTART = 1.0";
  dir.write("case.nml", case_text(0.02, dumps));
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");
  const std::string sum = dir.read("Restart/restart.mesh");
  EXPECT_EQ(sum.rfind("TESSOLA mesh 22 x 12 ", 0), 0u) << sum;

  // The same mesh resumes.
  dir.write("case.nml", case_text(0.04, dumps + ", ACTIVATERESTARTREAD = T"));
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");

  // Another mesh of the same size (a taller block) is refused, naming the
  // dump, its checksum file and the mesh file, in one line.
  make_mesh(dir, 0.14);
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 1) << dir.read("out.txt");
  const std::string err = dir.read("err.txt");
  EXPECT_EQ(count_lines(err), 1) << err;
  for (const char* name : {"Restart/restart.out", "Restart/restart.mesh", "Mesh.mes"})
    EXPECT_NE(err.find(name), std::string::npos) << name << " not in: " << err;
  EXPECT_NE(err.find("another mesh"), std::string::npos) << err;
  EXPECT_EQ(dir.read("out.txt").find("terminated normally"), std::string::npos);
}

TEST(FreshOutputs, AFailedWriteOfAnyOutputFileEndsTheRunNamingIt) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Each file in turn is a link to /dev/full, which takes no byte: the run
  // must end with status 1 and one line naming the file.
  const char* files[] = {
      "mesh_info.out",
      "Youngs.err",
      "obs_info.out",
      "porous_info.out",
      "xc_info.out",
      "ZonePressure/Pressure_left.out",
      "Sensor_freeSurface/heig1",
      "Sensor_p/p1",
      "filesVof/t000.txt",
      "Envelope/MWL.txt",
      "Restart/restart.out.tmp",
  };
  const std::string dumps =
      " RESTARTON = T, TINIT_RESTART = 0.0, TEND_RESTART = 0.03,"
      " FREQ_RESTART = 0.01";
  for (const char* file : files) {
    SCOPED_TRACE(file);
    test::WorkDir dir;
    make_mesh(dir);
    dir.write("case.nml", case_text(0.03, dumps));
    const fs::path link(file);
    if (link.has_parent_path()) fs::create_directories(link.parent_path());
    fs::create_symlink("/dev/full", link);
    EXPECT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 1);
    const std::string err = dir.read("err.txt");
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_NE(err.find(std::string("\"") + file + "\""), std::string::npos) << err;
    EXPECT_NE(err.find("write failed"), std::string::npos) << err;
    EXPECT_EQ(dir.read("out.txt").find("terminated normally"), std::string::npos);
  }
}

// Every file under the directory, by its path relative to it.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read_file(e.path());
  return out;
}

TEST(FreshOutputs, TwoIdenticalRunsWriteIdenticalFiles) {
  std::map<std::string, std::string> runs[2];
  for (auto& files : runs) {
    test::WorkDir dir;
    make_mesh(dir);
    dir.write("case.nml", case_text(0.05,
                                    " RESTARTON = T, TEND_RESTART = 0.05,"
                                    " FREQ_RESTART = 0.02"));
    ASSERT_EQ(run_command(kBin + " case.nml > console.txt 2> err.txt"), 0) << dir.read("err.txt");
    files = files_under(dir.path());
    // The console holds the date and the processor time of the run.
    files.erase("console.txt");
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (const auto& [name, bytes] : runs[0]) {
    ASSERT_TRUE(runs[1].count(name)) << name;
    EXPECT_TRUE(runs[1][name] == bytes) << name << " differs between the two runs";
  }
  // Every kind of record was written.
  for (const char* name :
       {"Sensor_freeSurface/heig1", "Sensor_p/p1", "ZonePressure/Pressure_left.out",
        "Envelope/MWL.txt", "filesVof/t000.txt", "Restart/restart.out", "mesh_info.out"})
    EXPECT_TRUE(runs[0].count(name)) << name;
}

}  // namespace
}  // namespace tessola
