// Threads change the speed of a run, never its result: the thread count from the
// environment, and a run with one and with two threads that must write the same bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/threads.hpp"
#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

TEST(Threads, CountFromTheEnvironment) {
  struct Case {
    const char* tessola;
    const char* omp;
    std::optional<int> want;
  };
  const Case cases[] = {
      {nullptr, nullptr, 1},         // neither set: one thread, reproducible everywhere
      {"", "  ", 1},                 // blank values count as not set
      {"2", nullptr, 2},             //
      {nullptr, "3", 3},             //
      {"1", "8", 1},                 // the program's own key wins
      {nullptr, "4,2", 4},           // a count per nesting level: the first one
      {" 2 ", nullptr, 2},           // blanks around the number
      {"0", nullptr, std::nullopt},  // refused, not taken as "all cores" or as one
      {"-1", nullptr, std::nullopt},
      {"two", nullptr, std::nullopt},
      {"2x", nullptr, std::nullopt},
      {"1025", nullptr, std::nullopt},
      {"99999999999999999999", nullptr, std::nullopt},  // no overflow into a valid count
      {nullptr, "0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tessola ? c.tessola : "(unset)") + " / " +
                 (c.omp ? c.omp : "(unset)"));
    EXPECT_EQ(thread_count_from(c.tessola, c.omp), c.want);
  }
}

TEST(Threads, LightPassSizeFromTheEnvironment) {
  struct Case {
    const char* value;
    std::optional<int> want;
  };
  const Case cases[] = {
      {nullptr, kThreadedLightCells},
      {" ", kThreadedLightCells},
      {"8192", 8192},
      {" 1 ", 1},
      {"1073741824", kMaxLightPassCells},
      {"1073741825", std::nullopt},
      {"99999999999999999999", std::nullopt},  // no overflow into a valid size
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"64k", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(light_pass_cells_from(c.value), c.want);
  }
}

// A light pass stays on one thread below its own, larger size and is shared above it, while
// an ordinary pass of the same grid is shared already.
TEST(Threads, LightPassesAreSharedOnlyOnLargerGrids) {
  use_threads(2);
  const int available = threads_in_use();
  if (available < 2) {
    use_threads(1);
    GTEST_SKIP() << "built without OpenMP: every pass has one thread";
  }
  int light_cells = kThreadedLightCells;
  auto blocks_of = [&light_cells](bool light, std::size_t cells) {
    int blocks = 0;
    auto body = [&](int, int) {
#pragma omp atomic
      ++blocks;
    };
    if (light)
      for_row_blocks(1, 100, cells, body, light_cells);
    else
      for_row_blocks(1, 100, cells, body);
    return blocks;
  };
  const std::size_t mid = static_cast<std::size_t>(kThreadedCells) * 2;
  EXPECT_EQ(blocks_of(false, mid), 2);
  EXPECT_EQ(blocks_of(true, mid), 1);
  EXPECT_EQ(blocks_of(true, static_cast<std::size_t>(kThreadedLightCells)), 2);
  light_cells = kThreadedCells;
  EXPECT_EQ(blocks_of(true, mid), 2);
  use_threads(1);
}

int run_command(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kBin = std::string(TESSOLA_BIN_DIR) + "/tessola";

// Every file under dir by its relative path, read whole.
std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out[std::filesystem::relative(e.path(), dir).string()] = s.str();
  }
  return out;
}

// The console without the lines that carry the date and the processor time.
std::string without_clock_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find("CPU time") == std::string::npos && line.find(" at ") == std::string::npos)
      out += line + '\n';
  return out;
}

