// compute_stresses on a tiny model: the laminar stresses of a known flow, the selectors, the masks
// of empty and closed cells, and the log-law gradient next to a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/tiny_model.hpp"
#include "turbulence/turbulence.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {
namespace {

constexpr double kDx = 0.1, kDy = 0.05;

struct StressModel {
  Model m;
  std::ostringstream console;
  StressModel(int kemodel_code, int kl = kSidePeriodic, int kb = kSidePeriodic) {
    m.p.RHOF = 1000.0;
    m.p.XNU = 1e-6;
    m.p.KL = m.p.KR = kl;
    m.p.KB = m.p.KT = kb;
    test::make_tiny_model(m, 7, 6, kDx, kDy);
    m.derived.xmu = m.p.XNU * m.p.RHOF;
    m.console = &console;
    m.run.kemodel_code = kemodel_code;
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      m.f.F[ij] = 1.0;
      m.f.k[ij] = 1e-4;
      m.f.Ep[ij] = 1e-5;
      m.f.NuT[ij] = 1e-3;
    }
  }
  // A marker in the six stress fields, to see which ones the kernel wrote.
  void mark(double v) {
    for (RField* t :
         {&m.f.tauxx, &m.f.tauyy, &m.f.tauxy, &m.f.tauxxturb, &m.f.tauyyturb, &m.f.tauxyturb})
      t->fill(v);
  }
};

// Laminar stresses of u = a*x + b*y, v = -a*y on a uniform mesh: tauxx = 2 mu a,
// tauyy = -2 mu a, tauxy = mu b in the interior; the turbulent stresses are not touched.
TEST(compute_stresses, LaminarStressesOfALinearFlow) {
  StressModel s(kKeCodeNone);
  Model& m = s.m;
  const double a = 0.3, b = 2.0;
  for (int j = 1; j <= m.g.jmax; ++j)
    for (int i = 1; i <= m.g.imax; ++i) {
      m.f.U(i, j) = a * m.g.x[i] + b * m.g.yj[j];
      m.f.V(i, j) = -a * m.g.y[j];
    }
  s.mark(7.0);
  m.g.AC(5, 4) = 0.0;  // a closed cell: no stresses
  compute_stresses(m);
  const double mu = m.derived.xmu;
  for (int j = 2; j <= m.g.jm1 - 1; ++j)
    for (int i = 2; i <= m.g.im1 - 1; ++i) {
      const bool closed = i == 5 && j == 4;
      EXPECT_NEAR(m.f.tauxx(i, j), closed ? 0.0 : 2.0 * mu * a, 1e-12) << i << "," << j;
      EXPECT_NEAR(m.f.tauyy(i, j), closed ? 0.0 : -2.0 * mu * a, 1e-12) << i << "," << j;
      EXPECT_NEAR(m.f.tauxy(i, j), closed ? 0.0 : mu * b, 1e-12) << i << "," << j;
      EXPECT_EQ(m.f.tauxxturb(i, j), 7.0);
      EXPECT_EQ(m.f.tauyyturb(i, j), 7.0);
      EXPECT_EQ(m.f.tauxyturb(i, j), 7.0);
    }
}

// Velocity differences across an empty cell or a dry one are no gradients.
TEST(compute_stresses, NoGradientAcrossEmptyOrDryCells) {
  for (bool empty : {true, false}) {
    StressModel s(kKeCodeNone);
    Model& m = s.m;
    for (int j = 1; j <= m.g.jmax; ++j)
      for (int i = 1; i <= m.g.imax; ++i) m.f.U(i, j) = 0.5 * m.g.x[i];
    if (empty)
      m.f.nf(4, 3) = kNfEmpty;
    else
      m.f.F(4, 3) = 0.0;
    compute_stresses(m);
    EXPECT_EQ(m.f.tauxx(4, 3), 0.0);  // its own left and right faces
    EXPECT_EQ(m.f.tauxx(5, 3), 0.0);  // uses U of (4,3) on its left face
    EXPECT_NEAR(m.f.tauxx(3, 3), 2.0 * m.derived.xmu * 0.5, 1e-12);
    EXPECT_NEAR(m.f.tauxx(4, 4), 2.0 * m.derived.xmu * 0.5, 1e-12);
  }
}

// A cell without dissipation has no stresses under a turbulence closure; a selector the
// kernel does not know leaves all six fields alone.
TEST(compute_stresses, ZeroDissipationAndUnknownSelector) {
  for (int code : {kKeCodeStandard, kKeCodeAnisotropic}) {
    StressModel s(code);
    s.m.f.U.fill(0.2);
    s.m.f.Ep(4, 3) = 0.0;
    s.mark(7.0);
    compute_stresses(s.m);
    for (RField* t : {&s.m.f.tauxx, &s.m.f.tauyy, &s.m.f.tauxy, &s.m.f.tauxxturb, &s.m.f.tauyyturb,
                      &s.m.f.tauxyturb})
      EXPECT_EQ((*t)(4, 3), 0.0) << code;
    // Isotropic part of a uniform flow: -2/3 rho k in the normal stresses.
    EXPECT_NEAR(s.m.f.tauxxturb(3, 3), -2.0 / 3.0 * 1000.0 * 1e-4, 1e-12);
  }
  Model m;
  test::make_tiny_model(m, 7, 6, kDx, kDy);
  m.f.tauxx.fill(7.0), m.f.tauxyturb.fill(7.0);
  m.f.U.fill(0.1), m.f.Ep.fill(1.0), m.f.F.fill(1.0);
  StressTerms terms;
  terms.xmu = 1e-3, terms.XNU = 1e-6, terms.RHOF = 1000.0;
  terms.stress_model = 107;
  compute_stresses(mesh_view(m), porous_view(m),
                   SideTypes{kSideFreeSlip, kSideFreeSlip, kSideFreeSlip, kSideFreeSlip},
                   flow_view(m), turbulence_view(m), stress_fields(m), terms, std::cout);
  EXPECT_EQ(m.f.tauxx(3, 3), 7.0);
  EXPECT_EQ(m.f.tauxyturb(3, 3), 7.0);
}

