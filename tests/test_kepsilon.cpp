// k_epsilon_step on a tiny model: the cells that take fixed values (closed, empty, next to a
// wall, porous next to a wall, no start-of-cycle k), the coefficient of each model with the
// limiter, the decay of a uniform field, and the copies into the boundary ring.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/options.hpp"
#include "support/tiny_model.hpp"
#include "turbulence/turbulence.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {
namespace {

constexpr double kDx = 0.1, kDy = 0.05;
const double kCmu = double(0.09f);

struct KeModel {
  Model m;
  std::ostringstream console;
  // A 5 x 4 interior full of still water, uniform turbulence; periodic sides unless given.
  explicit KeModel(int code, int kl = kSidePeriodic, int kb = kSidePeriodic) {
    m.p.RHOF = 1000.0;
    m.p.XNU = 1e-6;
    m.p.KL = m.p.KR = kl;
    m.p.KB = m.p.KT = kb;
    m.p.DELT = 0.01;
    test::make_tiny_model(m, 7, 6, kDx, kDy);
    m.console = &console;
    m.run.kemodel_code = code;
    m.p.KEMODEL = code == kKeCodeAnisotropic ? "k-epsilon-anisotropic" : "k-epsilon";
    parse_options(m.p);
    Constants& c = m.derived;
    c.cmu = kCmu, c.C1e = double(1.44f), c.C2e = double(1.92f), c.sige = double(1.3f);
    c.sigk = 1.0;
    c.uturb = 0.00125;
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      m.f.F[ij] = m.f.Fn[ij] = 1.0;
      m.f.k[ij] = m.f.kn[ij] = 1e-4;
      m.f.Ep[ij] = m.f.Epn[ij] = 1e-5;
      m.f.NuT[ij] = m.f.NuTn[ij] = 1e-3;
    }
  }
  double limited(double nt) const {
    const double E = m.p.EDDYCOEF, nu = m.p.XNU;
    return nt * nt * (1.0 - std::exp(-E * nu / std::max(1e-20, nt))) / (nu * E);
  }
};

bool finite_and_nonnegative(const Model& m) {
  for (int ij = 1; ij <= m.g.ncells; ++ij)
    if (!std::isfinite(m.f.k[ij]) || !std::isfinite(m.f.Ep[ij]) || !std::isfinite(m.f.NuT[ij]) ||
        m.f.k[ij] < 0.0)
      return false;
  return true;
}

// A uniform field in still water only decays: eps semi-implicitly, then k with the new eps;
// the eddy viscosity takes the model's coefficient (0.09, or 2/(3*7.4) without normal strain)
// and passes the limiter.
TEST(KEpsilon, UniformFieldDecaysWithEachModelsCoefficient) {
  for (int code : {kKeCodeStandard, kKeCodeAnisotropic}) {
    KeModel s(code);
    k_epsilon_step(s.m);
    const double dt = s.m.run.delt, k0 = 1e-4, e0 = 1e-5;
    const double e = e0 / (1.0 + dt * s.m.derived.C2e * e0 / k0);
    const double k = k0 + dt * (-e);
    const double c = code == kKeCodeAnisotropic ? (2.0 / 3.0) / 7.4 : kCmu;
    for (int j = 2; j <= 5; ++j)
      for (int i = 2; i <= 6; ++i) {
        EXPECT_DOUBLE_EQ(s.m.f.Ep(i, j), e) << code;
        EXPECT_DOUBLE_EQ(s.m.f.k(i, j), k) << code;
        EXPECT_DOUBLE_EQ(s.m.f.NuT(i, j), s.limited(c * k * k / e)) << code;
      }
    EXPECT_EQ(s.console.str(), "");
  }
}

// The limiter keeps a large eddy viscosity and squashes a small one towards nuT^2/(E nu).
TEST(KEpsilon, LimiterDampsSmallEddyViscosities) {
  KeModel s(kKeCodeStandard);
  const double nu = s.m.p.XNU, E = s.m.p.EDDYCOEF;
  EXPECT_NEAR(s.limited(1e3 * E * nu), 1e3 * E * nu, E * nu);
  EXPECT_NEAR(s.limited(1e-3 * E * nu), 1e-6 * E * nu, 1e-9 * E * nu);
  // The kernel applies it: a weak field gives a damped viscosity.
  for (int ij = 1; ij <= s.m.g.ncells; ++ij) s.m.f.kn[ij] = s.m.f.k[ij] = 1e-8;
  k_epsilon_step(s.m);
  const double raw = kCmu * s.m.f.k(3, 3) * s.m.f.k(3, 3) / s.m.f.Ep(3, 3);
  EXPECT_LT(s.m.f.NuT(3, 3), 0.5 * raw);
}

