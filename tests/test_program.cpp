// The program end to end: a closed tank half full of water, run by the
// executable in a case directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

int run_command(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kBin = std::string(TESSOLA_BIN_DIR) + "/tessola";

TEST(Program, HalfFullTankRunsToTheFinalTime) {
  test::WorkDir dir;
  MeshData md = test::uniform_mesh(10, 8, 0.1, 0.1);
  test::fill_water_below(md, 0.4);
  test::write_case_dir(dir.path(), md);
  dir.write("case.nml",
            "tank  closed, half full\n"
            "&NUMERIC_PARAMETER\n DELT=0.01, TWFIN=0.05, AUTOT=0 /\n"
            "&FLUID_PARAMETER\n RHOF=1000. /\n"
            "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='young' /\n");
  ASSERT_EQ(run_command(kBin + " ignored.nml case.nml > out.txt 2> err.txt"), 0)
      << dir.read("err.txt");
  const std::string out = dir.read("out.txt");
  // The start-up lines in their order, then the cycles and the report.
  std::size_t at = 0;
  for (const char* line :
       {"                    \t\t\n", "                            TESSOLA", " TESSOLA starts on ",
        " TESSOLA: reading input...\n", "  Reading input file: \"case.nml\" ...\n",
        "  Closing input file!\n", " TESSOLA: input OK!\n",
        " TESSOLA: Reading Mesh File \"Mesh.mes\" ...\n", " TESSOLA: Mesh File OK!\n",
        " TESSOLA: Initialization of derived types...\n",
        " TESSOLA: Setting initial boundary conditions... \n", "  TESSOLA: EXECUTION ... \n",
        "  1 :   t= 0.01 , dt= 0.01\n", " TERMINATION\n", "  Final Time: 0.05 after 4 steps\n",
        "  CPU time: ", "  TESSOLA terminated normally on "}) {
    const std::size_t p = out.find(line, at);
    ASSERT_NE(p, std::string::npos) << "missing or out of order: [" << line << "]\n" << out;
    at = p;
  }
  EXPECT_TRUE(std::filesystem::exists("mesh_info.out"));
  EXPECT_TRUE(std::filesystem::exists("Youngs.err"));
}

// The water of a closed tank at rest: the total that the advection reports
// after each cycle counts the same cells as the initial volume, so the
// numbers agree (to round-off; the surface row may change in the last bits).
TEST(Program, YoungsErrTotalsCompareWithTheInitialVolume) {
  test::WorkDir dir;
  MeshData md = test::uniform_mesh(10, 8, 0.1, 0.1);
  test::fill_water_below(md, 0.4);
  test::write_case_dir(dir.path(), md);
  dir.write("case.nml",
            "tank  closed, half full\n"
            "&NUMERIC_PARAMETER\n DELT=0.01, TWFIN=0.05, AUTOT=0 /\n"
            "&FLUID_PARAMETER\n RHOF=1000. /\n"
            "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='young' /\n");
  ASSERT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 0) << dir.read("err.txt");
  std::istringstream log(dir.read("Youngs.err"));
  std::string line;
  double initial = -1.0;
  int cycles = 0;
  const std::string kInitial = " Initial fluid volume = ", kTotal = ": total fluid volume = ";
  while (std::getline(log, line)) {
    if (const auto at = line.find(kInitial); at != std::string::npos)
      initial = std::stod(line.substr(at + kInitial.size()));
    const auto at = line.find(kTotal);
    if (at == std::string::npos) continue;
    ASSERT_GT(initial, 0.0) << "a total before the initial volume";
    EXPECT_NEAR(std::stod(line.substr(at + kTotal.size())), initial, 1e-12 * initial) << line;
    ++cycles;
  }
  // 0.4 m of water over the 1 m of interior width (per metre of flume width).
  EXPECT_NEAR(initial, 0.4, 1e-12);
  EXPECT_EQ(cycles, 4);
}

// A run stopped by kill_run (here: a pressure solve over a limit of one
// iteration) prints its premature-termination line and the whole report, and
// exits with status 3 so that a script can tell it from a good run.
TEST(Program, KilledRunExitsWithStatus3) {
  test::WorkDir dir;
  MeshData md = test::uniform_mesh(10, 8, 0.1, 0.1);
  test::fill_water_below(md, 0.4);
  test::write_case_dir(dir.path(), md);
  dir.write("case.nml",
            "tank  closed, half full\n"
            "&NUMERIC_PARAMETER\n DELT=0.01, TWFIN=0.05, AUTOT=0, ITMXICCG=1 /\n"
            "&FLUID_PARAMETER\n RHOF=1000. /\n"
            "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='young' /\n");
  EXPECT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 3) << dir.read("err.txt");
  const std::string out = dir.read("out.txt");
  const auto kill = out.find("  Kill TESSOLA terminated prematurely in IMPLCTP on ");
  ASSERT_NE(kill, std::string::npos) << out;
  EXPECT_NE(out.find(" TESSOLA terminated normally on ", kill), std::string::npos) << out;
  // The cycle that was stopped finishes, and the next new-cycle step still advances the
  // clock before the loop ends.
  EXPECT_NE(out.find("  Final Time: 0.02 after 2 steps\n", kill), std::string::npos) << out;
}

TEST(Program, UsageAndRefusals) {
  test::WorkDir dir;
  EXPECT_EQ(run_command(kBin + " > out.txt 2> err.txt"), 2);
  EXPECT_NE(dir.read("err.txt").find("usage: tessola CASEFILE"), std::string::npos);
  EXPECT_EQ(dir.read("err.txt").find('\n'), dir.read("err.txt").size() - 1);  // one line

  // A missing mesh file: one line naming it, non-zero status.
  dir.write("case.nml", "t\n");
  EXPECT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 1);
  EXPECT_NE(dir.read("err.txt").find("Mesh.mes"), std::string::npos);

  // A failed check: the check line and the error stop, status 1.
  dir.write("case.nml", "t\n&FLUID_PARAMETER\n ICYL=2 /\n");
  EXPECT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 1);
  EXPECT_NE(dir.read("out.txt").find("  TESSOLA: ERROR in FLUID_PARAMETER Namelist-3\n"),
            std::string::npos);

  // A periodic side without its opposite side.
  dir.write("case.nml", "t\n&NUMERIC_PARAMETER\n KR=4 /\n");
  EXPECT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 1);
  EXPECT_NE(dir.read("out.txt").find("kr= 4 is invalid; a periodic right side needs kl= 4 too!\n"),
            std::string::npos)
      << dir.read("out.txt");

  // A sponge layer whose edge lies beyond the mesh (10 interior columns, imax = 12) is
  // refused at start-up with the case-file checks, before any cycle.
  for (const char* key : {"ISP", "ISP2"}) {
    SCOPED_TRACE(key);
    MeshData md = test::uniform_mesh(10, 8, 0.1, 0.1);
    test::write_case_dir(dir.path(), md);
    dir.write("case.nml", std::string("t\n&NUMERIC_PARAMETER\n TWFIN=0.05 /\n&SPONGELAYER\n ") +
                              key + "=12 /\n");
    EXPECT_EQ(run_command(kBin + " case.nml > out.txt 2> err.txt"), 1);
    const std::string out = dir.read("out.txt");
    EXPECT_NE(out.find("FATAL ERROR in SPONGELAYER namelist: "), std::string::npos) << out;
    EXPECT_NE(out.find("  TESSOLA: ERROR in SPONGELAYER Namelist\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("EXECUTION"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace tessola