// Simple shear u = g*y away from walls: the linear closure gives rho nuT g at the corners;
// the anisotropic one adds the quadratic terms with its strain-dependent coefficients.
TEST(compute_stresses, SimpleShearUnderBothClosures) {
  const double g = 0.8, k = 1e-4, eps = 1e-5, nut = 1e-3, rho = 1000.0;
  for (int code : {kKeCodeStandard, kKeCodeAnisotropic}) {
    StressModel s(code);
    Model& m = s.m;
    for (int j = 1; j <= m.g.jmax; ++j)
      for (int i = 1; i <= m.g.imax; ++i) m.f.U(i, j) = g * m.g.yj[j];
    compute_stresses(m);
    const double L2 = k * k * k / (eps * eps), S = k / eps * g;
    const double c2 = -1.0 / (2.0 * S * S + 58.5), c3 = 1.0 / (3.0 * S * S + 370.4);
    const double sq = g * g / 3.0;
    // Normal stresses: the isotropic part, plus for the anisotropic closure
    // L2 (c1 (-0) + c2 (b - s) + c3 (-s)) in xx and L2 (c2 (-s) + c3 (b - s)) in yy.
    const double xx = rho * (-2.0 / 3.0 * k +
                             (code == kKeCodeAnisotropic ? L2 * (c2 * (g * g - sq) - c3 * sq) : 0));
    const double yy =
        rho *
        (-2.0 / 3.0 * k + (code == kKeCodeAnisotropic ? L2 * (-c2 * sq + c3 * (g * g - sq)) : 0));
    EXPECT_NEAR(m.f.tauxxturb(4, 3), xx, 1e-9 * std::fabs(xx)) << code;
    EXPECT_NEAR(m.f.tauyyturb(4, 3), yy, 1e-9 * std::fabs(yy)) << code;
    EXPECT_NEAR(m.f.tauxyturb(4, 3), rho * nut * g, 1e-9) << code;
    EXPECT_NEAR(m.f.tauxy(4, 3), m.derived.xmu * g + rho * nut * g, 1e-9) << code;
  }
}

// Next to a rigid bottom the centre's shear strain is the log-law gradient u*/(0.41 d) of the
// centre velocity, whatever the velocity differences say: it shows in the normal stresses of
// the anisotropic closure. The shear stress at the cell's corner, a whole cell above the
// wall, follows the velocity difference of the two rows around it: none in a uniform flow,
// rho nuT g in a shear g, under both closures. The corner under a rigid top lies on the wall
// and keeps its plain gradient too (the momentum step takes the wall stress there itself).
TEST(compute_stresses, WallCellTakesTheLogLawGradientAtItsCentreOnly) {
  const double rho = 1000.0, k = 1e-4, eps = 1e-5, nut = 1e-3, d = 0.5 * kDy;
  {
    StressModel s(kKeCodeAnisotropic, kSidePeriodic, kSideNoSlip);
    Model& m = s.m;
    m.f.U.fill(0.1);  // no velocity differences at all
    compute_stresses(m);
    const double a = friction_velocity(false, 9.0, 0.1, d, 1e-6, 0.41, 0.0) / (0.41 * d);
    const double L2 = k * k * k / (eps * eps), S = k / eps * a, b = a * a;
    const double c2 = -1.0 / (2.0 * S * S + 58.5), c3 = 1.0 / (3.0 * S * S + 370.4);
    const double xx = rho * (-2.0 / 3.0 * k + L2 * (c2 * (2.0 * b / 3.0) - c3 * b / 3.0));
    EXPECT_NEAR(m.f.tauxxturb(4, 2), xx, 1e-9 * std::fabs(xx));
    EXPECT_NEAR(m.f.tauxxturb(4, 3), rho * (-2.0 / 3.0 * k), 1e-12);  // away from the wall
    for (int j = 2; j <= 5; ++j) EXPECT_EQ(m.f.tauxyturb(4, j), 0.0) << "row " << j;
  }
  const double g = 0.8;
  for (int code : {kKeCodeStandard, kKeCodeAnisotropic}) {
    StressModel s(code, kSidePeriodic, kSideNoSlip);
    Model& m = s.m;
    for (int j = 1; j <= m.g.jmax; ++j)
      for (int i = 1; i <= m.g.imax; ++i) m.f.U(i, j) = 0.1 + g * m.g.yj[j];
    compute_stresses(m);
    for (int j = 2; j <= 4; ++j)
      EXPECT_NEAR(m.f.tauxyturb(4, j), rho * nut * g, 1e-9) << code << " row " << j;
  }
}

}  // namespace
}  // namespace tessola