// Cells that take fixed values instead of transport.
TEST(KEpsilon, ClosedEmptyAndWallCells) {
  KeModel s(kKeCodeStandard, kSideFreeSlip,
            kSidePeriodic);  // free-slip side walls, periodic bottom and top
  Model& m = s.m;
  m.g.AC(4, 3) = 1e-6;      // closed
  m.f.nf(5, 4) = kNfEmpty;  // empty
  m.f.U.fill(0.0), m.f.V.fill(0.0);
  m.f.V(6, 2) = m.f.V(6, 1) = 0.2;  // flow along the right wall in the lowest row
  k_epsilon_step(m);
  EXPECT_EQ(m.f.k(4, 3), 0.0);
  EXPECT_EQ(m.f.Ep(4, 3), 0.0);
  EXPECT_EQ(m.f.NuT(4, 3), 0.0);
  EXPECT_EQ(m.f.k(5, 4), 0.0);
  EXPECT_EQ(m.f.NuT(5, 4), 0.0);
  // Still water along the left wall: the inflow scale and a tenth of the viscosity.
  const double nu = m.p.XNU, uturb = m.derived.uturb;
  EXPECT_EQ(m.f.k(2, 3), 0.5 * uturb * uturb);
  EXPECT_EQ(m.f.NuT(2, 3), 0.1 * nu);
  EXPECT_DOUBLE_EQ(m.f.Ep(2, 3), kCmu * m.f.k(2, 3) * m.f.k(2, 3) / (0.1 * nu));
  // Flow along the right wall: the log law with the centre velocity (0.2 + 0.2)/2.
  const double d = 0.5 * kDx;
  const double us = friction_velocity(false, 9.0, 0.2, d, nu, 0.41, 0.0);  // normal (-1, 0)
  EXPECT_DOUBLE_EQ(m.f.k(6, 2), us * us / std::sqrt(kCmu));
  EXPECT_DOUBLE_EQ(m.f.Ep(6, 2), std::fabs(us * us * us) / (0.41 * d));
  EXPECT_TRUE(finite_and_nonnegative(m));
}

// The log layer over a smooth bed, u* = 0.01 m/s, set up as the equilibrium solution of the
// equations: U = u*/kappa ln(E y u*/nu), k = u*^2/sqrt(cmu), eps = u*^3/(kappa y),
// nuT = kappa u* y, in one column of 24 rows 5 mm high; the stresses of the linear closure,
// then one short step. The shear stress is rho u*^2 at every corner, up to the differencing
// of the log profile. The rates of k and eps follow from the same differences worked out by
// hand: production from the two corners of the cell, rho nuT_c gamma_c^2 each with
// gamma_c = (U(j+1) - U(j))/dy, diffusion of eps from its face fluxes; k does not diffuse.
// Production then exceeds dissipation by 8 % at the third row and 2 % from the sixth on,
// and in the eps equation production, destruction and diffusion nearly cancel.
TEST(KEpsilon, LogLayerEquilibriumIsNearlySteady) {
  Model m;
  std::ostringstream console;
  m.p.RHOF = 1000.0, m.p.XNU = 1e-6;
  m.p.KL = m.p.KR = kSidePeriodic, m.p.KB = m.p.KT = kSideNoSlip;
  m.p.DELT = 1e-4;
  m.p.KEMODEL = "k-epsilon";
  m.p.EDDYCOEF = 1.0;
  parse_options(m.p);
  const double dy = 0.005, us = 0.01, nu = 1e-6, kappa = 0.41, rho = 1000.0;
  test::make_tiny_model(m, 4, 26, 0.05, dy);
  m.console = &console;
  m.derived.xmu = nu * rho;
  m.run.kemodel_code = kKeCodeStandard;
  Constants& c = m.derived;
  c.cmu = kCmu, c.C1e = double(1.44f), c.C2e = double(1.92f), c.sige = double(1.3f), c.sigk = 1.0;
  c.uturb = 0.00125;
  Fields& f = m.f;
  auto height = [&](int j) { return std::max(m.g.yj[j], 0.5 * dy); };  // ring row as the first
  auto eps_of = [&](double y) { return us * us * us / (kappa * y); };
  const double k0 = us * us / std::sqrt(kCmu);
  for (int j = 1; j <= m.g.jmax; ++j)
    for (int i = 1; i <= m.g.imax; ++i) {
      const double y = height(j);
      f.F(i, j) = f.Fn(i, j) = 1.0;
      f.U(i, j) = us / kappa * std::log(9.0 * y * us / nu);
      f.k(i, j) = f.kn(i, j) = k0;
      f.Ep(i, j) = f.Epn(i, j) = eps_of(y);
      f.NuT(i, j) = f.NuTn(i, j) = kappa * us * y;
    }
  compute_stresses(m);
  for (int j = 3; j <= 14; ++j)
    EXPECT_NEAR(f.tauxyturb(2, j) / (rho * us * us), 1.0, 0.03) << "corner above row " << j;
  k_epsilon_step(m);
  const double dt = m.run.delt;
  for (int j = 4; j <= 12; ++j) {
    const double y = height(j), eps = eps_of(y);
    double P = 0.0, D = 0.0;
    for (int side : {-1, 1}) {  // the corner (face) below and above the centre
      const double yc = y + 0.5 * side * dy, yn = height(j + side);
      const double gamma = us / kappa * std::log(side > 0 ? yn / y : y / yn) / dy;
      P += 0.5 * kappa * us * yc * gamma * gamma;
      D += (nu + kappa * us * yc / c.sige) * (eps_of(yn) - eps) / (dy * dy);
    }
    const double e_rate =
        (D + c.C1e * P * eps / k0 - c.C2e * eps * eps / k0) / (1.0 + dt * c.C2e * eps / k0);
    const double e_new = eps + dt * e_rate;
    EXPECT_NEAR((f.Ep(2, j) - eps) / dt, e_rate, 1e-3 * eps * eps / k0) << "row " << j;
    EXPECT_NEAR((f.k(2, j) - k0) / dt, P - e_new, 1e-3 * eps) << "row " << j;
    EXPECT_NEAR(P / eps, 1.0, j < 6 ? 0.08 : 0.025) << "row " << j;
    EXPECT_NEAR(e_rate / (eps * eps / k0), 0.0, j < 6 ? 0.2 : 0.06) << "row " << j;
  }
  EXPECT_EQ(console.str(), "");
}

