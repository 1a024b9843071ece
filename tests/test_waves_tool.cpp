// tessola-waves end to end: a description and a small mesh in a temporary
// directory, the files it writes read back by the solver's own readers, the
// refusals of bad input, and the worked example of the README.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mesh/meshgen.hpp"
#include "mesh/read_mesh.hpp"
#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"
#include "waves/report.hpp"
#include "waves/series.hpp"
#include "waves/theory.hpp"
#include "waves/wave_series.hpp"
#include "waves/waves.hpp"

namespace w = tessola::waves;
using tessola::test::WorkDir;

namespace {

// A flume of 10 x 12 interior cells of 0.05 m with water `level` deep.
void write_flume(const WorkDir& dir, double level = 0.4) {
  tessola::MeshData md = tessola::test::uniform_mesh(10, 12, 0.05, 0.05);
  tessola::test::fill_water_below(md, level);
  tessola::test::write_case_dir(dir.path(), md);
}

int run(const std::string& text, std::string& out, std::string& err) {
  std::ofstream("waves.nml") << text;
  std::ostringstream o, e;
  const int rc = w::run_waves({"waves.nml"}, o, e);
  out = o.str(), err = e.str();
  return rc;
}

}  // namespace

TEST(WavesTool, SeriesAndPaddleReadBackBySolver) {
  WorkDir dir;
  write_flume(dir);
  std::string out, err;
  ASSERT_EQ(run("&WAVES\n THEORY = 'stream', HEIGHT = 0.05, PERIOD = 1.5, DURATION = 6.0,\n"
                " TIME_STEP = 0.01, RAMP = 1.5, CURRENT = 'mass'\n/\n"
                "&GENERATOR\n KIND = 'both', MESH_FILE = 'Mesh.mes'\n/\n",
                out, err),
            0)
      << err;
  EXPECT_NE(out.find("Ursell number"), std::string::npos) << out;
  EXPECT_NE(out.find("celerity c = "), std::string::npos) << out;
  tessola::Model m;
  read_wave_series(m);
  read_paddle_series(m);
  EXPECT_EQ(m.boundary.nlev, 14);  // every mesh row, ring rows included
  EXPECT_EQ(m.boundary.nser, 601);
  EXPECT_DOUBLE_EQ(m.boundary.XXT, 1.5);
  EXPECT_EQ(m.boundary.npad, 601);
  // The elevation after the ramp follows the theory (to the 1e-8 of the text).
  const w::RegularWave st = w::stream_wave(0.4, 0.05, 1.5, w::Current::mass);
  for (int k : {300, 451, 600}) {
    const double t = m.boundary.ser_t[k];
    EXPECT_NEAR(m.boundary.ser_eta[k], w::eta_at(st, -st.omega * t), 2e-8) << t;
  }
  // Row 1 is below the bed and the top row above the surface; a row under
  // water follows the theory.
  const int k = 451;
  const double t = m.boundary.ser_t[k];
  EXPECT_EQ(m.boundary.ser_u[(k - 1) * m.boundary.nlev + 1], 0.0);
  double u, v;
  w::velocity_at(st, -st.omega * t, 0.125 - 0.4, u, v);  // row 4: centre 0.125 m above the bed
  EXPECT_NEAR(m.boundary.ser_u[(k - 1) * m.boundary.nlev + 4], u, 2e-8);
  EXPECT_NEAR(m.boundary.ser_v[(k - 1) * m.boundary.nlev + 4], v, 2e-8);
  const double eta = m.boundary.ser_eta[k];
  w::velocity_at(st, -st.omega * t, eta, u, v);
  EXPECT_NEAR(m.boundary.ser_u[(k - 1) * m.boundary.nlev + 14], u, 2e-8);
  EXPECT_TRUE(std::filesystem::exists("waves.svg"));
  EXPECT_TRUE(std::filesystem::exists("profile.svg"));
}

