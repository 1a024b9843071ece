// Waves generated on the right side are the mirror image of the same waves
// generated on the left: a short flume run both ways, the water column of
// every column compared with its mirror image through the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/wave_case.hpp"

namespace tessola {
namespace {

// 4 m long, 0.4 m deep; H = 0.05 m, T = 1.5 s (L = 2.6 m).
const std::string kMesh = test::flat_flume_mesh("short flume", "4.0");

std::string waves(bool right) {
  return std::string(
             "&WAVES\n THEORY = 'stokes5', HEIGHT = 0.05, PERIOD = 1.5\n"
             " DURATION = 12.0, TIME_STEP = 0.01, RAMP = 1.5\n/\n"
             "&GENERATOR\n KIND = '") +
         (right ? "both', SIDE = 'right'" : "static', SIDE = 'left'") +
         ", PADDLE_BEGIN = 0.0, PLOTS = F\n/\n";
}

std::string flume_case(bool right, const std::string& method) {
  return std::string("mirror\n&NUMERIC_PARAMETER\n DELT = 1.0e-3, TWFIN = 8.0\n") +
         (right ? " KL = 1, KR = 6" : " KL = 6, KR = 1") +
         ", KB = 1, KT = 1\n CON = 0.3, FCVLIM = 0.45, DTMAX = 5.0e-3\n/\n"
         "&FLUID_PARAMETER\n XNU = 1.0e-6, RHOF = 1000.0\n/\n"
         "&WAVE_PARAMETER\n WAVE_TYPE = 'static-paddle', AA = 1.0, H0 = 0.4" +
         (right ? ", WAVE_GENERATION_SIDE = 'right', AA1 = 0.0, PADDLE_MAX = 0.0" : "") +
         "\n/\n&FREESURFACE_TRACKING\n FREESURFACE_METHOD = '" + method + "'\n/\n";
}

// Water column of every interior column at the end of every cycle, the
// right-side run's columns put back in mirror order.
struct Columns {
  std::vector<std::vector<double>> h;
  std::vector<double> t;
  bool finished = false;
};

Columns run(bool right, const std::string& method, double twfin) {
  Columns c;
  const auto r = test::run_wave_texts(kMesh, waves(right), flume_case(right, method), 1.0, twfin,
                                      [&](const Model& m) {
                                        const Geometry& g = m.g;
                                        std::vector<double> h;
                                        for (int k = 2; k <= g.im1; ++k) {
                                          const int i = right ? g.imax + 1 - k : k;
                                          double s = 0.0;
                                          for (int j = 2; j <= g.jm1; ++j)
                                            s += m.f.F(i, j) * g.dely[j];
                                          h.push_back(s);
                                        }
                                        c.h.push_back(h);
                                        c.t.push_back(m.run.t);
                                      });
  c.finished = r.finished;
  return c;
}

TEST(WaveMirror, RightGenerationIsTheMirrorImageOfTheLeft) {
  // Both surface methods: the geometric surface and the single-valued
  // elevation (which blew up in front of a right-side generator).
  for (const std::string method : {"young", "vof-eta"}) {
    SCOPED_TRACE(method);
    test::WorkDir dir;
    const double twfin = 4.5;
    const Columns L = run(false, method, twfin);
    const Columns R = run(true, method, twfin);
    EXPECT_TRUE(L.finished);
    EXPECT_TRUE(R.finished);
    // Mirror images take the same steps: both runs have as many cycles, each cycle ends at
    // the same time in both, and every cycle of the run is compared.
    EXPECT_EQ(L.h.size(), R.h.size());
    const std::size_t n = std::min(L.h.size(), R.h.size());
    ASSERT_GT(n, 0u);
    std::size_t compared = 0;
    double worst = 0.0, at = 0.0;
    int column = 0;
    for (; compared < n; ++compared) {
      const std::size_t k = compared;
      if (std::abs(L.t[k] - R.t[k]) > 1e-9) break;
      for (std::size_t i = 0; i < L.h[k].size(); ++i) {
        const double d = std::abs(L.h[k][i] - R.h[k][i]);
        if (d > worst) worst = d, at = L.t[k], column = static_cast<int>(i) + 2;
      }
    }
    std::printf(
        "%s: %zu of %zu / %zu cycles (left / right) compared, to t = %.4f / %.4f; largest column "
        "difference %.3g m at t = %.3f s, column %d\n",
        method.c_str(), compared, L.h.size(), R.h.size(), L.t[n - 1], R.t[n - 1], worst, at,
        column);
    if (compared < n)
      ADD_FAILURE() << "the runs fell out of step at cycle " << compared
                    << ": t = " << L.t[compared] << " / " << R.t[compared];
    // The compared span reaches the final time, to within one step (DTMAX of the case).
    ASSERT_GT(compared, 0u);
    EXPECT_GE(L.t[compared - 1], twfin - 5.0e-3);
    EXPECT_LT(worst, 0.01 * 0.05);
  }
}

}  // namespace
}  // namespace tessola
