// Steady channel flows driven by a body force GX along a channel periodic in x, run through
// the whole cycle (new-cycle step, projection, stresses, turbulence, free surface):
//   laminar   closed channel, no-slip bottom and top, KEMODEL "none": the Poiseuille
//             parabola u = GX/(2 nu) y (h - y);
//   turbulent open channel 0.1 m deep, smooth or rough bottom, free surface on top, both
//             k-epsilon models: the law of the wall with u* = sqrt(GX h).
// These are long runs (minutes of simulated time on a coarse mesh): ctest label
// "validation".
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_conditions.hpp"
#include "driver/initialize.hpp"
#include "driver/run.hpp"
#include "mesh/geometry.hpp"
#include "model/options.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"
#include "time/new_cycle.hpp"
#include "turbulence/reynolds_stresses.hpp"
#include "turbulence/turbulence.hpp"

namespace tessola {
namespace {

struct ChannelSpec {
  int cols = 4, water_rows = 20, air_rows = 0;
  double dx = 0.05, dy = 0.005;
  double first_row = 0.0;     // height of the row on the bed when it differs from dy
  double surface_fill = 0.0;  // water in the row above the full rows, a fraction of the row
  double GX = 1e-3, UI = 0.0, twfin = 60.0, dtmax = 0.05, EDDYCOEF = 50.0;
  int KB = kSideNoSlip, KT = kSideNoSlip;
  std::string kemodel = "none";
  bool rough = false;
  double SD = 0.0;
  int NKS = 0;
};

struct Channel {
  test::WorkDir dir;  // the surface step keeps its log in the working directory
  Model m;
  std::ostringstream console;
  bool finite = true, k_nonnegative = true;

  explicit Channel(const ChannelSpec& s) {
    Params& p = m.p;
    p.RHOF = 1000.0;
    p.XNU = 1.0e-6;
    p.GX = s.GX;
    p.GY = -9.81;
    p.KL = p.KR = kSidePeriodic;
    p.KB = s.KB;
    p.KT = s.KT;
    p.AUTOT = 1.0;
    p.CON = 0.3;
    p.FCVLIM = 0.45;
    p.DELT = 1e-3;
    p.DTMAX = s.dtmax;
    p.TWFIN = s.twfin;
    p.UI = s.UI;
    p.KEMODEL = s.kemodel;
    p.ROUGH_SOLID_BOUNDARY = s.rough;
    p.SD = s.SD;
    p.NKS = s.NKS;
    p.FREESURFACE_METHOD = "young";
    p.EDDYCOEF = s.EDDYCOEF;
    parse_options(p);
    test::make_tiny_model(m, s.cols + 2, s.water_rows + s.air_rows + 2, s.dx, s.dy);
    if (s.first_row > 0.0) {
      // Row 2 on the bed takes first_row, the rows above keep dy: the faces move up and the
      // centres, widths, interpolation weights and volumes follow them.
      Geometry& g = m.g;
      for (int j = 2; j <= g.jmax - 1; ++j) g.y[j] = s.first_row + s.dy * (j - 2);
      derive_coordinates(m);
      cell_metrics(m);
    }
    m.derived.dtmin = double(1.0e-4f) * p.DELT;
    youngs_allocate(m);
    youngs_setup(m);
    m.console = &console;
    test::fill_rows(m, s.water_rows + 1);
    if (s.surface_fill > 0.0)
      for (int i = 1; i <= m.g.imax; ++i) m.f.F(i, s.water_rows + 2) = s.surface_fill;
    initial_velocities(m);
    m.run.kemodel_code = s.kemodel == "k-epsilon"               ? kKeCodeStandard
                         : s.kemodel == "k-epsilon-anisotropic" ? kKeCodeAnisotropic
                                                                : kKeCodeNone;
    m.run.rough_code = s.rough ? kRoughCodeRough : kRoughCodeSmooth;
    if (m.kepsilon_on()) initial_turbulence(m);
    set_surface_flags(m);
    apply_boundary_conditions(m, kBcPlain);
    choose_methods(m);
  }