TEST(WavesTool, RightSideSendsWavesTowardsMinusX) {
  WorkDir dir;
  write_flume(dir);
  std::string out, err;
  ASSERT_EQ(run("&WAVES\n THEORY = 'linear', HEIGHT = 0.02, PERIOD = 1.5, DURATION = 3.0,\n"
                " TIME_STEP = 0.01, RAMP = 0.0\n/\n&GENERATOR\n SIDE = 'right', PLOTS = F\n/\n",
                out, err),
            0)
      << err;
  tessola::Model m;
  read_wave_series(m);
  // At t = 0 the crest stands at the generator: the flow runs towards -x.
  EXPECT_NEAR(m.boundary.ser_eta[1], 0.01, 1e-8);
  EXPECT_LT(m.boundary.ser_u[5], 0.0);
}

// A measured record (two linear components on the record's harmonics, as a
// gauge would give them): the series reproduce the record and carry the
// linear kinematics of its components.
TEST(WavesTool, MeasuredRecordGivesItsElevationAndLinearKinematics) {
  WorkDir dir;
  write_flume(dir);
  const double dt = 0.02, h = 0.4;
  const int N = 2000;  // 40 s
  struct Part {
    double a, f, p;
  } parts[] = {{0.01, 20.0 / 40.0, 0.3}, {0.004, 32.0 / 40.0, -1.1}};
  auto eta_of = [&](double t) {
    double e = 0;
    for (const Part& q : parts) e += q.a * std::cos(2 * w::kPi * q.f * t + q.p);
    return e;
  };
  {
    std::ofstream f("record.txt");
    f << "# time (s), elevation (m)\n";
    f.precision(17);
    for (int i = 0; i < N; ++i) f << i * dt << " " << eta_of(i * dt) << "\n";
  }
  std::string out, err;
  ASSERT_EQ(run("&WAVES\n THEORY = 'file', RECORD_FILE = 'record.txt', DURATION = 10.0,\n"
                " TIME_STEP = 0.02, RAMP = 0.0, CURRENT = 'eulerian'\n/\n"
                "&GENERATOR\n PLOTS = F\n/\n",
                out, err),
            0)
      << err;
  tessola::Model m;
  read_wave_series(m);
  EXPECT_EQ(m.boundary.nser, 501);
  EXPECT_DOUBLE_EQ(m.boundary.XXT, 2.0);  // the peak period of the record
  const double z = 0.125 - h;             // row 4
  for (int k : {1, 77, 250, 501}) {
    const double t = m.boundary.ser_t[k];
    EXPECT_NEAR(m.boundary.ser_eta[k], eta_of(t), 2e-8) << t;
    double u = 0, v = 0;
    for (const Part& q : parts) {
      const double om = 2 * w::kPi * q.f, kk = w::linear_wave_number(om, h);
      const double ph = om * t + q.p;
      u += q.a * om * std::cosh(kk * (z + h)) / std::sinh(kk * h) * std::cos(ph);
      v -= q.a * om * std::sinh(kk * (z + h)) / std::sinh(kk * h) * std::sin(ph);
    }
    EXPECT_NEAR(m.boundary.ser_u[(k - 1) * m.boundary.nlev + 4], u, 2e-8) << t;
    EXPECT_NEAR(m.boundary.ser_v[(k - 1) * m.boundary.nlev + 4], v, 2e-8) << t;
  }
}