// The passes that cut their rows into blocks: the messages of the blocks come in row order,
// and a block that fails stops the pass with its exception after the messages written before
// it.
TEST(Threads, RowBlocksKeepTheOrderOfOneThread) {
  use_threads(2);
  const int available = threads_in_use();
  if (available < 2) {
    use_threads(1);
    GTEST_SKIP() << "built without OpenMP: every pass has one thread";
  }
  const int rows = 200;
  const std::size_t cells = static_cast<std::size_t>(kThreadedCells);
  auto walk = [&](int fail_at) {
    std::ostringstream out;
    std::vector<int> seen(rows + 1, 0);
    std::string error;
    try {
      for_row_blocks(1, rows, cells, out, [&](int jlo, int jhi, std::ostream& msg) {
        for (int j = jlo; j <= jhi; ++j) {
          if (j == fail_at) throw std::runtime_error("row " + std::to_string(j));
          ++seen[static_cast<std::size_t>(j)];
          if (j % 7 == 0) msg << j << ' ';
        }
      });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    return std::make_tuple(out.str(), seen, error);
  };
  std::string serial;
  for (int j = 7; j <= rows; j += 7) serial += std::to_string(j) + ' ';

  const auto [text, seen, error] = walk(0);
  EXPECT_EQ(text, serial);
  EXPECT_EQ(error, "");
  for (int j = 1; j <= rows; ++j) EXPECT_EQ(seen[static_cast<std::size_t>(j)], 1) << "row " << j;

  // Row 30 lies in the first of two blocks: its messages up to the failure, none of the
  // second block's, and the exception itself.
  const auto [text30, seen30, error30] = walk(30);
  EXPECT_EQ(text30, "7 14 21 28 ");
  EXPECT_EQ(error30, "row 30");
  use_threads(1);
}

// A collapsing water column over a solid step and a porous patch, large enough (128 x 64)
// that the threaded passes share their rows (the light ones too, by the smaller size given
// to them), run by the executable with `threads` threads,
// laminar or under a k-epsilon model (stresses, turbulence transport and wall functions).
std::map<std::string, std::string> run_column(const std::filesystem::path& dir, const char* threads,
                                              const std::string& solver,
                                              const std::string& kemodel) {
  const int nx = 128, ny = 64;
  const double h = 0.01;
  MeshData md = test::uniform_mesh(nx, ny, h, h);
  for (int j = 2; j <= ny + 1; ++j)
    for (int i = 2; i <= nx + 1; ++i)
      md.F[test::cell_index(md, i, j)] = (i - 1) * h <= 0.3 && (j - 1) * h <= 0.5 ? 1.0 : 0.0;
  for (int j = 2; j <= 6; ++j)
    for (int i = 80; i <= 90; ++i) test::set_solid(md, i, j);
  const int rock = test::add_material(md, 0.4);
  for (int j = 2; j <= 10; ++j)
    for (int i = 100; i <= 110; ++i) test::set_material(md, i, j, rock);
  test::write_case_dir(dir, md);
  std::ofstream(dir / "case.nml")
      << "column  collapse over a step\n"
         "&NUMERIC_PARAMETER\n DELT=1.0e-4, TWFIN=0.03, KL=1, KR=1, KB=1, KT=1\n"
         " CON=0.3, FCVLIM=0.45, DTMAX=1.0e-3, PRESSURE_SOLVER='"
      << solver
      << "' /\n"
         "&FLUID_PARAMETER\n XNU=1.0e-6, RHOF=1000. /\n"
         "&TURBULENCE\n KEMODEL='"
      << kemodel
      << "' /\n"
         "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='young' /\n"
         "&OUTPUT\n WRITEON=T, WRITE_VOF=T, FREQ_OUTPUT=0.01, TEND_OUTPUT=0.03,"
         " NUMBER_LINES=10 /\n"
         "&RESTART\n RESTARTON=T, TINIT_RESTART=0.029, TEND_RESTART=0.03,"
         " FREQ_RESTART=1.0e-9 /\n";
  const std::string cmd =
      "cd '" + dir.string() +
      "' && env -u OMP_NUM_THREADS OMP_WAIT_POLICY=passive TESSOLA_LIGHT_PASS_CELLS=" +
      std::to_string(kThreadedCells) + " TESSOLA_THREADS=" + threads + " '" + kBin +
      "' case.nml > console.txt 2> err.txt";
  EXPECT_EQ(run_command(cmd), 0);
  auto files = files_under(dir);
  files["console.txt"] = without_clock_lines(files["console.txt"]);
  return files;
}

struct Setting {
  const char* solver;
  const char* kemodel;
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << s.solver << " / " << s.kemodel;
}

class TwoThreads : public ::testing::TestWithParam<Setting> {};

TEST_P(TwoThreads, RunWritesTheSameBytesAsOneThread) {
  use_threads(2);
  const int available = threads_in_use();
  use_threads(1);
  if (available < 2) GTEST_SKIP() << "built without OpenMP: every run has one thread";
  test::WorkDir dir;
  const Setting& s = GetParam();
  const auto one = run_column(dir.path() / "one", "1", s.solver, s.kemodel);
  const auto two = run_column(dir.path() / "two", "2", s.solver, s.kemodel);
  ASSERT_TRUE(one.count("Restart/restart.out")) << "no restart dump written";
  ASSERT_GT(one.at("Restart/restart.out").size(), 1000u);
  EXPECT_EQ(one.at("err.txt"), "");
  ASSERT_EQ(one.size(), two.size());
  for (const auto& [name, bytes] : one) {
    ASSERT_TRUE(two.count(name)) << name;
    EXPECT_TRUE(bytes == two.at(name)) << name << " differs between one and two threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, TwoThreads,
                         ::testing::Values(Setting{"multigrid", "none"}, Setting{"iccg", "none"},
                                           Setting{"multigrid", "k-epsilon"},
                                           Setting{"iccg", "k-epsilon"}));

}  // namespace
}  // namespace tessola
