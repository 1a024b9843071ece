// Waves in coarse flumes, end to end: the static generating boundary with
// absorption makes the target height and keeps the mean level, its mirror
// image on the right side and the surface-elevation method give the same
// waves, the absorbing piston paddle makes the waves without wandering off, a
// piston swinging across a face keeps the tank's water, and the two wave
// examples run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/errors.hpp"
#include "driver/run.hpp"
#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/wave_case.hpp"

namespace tessola {
namespace {

using test::mean_wave_height;
using test::run_wave_texts;

// A flat flume 10 m long, 0.4 m deep; H = 0.05 m, T = 1.5 s (L = 2.6 m),
// about 30 cells per wavelength and 5 per wave height.
const std::string kMesh = test::flat_flume_mesh("flat flume", "10.0");

std::string waves(const std::string& side, const std::string& kind, double begin) {
  std::ostringstream o;
  o << "&WAVES\n THEORY = 'stokes5', HEIGHT = 0.05, PERIOD = 1.5\n"
    << " DURATION = 20.0, TIME_STEP = 0.01, RAMP = 3.0\n/\n"
    << "&GENERATOR\n KIND = '" << kind << "', SIDE = '" << side << "', PADDLE_BEGIN = " << begin
    << ", PLOTS = F\n/\n";
  return o.str();
}

// Gauges at 1.5, 2.5, 3.5 and 4.5 m from the generator; a sponge over the last
// 3 m (columns beyond x = 7 m) on the far side.
std::string flume_case(const std::string& wave_keys, int kl, int kr, const std::string& sponge,
                       const std::string& gauges, const std::string& method = "young") {
  return "flume\n&NUMERIC_PARAMETER\n DELT = 1.0e-3, TWFIN = 12.0\n KL = " + std::to_string(kl) +
         ", KR = " + std::to_string(kr) +
         ", KB = 1, KT = 1\n CON = 0.3, FCVLIM = 0.45, DTMAX = 5.0e-3\n/\n"
         "&FLUID_PARAMETER\n XNU = 1.0e-6, RHOF = 1000.0\n/\n"
         "&WAVE_PARAMETER\n " +
         wave_keys + "\n/\n&SPONGELAYER\n " + sponge +
         "\n/\n&FREESURFACE_TRACKING\n FREESURFACE_METHOD = '" + method +
         "'\n/\n"
         "&SENSOR_FREESURFACE\n SENSOR_FREESURFACEON = T, NUM_FS_SENSOR = 4\n XOUT_FS = " +
         gauges + "\n TEND_FS_SENSOR = 12.0, FREQ_FS_SENSOR = 0.02\n/\n";
}

// Heights of the four gauges after the ramp, while the waves have reached them.
std::vector<double> heights(const test::WaveCaseResult& r) {
  std::vector<double> H;
  for (std::size_t n = 0; n < r.gauge_t.size(); ++n)
    H.push_back(mean_wave_height(r.gauge_t[n], r.gauge_h[n], 7.0, 12.0));
  return H;
}

TEST(WaveFlumeValidation, StaticPaddleItsMirrorImageAndTheElevationMethodMakeTheTargetHeight) {
  std::vector<double> left, right;
  double mwl = 0.0;
  {
    test::WorkDir dir;
    const auto r = run_wave_texts(
        kMesh, waves("left", "static", 0.0),
        flume_case("WAVE_TYPE = 'static-paddle', AA = 1.0", 6, 1,
                   "SPONGE_LAYER = 'right-boundary', ISP2 = 88", "1.5, 2.5, 3.5, 4.5"),
        1.0, 12.0);
    ASSERT_TRUE(r.finished) << r.console.substr(r.console.size() > 3000 ? r.console.size() - 3000
                                                                        : 0);
    ASSERT_EQ(r.gauge_t.size(), 4u);
    left = heights(r);
    // Mean level at the first gauge over the last four periods.
    double s = 0.0;
    int n = 0;
    for (std::size_t k = 0; k < r.gauge_t[0].size(); ++k)
      if (r.gauge_t[0][k] >= 6.0) s += r.gauge_h[0][k] - 0.4, ++n;
    mwl = s / n;
  }
  {
    test::WorkDir dir;
    const auto r = run_wave_texts(
        kMesh, waves("right", "both", 0.0),
        flume_case("WAVE_TYPE = 'static-paddle', WAVE_GENERATION_SIDE = 'right', AA = 1.0, "
                   "AA1 = 0.0, PADDLE_MAX = 0.0",
                   1, 6, "SPONGE_LAYER = 'left-boundary', ISP = 38", "5.5, 6.5, 7.5, 8.5"),
        1.0, 12.0);
    ASSERT_TRUE(r.finished);
    right = heights(r);
    std::reverse(right.begin(), right.end());
  }
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    // Coarse cells lose a few per cent of the height over the first wavelengths.
    EXPECT_NEAR(left[n], 0.05, 0.1 * 0.05);
    // The mirrored flume damps its far end with a left-side sponge, which
    // sends back a little more than the right-side one: a few per cent of
    // partial standing wave on top of the mirror image.
    EXPECT_NEAR(right[n], left[n], 0.05 * left[n]);
  }
  EXPECT_LT(std::abs(mwl), 0.05 * 0.05);