  void run() {
    for (;;) {
      new_cycle(m);
      if (m.run.stop_run) break;
      if (!run_cycle(m)) break;
      for (int ij = 1; ij <= m.g.ncells; ++ij) {
        if (!std::isfinite(m.f.U[ij]) || !std::isfinite(m.f.k[ij]) || !std::isfinite(m.f.Ep[ij]) ||
            !std::isfinite(m.f.NuT[ij]))
          finite = false;
        if (m.f.k[ij] < 0.0) k_nonnegative = false;
      }
      if (!finite) break;
    }
  }

  // Velocity of row j averaged over the columns, and the row's height above the bottom.
  double u_row(int j) const {
    double s = 0.0;
    for (int i = 2; i <= m.g.im1; ++i) s += m.f.Un(i, j);
    return s / (m.g.im1 - 1);
  }
  double y_row(int j) const { return m.g.yj[j] - m.g.y[1]; }
};

TEST(ChannelValidation, LaminarPoiseuilleProfile) {
  ChannelSpec s;
  s.water_rows = 20, s.dy = 0.0005, s.dx = 0.005;  // h = 1 cm
  s.GX = 1e-4, s.twfin = 60.0, s.dtmax = 0.05;     // u_max = GX h^2/(8 nu) = 1.25 mm/s
  Channel c(s);
  c.run();
  ASSERT_TRUE(c.finite);
  const double h = s.water_rows * s.dy, nu = c.m.p.XNU;
  const double umax = s.GX * h * h / (8.0 * nu);
  double worst = 0.0;
  for (int j = 2; j <= s.water_rows + 1; ++j) {
    const double y = c.y_row(j);
    const double want = s.GX / (2.0 * nu) * y * (h - y);
    worst = std::max(worst, std::fabs(c.u_row(j) - want) / umax);
  }
  std::printf("Poiseuille: worst deviation %.4f of u_max after %d cycles\n", worst, c.m.run.ncyc);
  for (int j = 2; j <= s.water_rows + 1; ++j) {
    const double y = c.y_row(j);
    std::printf("  y/h %.3f u %.6f exact %.6f\n", y / h, c.u_row(j),
                s.GX / (2.0 * nu) * y * (h - y));
  }
  EXPECT_LT(worst, 0.01);
}

struct LogLawCase {
  const char* kemodel;
  bool rough;
};

class ChannelLogLawValidation : public ::testing::TestWithParam<LogLawCase> {};

// Two interior columns (one column wide once the periodic seam is counted, so the profile is
// the fully developed one), EDDYCOEF = 1 (the default 50 nu would damp the eddy viscosity of
// this channel, about 1e-4 m^2/s, by a fifth), 1200 s: the flow is steady after about 1000 s
// (a 24,000-cycle run of a 4 x 15 mesh, a second or two).
//
// The mesh a wall law asks for (the validation case's): a 2 cm row on the bed puts its centre,
// where the wall functions act, 1 cm off the bed: y+ = 99 for the smooth bed (the middle of
// the log layer's 30-300), twice the roughness height of the rough bed, and 0.1 h, inside the
// layer where the law of the wall holds. Eight rows about 1 cm high above it. With 20 rows of 5 mm
// the first centre sits at y+ = 25, in the buffer layer, and half a roughness height above the
// rough bed: +5.8 % and +7.3 %, finer rows of one height no better. The same equations solved
// finely in one column (validation/channel-flow/kepsilon_column.py) lie +3.8 % (smooth) and +4.4 %
// (rough) above the law with the wall functions at 2.5 mm, +2.3 % and +2.2 % at 1 cm; the
// mesh adds some 2 % to the first and 1 % to the second.
//
// The surface lies a tenth of a row above the top face of the full rows (h = 0.1 m): the
// free-surface conditions give the tangential faces of a surface cell the velocity of the full
// cell below it, so the water of the surface row passes its share of the driving force on to
// nothing. A surface on a cell face would make the whole top row such a row; a tenth of a row
// lets the flow carry all of it. The shear stress of every corner is checked against the
// balance rho u*^2 (1 - y/h) first: a loss of driving force near the surface shows there before
// it shows in the profile.
//
// Between 0.2 h and 0.8 h the smooth bed lies +3.3 % above the law of the wall, the rough bed
// +3.9 % above the rough law (both models alike): held to 3.5 % and 4 %. The old fault, a
// log-law gradient at the corner a cell above the bed, put the 20-row profiles at +11 % and
// +14 %. With four or more columns the flow still develops a cross-channel circulation near
// the surface and slows to a few per cent of the law.
TEST_P(ChannelLogLawValidation, OpenChannelFollowsTheLawOfTheWall) {
  const LogLawCase lc = GetParam();
  ChannelSpec s;
  const double h = 0.1;
  s.cols = 2, s.water_rows = 9, s.air_rows = 4, s.dx = 0.05;
  s.surface_fill = 0.1;
  s.first_row = 0.01975;  // centre 1 cm off the bed: y+ = 99, twice the rough bed's ks
  s.dy = (h - s.first_row) / (s.water_rows - 1 + s.surface_fill);
  s.EDDYCOEF = 1.0;
  s.KB = kSideNoSlip, s.KT = kSideFreeSlip;
  s.GX = 1e-3;  // u* = 0.01 m/s
  s.UI = 0.18;
  s.twfin = 1200.0;
  s.kemodel = lc.kemodel;
  s.rough = lc.rough;
  if (lc.rough) s.SD = 0.005, s.NKS = 1;  // ks = 5 mm
  Channel c(s);
  c.run();
  ASSERT_TRUE(c.finite);
  EXPECT_TRUE(c.k_nonnegative);
  const double nu = c.m.p.XNU, rho = c.m.p.RHOF;
  const double us = std::sqrt(s.GX * h), ks = s.SD * s.NKS;
  std::printf("%s %s: after %d cycles, t = %g\n", lc.kemodel, lc.rough ? "rough" : "smooth",
              c.m.run.ncyc, c.m.run.t);
  for (int j = 2; j <= s.water_rows + 1; ++j) {
    const double y = c.m.g.y[j] - c.m.g.y[1];  // the corner above row j
    EXPECT_NEAR(c.m.f.tauxy(2, j) / (rho * us * us), 1.0 - y / h, 0.01) << "y/h " << y / h;
  }
  double worst = 0.0;
  for (int j = 2; j <= s.water_rows + 1; ++j) {
    const double y = c.y_row(j);
    const double want =
        lc.rough ? us * std::log(30.0 * y / ks) / 0.41 : us * (std::log(y * us / nu) / 0.41 + 5.2);
    const double dev = (c.u_row(j) - want) / want;
    std::printf("  y/h %.3f u %.5f law %.5f dev %+.4f k %.3e nuT %.3e\n", y / h, c.u_row(j), want,
                dev, c.m.f.kn(3, j), c.m.f.NuTn(3, j));
    if (y > 0.2 * h && y < 0.8 * h) worst = std::max(worst, std::fabs(dev));
  }
  EXPECT_LT(worst, lc.rough ? 0.04 : 0.035);
}

INSTANTIATE_TEST_SUITE_P(Models, ChannelLogLawValidation,
                         ::testing::Values(LogLawCase{"k-epsilon", false},
                                           LogLawCase{"k-epsilon", true},
                                           LogLawCase{"k-epsilon-anisotropic", false},
                                           LogLawCase{"k-epsilon-anisotropic", true}),
                         [](const auto& test) {
                           return std::string(test.param.kemodel[9] == '-' ? "Anisotropic"
                                                                           : "Standard") +
                                  (test.param.rough ? "Rough" : "Smooth");
                         });

// The closures side by side on one flow: the open channel's velocity held at the law of the
// wall (smooth bed, u* = 0.01 m/s, h = 0.1 m) while the Reynolds-stress step, and in a second
// run the k-epsilon transport with its linear stresses, settle to their steady turbulence.
// The profiles are printed for the record; what is checked is that both settle to finite,
// positive values, the Reynolds stresses stay realisable, and the shear stress carries the
// sign of the shear (-uv > 0 over the log layer).
TEST(ChannelValidation, TurbulenceOfTheLawOfTheWallFlowWithEachClosure) {
  const double us = 0.01, dt = 0.005;
  const int steps = 60000;  // 300 s, thirty turnover times h/u*
  struct Profile {
    std::vector<double> y, k, uv, nut;
  };
  auto settle = [&](const std::string& kemodel) {
    ChannelSpec s;
    s.cols = 2, s.water_rows = 20, s.air_rows = 4, s.dy = 0.005, s.dx = 0.05;
    s.KB = kSideNoSlip, s.KT = kSideFreeSlip, s.EDDYCOEF = 1.0;
    s.kemodel = kemodel;
    Channel c(s);
    Model& m = c.m;
    Fields& f = m.f;
    const double nu = m.p.XNU;
    auto law = [&](double y) { return us * (std::log(y * us / nu) / 0.41 + 5.2); };
    for (int j = 1; j <= m.g.jmax; ++j)
      for (int i = 1; i <= m.g.imax; ++i) {
        f.U(i, j) = j >= 2 && j <= s.water_rows + 1 ? law(c.y_row(j)) : 0.0;
        f.Fn(i, j) = f.F(i, j);
        f.V(i, j) = 0.0;
      }
    m.run.delt = dt;
    std::vector<double> k_before(m.g.ncells + 1);
    double change = 0.0;
    for (int n = 0; n < steps; ++n) {
      for (int ij = 1; ij <= m.g.ncells; ++ij) {
        f.kn[ij] = f.k[ij], f.Epn[ij] = f.Ep[ij], f.NuTn[ij] = f.NuT[ij];
        f.uun[ij] = f.uu[ij], f.vvn[ij] = f.vv[ij], f.wwn[ij] = f.ww[ij], f.uvn[ij] = f.uv[ij];
      }
      if (n == steps - 200)
        for (int ij = 1; ij <= m.g.ncells; ++ij) k_before[ij] = f.k[ij];
      if (m.kepsilon_on()) {
        compute_stresses(m);
        k_epsilon_step(m);
      } else {
        reynolds_stress_step(m);
      }
    }
    Profile p;
    for (int j = 2; j <= s.water_rows + 1; ++j) {
      const double y = c.y_row(j);
      p.y.push_back(y);
      p.k.push_back(f.k(2, j));
      p.nut.push_back(f.NuT(2, j));
      // The k-epsilon shear stress of the linear closure: nuT dU/dy of the law.
      p.uv.push_back(m.kepsilon_on() ? -f.NuT(2, j) * us / (0.41 * y) : f.uv(2, j));
      change = std::max(change, std::fabs(f.k(2, j) - k_before[m.g.ij(2, j)]) / f.k(2, j));
      EXPECT_TRUE(std::isfinite(f.k(2, j)) && std::isfinite(f.uv(2, j)) &&
                  std::isfinite(f.NuT(2, j)))
          << kemodel << " row " << j;
      EXPECT_GT(f.k(2, j), 0.0) << kemodel << " row " << j;
      if (!m.kepsilon_on()) {
        EXPECT_LE(f.uv(2, j) * f.uv(2, j), f.uu(2, j) * f.vv(2, j)) << "row " << j;
      }
    }
    EXPECT_LT(change, 1e-3) << kemodel << ": not steady over the last second";
    return p;
  };
  const Profile rsm = settle("none"), ke = settle("k-epsilon");
  const double h = 0.1;
  std::printf(
      "law-of-the-wall channel, u* = %g m/s: y/h, k/u*^2 and -uv/u*^2 of the "
      "Reynolds-stress step (rsm) and of k-epsilon (ke); (1 - y/h) the equilibrium "
      "shear stress\n",
      us);
  std::printf("  %6s %9s %9s %9s %9s %9s %12s %12s\n", "y/h", "k rsm", "k ke", "-uv rsm", "-uv ke",
              "1-y/h", "nuT rsm", "nuT ke");
  for (std::size_t n = 0; n < rsm.y.size(); ++n) {
    const double y = rsm.y[n];
    std::printf("  %6.3f %9.4f %9.4f %9.4f %9.4f %9.4f %12.4e %12.4e\n", y / h,
                rsm.k[n] / (us * us), ke.k[n] / (us * us), -rsm.uv[n] / (us * us),
                -ke.uv[n] / (us * us), 1.0 - y / h, rsm.nut[n], ke.nut[n]);
    if (y > 0.2 * h && y < 0.8 * h) {
      EXPECT_GT(-rsm.uv[n], 0.0) << "y/h " << y / h;
    }
  }
}

}  // namespace
}  // namespace tessola
