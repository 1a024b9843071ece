// The explicit momentum step on tiny models: the derivative rules, both advection schemes
// (donor cell and centred blending, the flux-form sweeps and their order, the free-surface
// fix-up), the empty-face mask, the pressure-side exceptions, the porous scaling, the
// boundary values of the work copies and the whole stage with explicit_momentum_terms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "momentum/momentum_step.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

using test::make_tiny_model;

void set_alpha(Model& m, double alpha) {
  m.p.ALPHA = alpha;
  m.derived.blend_near = 1.0 + alpha;
  m.derived.blend_far = 1.0 - alpha;
}

void set_sides(Model& m, int kl, int kr, int kb, int kt) {
  m.p.KL = kl, m.p.KR = kr, m.p.KB = kb, m.p.KT = kt;
  start_run_values(m);
}

// Water everywhere, the boundary ring included: no free surface anywhere.
void flood(Model& m) {
  m.f.F.fill(1.0);
}

// Column widths and row heights that grow across the mesh.
void stretch(Model& m) {
  Geometry& g = m.g;
  for (int i = 1; i <= g.imax; ++i) {
    g.delx[i] = 0.1 * (1.0 + 0.3 * i);
    g.rdx[i] = 1.0 / g.delx[i];
  }
  for (int j = 1; j <= g.jmax; ++j) {
    g.dely[j] = 0.05 * (1.0 + 0.5 * j);
    g.rdy[j] = 1.0 / g.dely[j];
  }
}

// The start of the momentum step without explicit_momentum_terms: U = Un, V = Vn, then one scheme.
void advect(Model& m, MomentumWork& mw, bool conserve) {
  m.f.U = m.f.Un;
  m.f.V = m.f.Vn;
  if (conserve)
    advect_momentum_conservative(m, mw);
  else
    advect_momentum_nonconservative(m);
}

// ---------------------------------------------------------------- derivatives