  // The single-valued surface elevation (its still level H0 given) makes the
  // same waves as the geometric surface.
  {
    test::WorkDir dir;
    const auto r = run_wave_texts(
        kMesh, waves("left", "static", 0.0),
        flume_case("WAVE_TYPE = 'static-paddle', AA = 1.0, H0 = 0.4", 6, 1,
                   "SPONGE_LAYER = 'right-boundary', ISP2 = 88", "1.5, 2.5, 3.5, 4.5", "vof-eta"),
        1.0, 12.0);
    ASSERT_TRUE(r.finished);
    const std::vector<double> eta = heights(r);
    for (std::size_t n = 0; n < 4; ++n) {
      std::printf("gauge %zu: young %.5f m, vof-eta %.5f m\n", n + 1, left[n], eta[n]);
      EXPECT_NEAR(eta[n], left[n], 0.05 * left[n]) << "gauge " << n + 1;
    }
    EXPECT_TRUE(std::filesystem::exists("eta"));
  }
}

TEST(WaveFlumeValidation, AbsorbingPistonPaddleMakesTheWavesAndStaysNearItsRest) {
  test::WorkDir dir;
  const auto r = run_wave_texts(
      kMesh, waves("left", "piston", 0.5),
      flume_case("WAVE_TYPE = 'dynamic-paddle', AA1 = 1.0, H0 = 0.4, PADDLE_BEGIN = 0.5, "
                 "PADDLE_MAX = 1.0",
                 1, 1, "SPONGE_LAYER = 'right-boundary', ISP2 = 88", "2.0, 3.0, 4.0, 5.0") +
          "&SENSOR_DYNAMICPADDLE\n SENSOR_DYNAMICPADDLEON = T\n/\n",
      1.0, 12.0);
  ASSERT_TRUE(r.finished) << r.console.substr(r.console.size() > 3000 ? r.console.size() - 3000
                                                                      : 0);
  // The absorbing law takes the long-wave ratio of velocity to elevation and
  // measures the elevation three columns ahead of the paddle, so at kh = 1 the
  // waves come out a few per cent low; the coarse cells lose a few more.
  for (double H : heights(r)) {
    EXPECT_GT(H, 0.85 * 0.05);
    EXPECT_LT(H, 1.05 * 0.05);
  }
  // The paddle record: t, water column, position, velocity, force, power.
  std::ifstream rec("DynamicPaddle/heig_at_wave_paddle");
  double v[6], xmin = 1e9, xmax = -1e9;
  int records = 0;
  while (rec >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5]) {
    xmin = std::min(xmin, v[2]), xmax = std::max(xmax, v[2]);
    ++records;
  }
  EXPECT_GT(records, 1000);
  const double stroke = 0.0526;
  EXPECT_GT(xmin, 0.5 - stroke);
  EXPECT_LT(xmax, 0.5 + stroke);
  EXPECT_GT(std::filesystem::file_size("DynamicPaddle/hle.dat"), 1000u);
}