// A porous cell at a wall takes the equilibrium of the pores, which is nothing in still
// water; a cell whose start-of-cycle k is zero takes the floor instead of dividing by it.
TEST(KEpsilon, PorousWallCellAndFloor) {
  KeModel s(kKeCodeStandard, kSideFreeSlip, kSidePeriodic);
  Model& m = s.m;
  m.g.porous_model = 2;
  m.g.nmat = 1;
  for (RLine* l : {&m.g.por_n, &m.g.por_d50}) {
    const double v1 = (*l)[1];
    l->allocate(2);
    (*l)[1] = v1;
  }
  m.g.por_n[2] = 0.4, m.g.por_d50[2] = 0.02;
  m.g.matid(2, 4) = 2;
  m.g.Porosity(2, 4) = 0.4;
  m.f.kn(4, 4) = m.f.k(4, 4) = 0.0;
  k_epsilon_step(m);
  EXPECT_EQ(m.f.k(2, 4), 0.0);
  EXPECT_EQ(m.f.Ep(2, 4), 0.0);
  EXPECT_EQ(m.f.NuT(2, 4), 0.0);
  EXPECT_EQ(m.f.k(4, 4), double(5.0e-7f));
  EXPECT_DOUBLE_EQ(m.f.Ep(4, 4), kCmu * m.f.k(4, 4) * m.f.k(4, 4) / m.p.XNU);
  EXPECT_TRUE(finite_and_nonnegative(m));
}

// The ring copies its interior neighbour, except a generating left side; a periodic channel
// wraps as its velocities do (column im1 repeats column 2, the ring repeats im2 and 3).
TEST(KEpsilon, BoundaryRingCopies) {
  for (int kl : {kSideFreeSlip, kSideInflow, kSidePeriodic}) {
    KeModel s(kKeCodeStandard, kl, kSidePeriodic);
    Model& m = s.m;
    if (kl == kSideInflow) m.p.KR = kSideFreeSlip;
    m.f.kn(2, 3) = m.f.k(2, 3) = 2e-4;
    m.f.kn(3, 3) = m.f.k(3, 3) = 3e-4;
    m.f.k(1, 3) = 9.0;  // what the ring held
    k_epsilon_step(m);
    EXPECT_TRUE(finite_and_nonnegative(m));
    if (kl == kSideInflow) {
      EXPECT_EQ(m.f.k(1, 3), 9.0);
    } else if (kl == kSideFreeSlip) {
      EXPECT_EQ(m.f.k(1, 3), m.f.k(2, 3));
      EXPECT_EQ(m.f.k(7, 3), m.f.k(6, 3));
    } else {
      EXPECT_EQ(m.f.k(1, 3), m.f.k(5, 3));
      EXPECT_EQ(m.f.k(6, 3), m.f.k(2, 3));
      EXPECT_EQ(m.f.k(7, 3), m.f.k(3, 3));
      EXPECT_EQ(m.f.Ep(7, 3), m.f.Ep(3, 3));
    }
    EXPECT_EQ(m.f.NuT(4, 1), m.f.NuT(4, 2));
    EXPECT_EQ(m.f.Ep(4, 6), m.f.Ep(4, 5));
  }
}

}  // namespace
}  // namespace tessola