TEST(WavesTool, RefusesBadInputWithOneLine) {
  WorkDir dir;
  write_flume(dir);
  const std::string tail = "\n/\n&GENERATOR\n PLOTS = F\n/\n";
  struct Case {
    std::string waves, expect;
  } cases[] = {
      {"THEORY = 'airy', HEIGHT = 0.05, PERIOD = 1.5", "THEORY"},
      {"THEORY = 'linear', HEIGHT = -0.05, PERIOD = 1.5", "HEIGHT"},
      {"THEORY = 'stokes5', HEIGHT = 0.05, PERIOD = 1.5, TIME_STEP = 0.1", "TIME_STEP"},
      {"THEORY = 'stokes5', HEIGHT = 0.05", "PERIOD"},
      {"THEORY = 'stream', HEIGHT = 0.35, PERIOD = 1.5", "breaking"},
      {"THEORY = 'solitary', HEIGHT = 0.35", "0.78"},
      {"THEORY = 'linear', HEIGHT = 0.05, PERIOD = 1.5, CURRENT = 'none'", "CURRENT"},
      {"THEORY = 'file', RECORD_FILE = 'absent.txt', PERIOD = 1.5", "absent.txt"},
      {"THEORY = 'cnoidal', HEIGHT = 0.02, PERIOD = 4.0, ORDER = 6", "ORDER"},
      {"THEORY = 'jonswap', HEIGHT = 0.02, PERIOD = 1.5\n/\n&GENERATOR\n PADDLE_ORDER = 2",
       "PADDLE_ORDER"},
      {"THEORY = 'stokes5', HEIGHT = 0.05, PERIOD = 1.5\n/\n&GENERATOR\n ABSORBING = T",
       "ABSORBING"},
      {"THEORY = 'solitary', HEIGHT = 0.05\n/\n&GENERATOR\n KIND = 'piston', ABSORBING = T",
       "ABSORBING"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(run("&WAVES\n" + c.waves + tail, out, err), 1) << c.waves;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // A generating column without water.
  WorkDir dry;
  write_flume(dry, 0.0);
  std::string out, err;
  EXPECT_EQ(run("&WAVES\n THEORY = 'linear', HEIGHT = 0.05, PERIOD = 1.5" + tail, out, err), 1);
  EXPECT_NE(err.find("holds no water"), std::string::npos) << err;
}

TEST(WavesTool, WarnsOutsideTheRangeOfTheTheory) {
  WorkDir dir;
  write_flume(dir);
  std::string out, err;
  // A long wave in shallow water: Stokes' expansion fails (Ursell number
  // far above 25).
  ASSERT_EQ(run("&WAVES\n THEORY = 'stokes5', HEIGHT = 0.1, PERIOD = 6.0, DURATION = 12.0\n/\n"
                "&GENERATOR\n PLOTS = F\n/\n",
                out, err),
            0)
      << err;
  EXPECT_NE(out.find("WARNING: 'stokes5' is outside its range"), std::string::npos) << out;
  EXPECT_NE(out.find("'cnoidal' fits"), std::string::npos) << out;
}

// The theory the chart names for a wave must never draw the range warning
// itself (a long, low wave once got "'linear' is outside its range ...;
// 'linear' fits this wave").
TEST(WavesTool, TheFittingTheoryIsWithinItsOwnRange) {
  for (double h : {0.1, 0.4, 1.0, 5.0})
    for (double T : {0.8, 1.5, 4.0, 8.0, 15.0})
      for (double rel : {0.01, 0.05, 0.2, 0.5}) {
        const w::WaveParameters p = w::wave_parameters(h, rel * h, T, 0.0);
        if (p.H >= p.breaking_height) continue;
        const std::string fit = w::fitting_theory(p);
        EXPECT_TRUE(w::range_warnings(fit, p).empty())
            << fit << " at h = " << h << ", T = " << T << ", H/h = " << rel
            << ", Ursell = " << p.ursell << ", kH/2 = " << p.k * p.H / 2.0;
      }
}

TEST(WavesTool, ReadmeExampleRunsForTheDemoFlume) {
  WorkDir dir;
  for (const char* f : {"flume.nml", "waves.nml"})
    std::filesystem::copy_file(std::filesystem::path(TESSOLA_SOURCE_DIR) / "examples/flume" / f,
                               dir / f);
  std::ostringstream o, e;
  ASSERT_EQ(tessola::meshgen::run_meshgen({"flume.nml"}, o, e), 0) << e.str();
  ASSERT_EQ(w::run_waves({"waves.nml"}, o, e), 0) << e.str();
  tessola::Model m;
  read_wave_series(m);
  read_paddle_series(m);
  EXPECT_GT(m.boundary.nser, 1000);
  EXPECT_GT(m.boundary.npad, 1000);
}