TEST(MomDerivs, IntrinsicDerivativesAndTheirSwitches) {
  // u = i^2 + 3 j^2, v = 2 i^2 + j^2 on dx = 0.1, dy = 0.2, around cell (3, 3).
  struct Case {
    std::string what;
    std::function<void(Model&)> change;
    MomDerivs want;
  };
  const MomDerivs base{70, 50, 105, 75, 140, 100, 35, 25};
  auto with = [](MomDerivs d, std::initializer_list<double MomDerivs::*> zeroed) {
    for (auto f : zeroed) d.*f = 0.0;
    return d;
  };
  const std::vector<Case> cases = {
      {"all open and wet", [](Model&) {}, base},
      {"porous right neighbour",
       [](Model& m) {
         m.g.matid(4, 3) = 2;
         m.g.por_n[2] = 0.5;
       },
       {500, 50, 105, 75, 550, 100, 35, 25}},
      {"right neighbour empty", [](Model& m) { m.f.F(4, 3) = 0.0; },
       with(base, {&MomDerivs::du_r})},
      {"right column empty", [](Model& m) { m.f.F(4, 3) = m.f.F(4, 4) = 1.0e-6; },
       with(base, {&MomDerivs::du_r, &MomDerivs::dv_r})},
      {"upper neighbour empty", [](Model& m) { m.f.F(3, 4) = 0.0; },
       with(base, {&MomDerivs::dv_t})},
      {"upper row empty", [](Model& m) { m.f.F(3, 4) = m.f.F(4, 4) = 0.0; },
       with(base, {&MomDerivs::du_t, &MomDerivs::dv_t})},
      {"left column empty", [](Model& m) { m.f.F(2, 3) = m.f.F(2, 4) = 0.0; },
       with(base, {&MomDerivs::du_l, &MomDerivs::dv_l})},
      {"lower row empty", [](Model& m) { m.f.F(3, 2) = m.f.F(4, 2) = 0.0; },
       with(base, {&MomDerivs::du_b, &MomDerivs::dv_b})},
      {"closed faces left and below",
       [](Model& m) {
         m.g.AR(2, 3) = 0.0;
         m.g.AT(3, 2) = 0.0;
       },
       with(base, {&MomDerivs::du_l, &MomDerivs::dv_b})},
      {"closed faces right and above",
       [](Model& m) {
         m.g.AR(3, 4) = 0.0;
         m.g.AT(4, 3) = 0.0;
         m.g.AR(3, 2) = 5.0e-7;
         m.g.AT(2, 3) = 5.0e-7;
       },
       with(base, {&MomDerivs::du_t, &MomDerivs::dv_r, &MomDerivs::du_b, &MomDerivs::dv_l})},
      {"closed face beside U and above V",
       [](Model& m) {
         m.g.AR(4, 3) = 0.0;
         m.g.AT(3, 4) = 0.0;
       },
       with(base, {&MomDerivs::du_r, &MomDerivs::dv_t})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    make_tiny_model(m, 6, 6, 0.1, 0.2);
    m.g.por_n.allocate(2);
    m.g.por_n[1] = m.g.por_n[2] = 1.0;
    flood(m);
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) {
        m.f.U(i, j) = i * i + 3.0 * j * j;
        m.f.V(i, j) = 2.0 * i * i + j * j;
      }
    c.change(m);
    const MomDerivs d = momentum_derivatives(m, m.f.U, m.f.V, 3, 3);
    const double tol = 1e-9;
    EXPECT_NEAR(d.du_r, c.want.du_r, tol);
    EXPECT_NEAR(d.du_l, c.want.du_l, tol);
    EXPECT_NEAR(d.du_t, c.want.du_t, tol);
    EXPECT_NEAR(d.du_b, c.want.du_b, tol);
    EXPECT_NEAR(d.dv_r, c.want.dv_r, tol);
    EXPECT_NEAR(d.dv_l, c.want.dv_l, tol);
    EXPECT_NEAR(d.dv_t, c.want.dv_t, tol);
    EXPECT_NEAR(d.dv_b, c.want.dv_b, tol);
  }
}

// ---------------------------------------------------------------- empty-face mask

TEST(EmptyFaceMask, ZeroOnlyBetweenTwoLightEmptyCellsOrOnAClosedFace) {
  // The face density weights each cell's F by the other cell's width: with
  // delx = 0.1 | 0.3, F = 0 | 0.02 gives 0.005 (< rhomin 0.01), F = 0.02 | 0 gives 0.015.
  struct Case {
    std::string what;
    double F3, F4;
    int nf3, nf4;
    double AR;
    bool empty;
  };
  const std::vector<Case> cases = {
      {"two empty cells, light face", 0.0, 0.02, kNfEmpty, kNfEmpty, 1.0, true},
      {"two empty cells, heavier face", 0.02, 0.0, kNfEmpty, kNfEmpty, 1.0, false},
      {"one neighbour not empty", 0.0, 0.02, kNfEmpty, kNfIsolated, 1.0, false},
      {"other neighbour not empty", 0.0, 0.02, kNfEmptyAbove, kNfEmpty, 1.0, false},
      {"closed face between full cells", 1.0, 1.0, kNfFull, kNfFull, 9.0e-7, true},
      {"barely open face", 1.0, 1.0, kNfFull, kNfFull, 1.0e-6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    make_tiny_model(m, 6, 6);
    m.g.delx[3] = 0.1, m.g.delx[4] = 0.3;
    m.g.dely[3] = 0.1, m.g.dely[4] = 0.3;
    m.f.F(3, 3) = c.F3, m.f.F(4, 3) = c.F4, m.f.nf(3, 3) = c.nf3, m.f.nf(4, 3) = c.nf4;
    m.g.AR(3, 3) = c.AR;
    EXPECT_EQ(x_face_empty(m, 3, 3), c.empty);
    // The same along y, with the upper cell in the place of the right one.
    m.f.F(3, 4) = c.F4, m.f.nf(3, 4) = c.nf4;
    m.g.AT(3, 3) = c.AR;
    EXPECT_EQ(y_face_empty(m, 3, 3), c.empty);
  }
}

// ---------------------------------------------------------------- both schemes

class BothSchemes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    make_tiny_model(m, 7, 6);
    m.p.CONSERVE = GetParam();
    set_alpha(m, 1.0);
    flood(m);
  }
  Model m;
  MomentumWork mw;
};