// A piston resting on a face crosses it twice a period. On its way back it
// uncovers a sliver of the column behind the face, a few thousandths of a cell
// wide: that sliver must open as water, not as a void at the saturation
// pressure that the column in front fills under its hydrostatic head, which
// overfills it and has the clean-up clip the excess away once a period.
TEST(WavePaddle, PistonCrossingBackOverAFaceKeepsTheWater) {
  test::WorkDir dir;
  // A tank 3.04 m long with faces every 8 cm: the paddle rests on the face
  // x = 0.48 m and swings about 1 cm either side of it.
  const std::string wave_text =
      "&WAVES\n THEORY = 'stokes5', HEIGHT = 0.02, PERIOD = 1.0\n"
      " DURATION = 8.0, TIME_STEP = 0.01, RAMP = 1.0\n/\n"
      "&GENERATOR\n KIND = 'piston', SIDE = 'left', PADDLE_BEGIN = 0.48, PLOTS = F\n/\n";
  const std::string case_text =
      "tank\n&NUMERIC_PARAMETER\n DELT = 1.0e-3, TWFIN = 6.0\n KL = 1, KR = 1, KB = 1, KT = 1\n"
      " CON = 0.3, FCVLIM = 0.45, DTMAX = 5.0e-3\n/\n"
      "&FLUID_PARAMETER\n XNU = 1.0e-6, RHOF = 1000.0\n/\n"
      "&WAVE_PARAMETER\n WAVE_TYPE = 'dynamic-paddle', AA1 = 0.0, H0 = 0.4,\n"
      " PADDLE_BEGIN = 0.48, PADDLE_MAX = 0.96\n/\n"
      "&FREESURFACE_TRACKING\n FREESURFACE_METHOD = 'young'\n/\n";
  // Water in the tank, and the largest change of it in a cycle that takes the
  // front back over the face.
  double water = -1.0, ip_last = 0.0, worst_change = 0.0;
  int crossings_back = 0;
  const auto watch = [&](const Model& m) {
    const Geometry& g = m.g;
    double w = 0.0;
    for (int j = 2; j <= g.jm1; ++j)
      for (int i = 2; i <= g.im1; ++i) w += m.f.F(i, j) * g.AC(i, j) * g.delx[i] * g.dely[j];
    if (ip_last > 0.0 && m.run.ipaddle < ip_last) {
      ++crossings_back;
      worst_change = std::max(worst_change, std::fabs(w - water));
    }
    ip_last = m.run.ipaddle;
    water = w;
  };
  const auto r =
      run_wave_texts(test::flat_flume_mesh("tank", "3.04"), wave_text, case_text, 1.0, 6.0, watch);
  ASSERT_TRUE(r.finished) << r.console.substr(r.console.size() > 3000 ? r.console.size() - 3000
                                                                      : 0);
  EXPECT_GE(crossings_back, 4);  // the case does what it is for
  // The void took some 7e-5 m^2 a crossing; what the paddle sweeps in a cycle
  // at its fastest is about 1e-5 m^2.
  EXPECT_LT(worst_change, 1e-5);
}

TEST(WaveExamples, BreakwaterRunsCoarse) {
  test::WorkDir dir;
  const auto r =
      test::run_wave_case(std::string(TESSOLA_SOURCE_DIR) + "/examples/breakwater", 3.0, 6.0);
  ASSERT_TRUE(r.finished);
  EXPECT_NE(r.console.find("terminated normally"), std::string::npos);
  ASSERT_EQ(r.gauge_t.size(), 6u);
  // The first waves (H = 0.08 m after a 4 s ramp) have reached the gauge at 2 m.
  double lo = 1.0, hi = 0.0;
  for (std::size_t k = 0; k < r.gauge_t[0].size(); ++k)
    if (r.gauge_t[0][k] >= 4.0)
      lo = std::min(lo, r.gauge_h[0][k]), hi = std::max(hi, r.gauge_h[0][k]);
  EXPECT_GT(hi - lo, 0.06);
  EXPECT_LT(hi - lo, 0.10);
}

TEST(WaveExamples, SolitaryBeachRunsCoarse) {
  test::WorkDir dir;
  const auto r =
      test::run_wave_case(std::string(TESSOLA_SOURCE_DIR) + "/examples/solitary-beach", 2.0, 4.0);
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.gauge_t.size(), 6u);
  // The crest passes the gauge at 4 m: 0.3 m + about 0.06 m.
  double top = 0.0;
  for (double h : r.gauge_h[2]) top = std::max(top, h);
  EXPECT_GT(top, 0.3 + 0.045);
  EXPECT_LT(top, 0.3 + 0.075);
}

TEST(WaveGeneration, DryGeneratingSideIsRefused) {
  test::WorkDir dir;
  MeshData md = test::uniform_mesh(6, 5, 0.1, 0.1);
  test::write_case_dir(dir.path(), md);
  dir.write("info_ext.in", "1 7 2 1.0\n");
  dir.write("eta_ext.in", "0 0\n1 0\n");
  dir.write("u_ext.in", "0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n");
  dir.write("v_ext.in", "0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n");
  dir.write("case.nml",
            "dry\n&NUMERIC_PARAMETER\n DELT=0.01, TWFIN=0.05, KL=6 /\n"
            "&WAVE_PARAMETER\n WAVE_TYPE='static-paddle', AA=1 /\n"
            "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='young' /\n");
  Model m;
  std::ostringstream console;
  m.console = &console;
  EXPECT_THROW(run_program(m, "case.nml"), StopExecution);
  EXPECT_NE(console.str().find("holds no water"), std::string::npos) << console.str();

  // Too few velocity rows for the mesh: the series file is named.
  dir.write("info_ext.in", "1 3 2 1.0\n");
  Model m2;
  m2.console = &console;
  try {
    run_program(m2, "case.nml");
    ADD_FAILURE() << "accepted";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("info_ext.in"), std::string::npos);
  }
}

}  // namespace
}  // namespace tessola