INSTANTIATE_TEST_SUITE_P(Momentum, BothSchemes, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Flux" : "NonConservative"; });

TEST_P(BothSchemes, UniformFlowStaysUniformOnAStretchedMesh) {
  stretch(m);
  set_sides(m, kSidePeriodic, kSidePeriodic, kSidePeriodic, kSidePeriodic);
  if (!GetParam()) {
    // Partly blocked cells and faces only weight the (zero) derivatives.
    m.g.AC(3, 3) = 0.4, m.g.AR(4, 4) = 0.3, m.g.AT(5, 3) = 0.6, m.g.AC(4, 2) = 0.0;
  }
  m.f.Un.fill(0.7);
  m.f.Vn.fill(-0.2);
  advect(m, mw, GetParam());
  for (int j = 2; j <= m.g.jm1; ++j)
    for (int i = 2; i <= m.g.im1; ++i) {
      SCOPED_TRACE(testing::Message() << "(" << i << ", " << j << ")");
      EXPECT_DOUBLE_EQ(m.f.U(i, j), 0.7);
      EXPECT_DOUBLE_EQ(m.f.V(i, j), -0.2);
    }
}

TEST_P(BothSchemes, ClosedFacesEndAtRest) {
  for (int j = 1; j <= m.g.jmax; ++j)
    for (int i = 1; i <= m.g.imax; ++i) {
      m.f.Un(i, j) = 0.3 + 0.1 * i;
      m.f.Vn(i, j) = 0.2 - 0.05 * j;
    }
  m.g.AR(3, 3) = 0.0;
  m.g.AT(4, 3) = 5.0e-7;
  advect(m, mw, GetParam());
  EXPECT_EQ(m.f.U(3, 3), 0.0);
  EXPECT_EQ(m.f.V(4, 3), 0.0);
  EXPECT_NE(m.f.U(4, 3), 0.0);
  EXPECT_NE(m.f.V(3, 3), 0.0);
}

TEST_P(BothSchemes, EmptyFaceMaskAfterAdvection) {
  // Cells (3, 4) and (4, 4) are empty with a trace of fluid; (5, 4) holds fluid.
  m.f.F(3, 4) = m.f.F(4, 4) = 0.004;
  m.f.nf(3, 4) = m.f.nf(4, 4) = m.f.nfn(3, 4) = m.f.nfn(4, 4) = kNfEmpty;
  m.f.Un.fill(0.5);
  m.f.Vn.fill(0.0);
  for (int i = 1; i <= m.g.imax; ++i) m.f.Un(i, 4) = 0.2 * i;
  advect(m, mw, GetParam());
  EXPECT_EQ(m.f.U(3, 4), 0.0);  // between the two empty cells
  EXPECT_NE(m.f.U(4, 4), 0.0);  // beside the cell with fluid
  EXPECT_NE(m.f.U(4, 4), m.f.Un(4, 4));
}

// ---------------------------------------------------------------- non-conservative scheme

TEST(AdvectMomNc, DonorCellAndCentredBlending) {
  // A step in U between faces 3 and 4 of every row (dx = 0.1, delt = 0.005).
  struct Case {
    double alpha, a, b, U3, U4;
  };
  const std::vector<Case> cases = {
      {1.0, 1.0, 2.0, 1.0, 1.9},      // flow to the right: face 4 sees the step upstream
      {1.0, -2.0, -1.0, -1.9, -1.0},  // flow to the left: face 3 does
      {0.0, 1.0, 2.0, 0.975, 1.95},   // centred: both take half the step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ALPHA " << c.alpha << ", U " << c.a << " | " << c.b);
    Model m;
    make_tiny_model(m, 7, 5);
    set_alpha(m, c.alpha);
    flood(m);
    m.run.delt = 0.005;
    for (int j = 1; j <= m.g.jmax; ++j)
      for (int i = 1; i <= m.g.imax; ++i) m.f.Un(i, j) = i <= 3 ? c.a : c.b;
    MomentumWork mw;
    advect(m, mw, false);
    for (int j = 2; j <= m.g.jm1; ++j) {
      EXPECT_NEAR(m.f.U(3, j), c.U3, 1e-12);
      EXPECT_NEAR(m.f.U(4, j), c.U4, 1e-12);
      EXPECT_EQ(m.f.V(3, j), 0.0);
    }
  }
}

TEST(AdvectMomNc, PrescribedPressureSidesKeepTheirOutflowFaces) {
  Model m;
  make_tiny_model(m, 7, 6);
  set_alpha(m, 0.3);
  flood(m);
  set_sides(m, kSideFreeSlip, kSidePressure, kSideFreeSlip, kSidePressure);
  const Geometry& g = m.g;
  for (int j = 1; j <= g.jmax; ++j)
    for (int i = 1; i <= g.imax; ++i) {
      m.f.Un(i, j) = 0.1 * i * i + 0.02 * j;
      m.f.Vn(i, j) = 0.05 * j * j + 0.01 * i;
    }
  MomentumWork mw;
  advect(m, mw, false);
  for (int j = 2; j <= g.jm1; ++j) {
    EXPECT_EQ(m.f.U(g.im1, j), m.f.Un(g.im1, j));
    EXPECT_NE(m.f.U(g.im2, j), m.f.Un(g.im2, j));
  }
  for (int i = 2; i <= g.im1; ++i) {
    EXPECT_EQ(m.f.V(i, g.jm1), m.f.Vn(i, g.jm1));
    EXPECT_NE(m.f.V(i, g.jm2), m.f.Vn(i, g.jm2));
  }
}

TEST(AdvectMomNc, PorousFacesDivideByPorosityTimesInertia) {
  // Material 2 in cells (3, 3) and (4, 3), with porosities 0.5 and 0.25 and an inertia
  // divisor of 8; its table porosity is 1 so the derivatives stay those of clear fluid.
  auto run = [](int porous_model) {
    Model m;
    make_tiny_model(m, 8, 6);
    set_alpha(m, 0.3);
    flood(m);
    Geometry& g = m.g;
    for (RLine* l : {&g.por_n, &g.por_c}) l->allocate(2);
    g.por_n[1] = g.por_n[2] = 1.0;
    g.por_c[1] = 1.0, g.por_c[2] = 8.0;
    g.porous_model = porous_model;
    g.matid(3, 3) = g.matid(4, 3) = 2;
    g.Porosity(3, 3) = 0.5, g.Porosity(4, 3) = 0.25;
    for (int j = 1; j <= g.jmax; ++j)
      for (int i = 1; i <= g.imax; ++i) {
        m.f.Un(i, j) = 0.1 * i * i;
        m.f.Vn(i, j) = 0.1 * j * j;
      }
    MomentumWork mw;
    advect(m, mw, false);
    return m;
  };
  const Model clear = run(0), porous = run(2);
  struct Face {
    int i, j;
    bool x;
    double divisor;
  };
  // A face between clear fluid and a porous cell is scaled by the porous cell; between two
  // porous cells by the left (lower) one.
  for (Face f :
       {Face{2, 3, true, 4.0}, Face{3, 3, true, 4.0}, Face{4, 3, true, 2.0}, Face{5, 3, true, 1.0},
        Face{3, 3, false, 4.0}, Face{3, 2, false, 4.0}, Face{5, 3, false, 1.0}}) {
    SCOPED_TRACE(testing::Message() << (f.x ? "U" : "V") << "(" << f.i << ", " << f.j << ")");
    const RField& q_clear = f.x ? clear.f.U : clear.f.V;
    const RField& q_porous = f.x ? porous.f.U : porous.f.V;
    const RField& q0 = f.x ? clear.f.Un : clear.f.Vn;
    const double d_clear = q_clear(f.i, f.j) - q0(f.i, f.j);
    ASSERT_NE(d_clear, 0.0);
    EXPECT_NEAR(q_porous(f.i, f.j) - q0(f.i, f.j), d_clear / f.divisor, 1e-14);
  }
}

// ---------------------------------------------------------------- flux-form scheme

// One moving face in still water, donor-cell blending. With k = h*u/(2*dx) the two X
// half-steps give, for u > 0, U(c) = u(1-k)^2 and U(c+1) = k(u1 + u2) where u1 = u(1-k),
// u2 = u1(1-k): the second sweep and the downstream face see the face already updated.
// For u < 0 the upstream face is visited first and sees the old value: U(c-1) = -k(u + u1).
TEST(AdvectMomFlux, SweepsUpdateInPlaceInTheirOrder) {
  for (double sign : {1.0, -1.0}) {
    for (bool along_x : {true, false}) {
      SCOPED_TRACE(testing::Message() << (along_x ? "U" : "V") << " pulse, sign " << sign);
      Model m;
      make_tiny_model(m, 8, 8);
      set_alpha(m, 1.0);
      flood(m);
      m.run.delt = 0.01;
      const double u = 1.0 * sign, k = 0.005 * 1.0 / (2.0 * 0.1);
      const double u1 = u * (1.0 - k), u2 = u1 * (1.0 - k);
      (along_x ? m.f.Un : m.f.Vn)(4, 4) = u;
      MomentumWork mw;
      advect(m, mw, true);
      const RField& q = along_x ? m.f.U : m.f.V;
      const RField& other = along_x ? m.f.V : m.f.U;
      auto at = [&](int d) { return along_x ? q(4 + d, 4) : q(4, 4 + d); };
      EXPECT_NEAR(at(0), u * (1.0 - k) * (1.0 - k), 1e-14);
      if (sign > 0) {
        EXPECT_NEAR(at(1), k * (u1 + u2), 1e-14);
        EXPECT_EQ(at(-1), 0.0);
      } else {
        EXPECT_NEAR(at(-1), k * (u + u1), 1e-14);
        EXPECT_EQ(at(1), 0.0);
      }
      for (int j = 1; j <= m.g.jmax; ++j)
        for (int i = 1; i <= m.g.imax; ++i) EXPECT_EQ(other(i, j), 0.0);
    }
  }
}

TEST(AdvectMomFlux, CellsTouchedByTheSurfaceTakeTheDonorCellValue) {
  // Water up to row 3, a half-full row 4, air above: rows 3 to 5 see F(1-F) > 0.
  // U = 0.1 i and V = 0.05 j advected by donor cell from Un, Vn:
  //   U = Un - delt*Un*dU/dx = 0.995 Un in rows 3 and 4; in row 5 both x neighbours are
  //   empty, which switches dU/dx off, so U = Un;
  //   V = Vn - delt*Vn*dV/dy = 0.9975 Vn in rows 3 to 5.
  Model m;
  make_tiny_model(m, 8, 7);
  set_alpha(m, 0.3);
  m.p.CONSERVE = true;
  m.run.delt = 0.005;
  const Geometry& g = m.g;
  for (int i = 1; i <= g.imax; ++i) {
    for (int j = 1; j <= 3; ++j) m.f.F(i, j) = 1.0;
    m.f.F(i, 4) = 0.5;
  }
  for (int j = 1; j <= g.jmax; ++j)
    for (int i = 1; i <= g.imax; ++i) {
      m.f.Un(i, j) = 0.1 * i;
      m.f.Vn(i, j) = 0.05 * j;
    }
  MomentumWork mw;
  advect(m, mw, true);
  for (int j = 3; j <= 5; ++j) {
    for (int i = 2; i <= g.im2; ++i) {
      SCOPED_TRACE(testing::Message() << "(" << i << ", " << j << ")");
      EXPECT_NEAR(m.f.U(i, j), (j == 5 ? 1.0 : 0.995) * m.f.Un(i, j), 1e-13);
      EXPECT_NEAR(m.f.V(i, j), 0.9975 * m.f.Vn(i, j), 1e-13);
    }
  }
  // Row 2 lies below the surface's neighbourhood and keeps the flux-form value, which also
  // carries u*(dU/dx + dV/dy) of the diverging flow and so ends lower (away from the walls).
  for (int i = 3; i < g.im2; ++i) {
    SCOPED_TRACE(i);
    const double donor = 0.995 * m.f.Un(i, 2);
    EXPECT_LT(m.f.U(i, 2), donor - 1e-4);
  }
}

// ---------------------------------------------------------------- work-copy boundaries

TEST(MomWorkBc, SideRules) {
  struct Case {
    std::string what;
    int kl, kr, kb, kt, iter;
    double cyl;
    // Checks against the values before the call (uw0, vw0).
    std::function<void(const Model&, const RField&, const RField&, const RField&, const RField&)>
        check;
  };
  const int jm = 3, im = 3;  // a row and a column away from the corners
  const std::vector<Case> cases = {
      {"left no-slip mirrors V by the widths", kSideNoSlip, kSideFreeSlip, kSideFreeSlip,
       kSideFreeSlip, 0, 0.0,
       [](const Model& m, const RField& uw, const RField& vw, const RField&, const RField& v0) {
         EXPECT_EQ(uw(1, jm), 0.0);
         EXPECT_DOUBLE_EQ(vw(1, jm), -v0(2, jm) * m.g.delx[1] / m.g.delx[2]);
       }},
      {"left outflow copies in a plane run", kSideOutflow, kSideFreeSlip, kSideFreeSlip,
       kSideFreeSlip, 0, 0.0,
       [](const Model&, const RField& uw, const RField& vw, const RField& u0, const RField& v0) {
         EXPECT_EQ(uw(1, jm), u0(2, jm));
         EXPECT_EQ(vw(1, jm), v0(2, jm));
       }},
      {"left outflow keeps r*U on an axisymmetric mesh", kSideOutflow, kSideFreeSlip, kSideFreeSlip,
       kSideFreeSlip, 0, 1.0,
       [](const Model&, const RField& uw, const RField&, const RField& u0, const RField&) {
         EXPECT_DOUBLE_EQ(uw(1, jm), u0(2, jm) * 1.5 / 1.2);
       }},
      {"pressure side after the pressure iterations", kSidePressure, kSidePressure, kSidePressure,
       kSidePressure, 1, 0.0,
       [](const Model& m, const RField& uw, const RField& vw, const RField& u0, const RField& v0) {
         const Geometry& g = m.g;
         EXPECT_EQ(uw(1, jm), u0(1, jm));
         EXPECT_EQ(uw(g.im1, jm), u0(g.im1, jm));
         EXPECT_EQ(vw(im, g.jm1), v0(im, g.jm1));
         EXPECT_EQ(vw(im, 1), v0(im, 1));
       }},
      {"right periodic", kSideFreeSlip, kSidePeriodic, kSideFreeSlip, kSideFreeSlip, 0, 0.0,
       [](const Model& m, const RField& uw, const RField& vw, const RField& u0, const RField& v0) {
         const Geometry& g = m.g;
         EXPECT_EQ(uw(g.im1, jm), u0(2, jm));
         EXPECT_EQ(vw(g.im1, jm), v0(2, jm));
         EXPECT_EQ(vw(g.imax, jm), v0(3, jm));
       }},
      {"right inflow", kSideFreeSlip, kSideInflow, kSideFreeSlip, kSideFreeSlip, 0, 0.0,
       [](const Model& m, const RField& uw, const RField& vw, const RField&, const RField& v0) {
         EXPECT_EQ(uw(m.g.im1, jm), 0.75);
         EXPECT_EQ(vw(m.g.imax, jm), v0(m.g.im1, jm));
       }},
      {"top no-slip mirrors U by the heights", kSideFreeSlip, kSideFreeSlip, kSideFreeSlip,
       kSideNoSlip, 0, 0.0,
       [](const Model& m, const RField& uw, const RField& vw, const RField& u0, const RField&) {
         const Geometry& g = m.g;
         EXPECT_EQ(vw(im, g.jm1), 0.0);
         EXPECT_DOUBLE_EQ(uw(im, g.jmax), -u0(im, g.jm1) * g.dely[g.jmax] / g.dely[g.jm1]);
       }},
      {"bottom inflow", kSideFreeSlip, kSideFreeSlip, kSideInflow, kSideFreeSlip, 0, 0.0,
       [](const Model&, const RField& uw, const RField& vw, const RField& u0, const RField&) {
         EXPECT_EQ(vw(im, 1), -0.25);
         EXPECT_EQ(uw(im, 1), u0(im, 2));
       }},
      {"sides before top and bottom in the corner", kSideInflow, kSideFreeSlip, kSideNoSlip,
       kSideFreeSlip, 0, 0.0,
       [](const Model& m, const RField& uw, const RField&, const RField&, const RField&) {
         // The left inflow fills row 2 first, then the bottom mirrors it into row 1.
         EXPECT_DOUBLE_EQ(uw(1, 1), -0.6 * m.g.dely[1] / m.g.dely[2]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    make_tiny_model(m, 6, 6);
    stretch(m);
    set_sides(m, c.kl, c.kr, c.kb, c.kt);
    m.run.iter = c.iter;
    m.derived.cyl = c.cyl;
    m.g.x[2] = 1.5;
    m.g.xcyl[1] = 1.0 / 1.2;
    m.p.UINF[3] = 0.6;
    m.p.UINF[4] = 0.75;
    m.p.VINF[1] = -0.25;
    RField uw, vw;
    uw.allocate(6, 6);
    vw.allocate(6, 6);
    for (int ij = 1; ij <= 36; ++ij) {
      uw[ij] = 0.01 * ij + 0.3;
      vw[ij] = -0.02 * ij + 0.1;
    }
    const RField u0 = uw, v0 = vw;
    work_array_boundaries(m, uw, vw);
    c.check(m, uw, vw, u0, v0);
  }
}

// ---------------------------------------------------------------- the whole stage

TEST_P(BothSchemes, StageStartsFromUnAndAddsGravity) {
  set_sides(m, kSidePeriodic, kSidePeriodic, kSidePeriodic, kSidePeriodic);
  m.p.GY = double(-9.81f);
  m.f.Un.fill(0.4);
  m.f.Vn.fill(0.1);
  m.f.U.fill(123.0);  // left over from the previous cycle
  m.f.V.fill(-7.0);
  KernelState ks;
  momentum_step(m, mw, ks);
  for (int j = 2; j <= m.g.jm1; ++j)
    for (int i = 2; i <= m.g.im1; ++i) {
      SCOPED_TRACE(testing::Message() << "(" << i << ", " << j << ")");
      EXPECT_DOUBLE_EQ(m.f.U(i, j), 0.4);
      EXPECT_DOUBLE_EQ(m.f.V(i, j), 0.1 + m.run.delt * m.p.GY);
    }
}

}  // namespace
}  // namespace tessola
