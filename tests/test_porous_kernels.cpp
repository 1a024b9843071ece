// The porous momentum kernels on tiny models: face materials, the explicit step (gravity,
// porous inertia, limits, masks, sponge, wall shear), the wall detection and the pressure
// correction with and without a soil layer.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "model/face_materials.hpp"
#include "momentum/explicit_terms.hpp"
#include "momentum/face_materials.hpp"
#include "momentum/sponge.hpp"
#include "pressure/face_velocity_correction.hpp"
#include "stencil/views.hpp"
#include "stencil/wall_normal.hpp"
#include "support/tiny_model.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {
namespace {

// One porous material (matid 2) with the coefficients of a rubble mound: n = 0.4,
// D50 = 0.01, linear 56.25 1/s, quadratic 1031.25 1/m, inertia divisor 3.775.
void add_rubble(Model& m, int porous_model = 2) {
  Geometry& g = m.g;
  g.porous_model = porous_model;
  g.nmat = 1;
  for (RLine* l : {&g.por_n, &g.por_alpha, &g.por_beta, &g.por_gamma, &g.por_d50, &g.por_a,
                   &g.por_b, &g.por_c})
    l->allocate(2);
  g.por_n[1] = g.por_d50[1] = g.por_a[1] = g.por_b[1] = g.por_c[1] = 1.0;
  g.por_n[2] = 0.4, g.por_d50[2] = 0.01;
  g.por_a[2] = 56.25, g.por_b[2] = 1031.25, g.por_c[2] = 3.775;
}

void open_sides(Model& m) {
  m.p.KL = m.p.KR = m.p.KB = m.p.KT = kSideOutflow;
  start_run_values(m);
}

// ---------------------------------------------------------------- face materials

TEST(assign_face_materials, FacesTakeThePorousSideAndTheLeftOrLowerOfTwoMaterials) {
  Model m;
  test::make_tiny_model(m, 6, 5);
  const int kUntouched = 777;
  m.f.face_materials.fill(kUntouched);
  m.g.matid(3, 2) = 3;  // a lone porous cell of material 3 (byte 2)
  m.g.matid(3, 4) = 2;  // two materials side by side in row 4
  m.g.matid(4, 4) = 4;
  m.g.matid(6, 2) = 2;  // in the last column, outside the range
  std::ostringstream out;
  m.console = &out;
  assign_face_materials(m);

  struct Case {
    int i, j;
    FaceMaterials want;
  };
  const std::vector<Case> cases = {
      {2, 2, {0, 2, 0, 0}},  // clear cell, porous on its right
      {3, 2, {2, 2, 2, 2}},  // the porous cell: its own material on every face
      {4, 2, {2, 0, 0, 0}},  // porous on its left
      {3, 1, {0, 0, 2, 0}},  // porous above (row 1 is in the range)
      {3, 3, {0, 0, 1, 2}},  // porous below (material 3) and above (material 2)
      {3, 4, {1, 1, 1, 1}},  // material 2 next to 4: the shared face is the left one's
      {4, 4, {1, 3, 3, 3}},  // ... seen from the right cell too
      {5, 2, {0, 1, 0, 0}},  // the last column's material reaches the face of column 5
      {2, 3, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cell (" + std::to_string(c.i) + ", " + std::to_string(c.j) + ")");
    const FaceMaterials got = unpack_face_materials(m.f.face_materials(c.i, c.j));
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.bottom, c.want.bottom);
  }
  EXPECT_EQ(m.f.face_materials(3, 2), 2 + 256 * 2 + 65536 * 2 + 16777216 * 2);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(m.f.face_materials(6, j), kUntouched);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(m.f.face_materials(i, 5), kUntouched);
  EXPECT_EQ(out.str(), "");
}

TEST(assign_face_materials, IndexOutsideOneByteIsReportedAndCleared) {
  Model m;
  test::make_tiny_model(m, 5, 4);
  m.f.face_materials.fill(777);
  m.g.matid(2, 2) = 0;    // face index -1
  m.g.matid(4, 2) = 300;  // face index 299
  std::ostringstream out;
  m.console = &out;
  assign_face_materials(m);
  // Each bad material spoils its own cell and the cells of the range that share a face
  // with it: (1,2) (2,1) (2,2) (2,3) (3,2) for the first, (4,1) (4,2) (4,3) for the second.
  std::string expected;
  for (int n = 0; n < 8; ++n) expected += "Invalid porosity index \n";
  EXPECT_EQ(out.str(), expected);
  for (int i : {1, 2, 3, 4}) EXPECT_EQ(m.f.face_materials(i, 2), 0) << i;
  EXPECT_EQ(m.f.face_materials(2, 3), 0);
  EXPECT_EQ(m.f.face_materials(3, 3), 0);    // a clear cell away from both: no porous face
  EXPECT_EQ(m.f.face_materials(2, 4), 777);  // the last row is outside the range
}

// ---------------------------------------------------------------- explicit step

class C1stStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_tiny_model(m, 6, 6);
    open_sides(m);
    m.run.delt = 0.01;
    m.console = &out;
  }
  void step(int n = 1) {
    for (int k = 0; k < n; ++k) explicit_momentum_terms(m, ks);
  }
  Model m;
  KernelState ks;
  std::ostringstream out;
};

TEST_F(C1stStepTest, GravityAcceleratesStillWaterByGyDeltPerStep) {
  test::fill_rows(m, 4);  // water in rows 2..4, air above
  double v = 0.0;
  for (int n = 1; n <= 3; ++n) {
    step();
    v = v + m.run.delt * m.p.GY;
    for (int i = 2; i <= 5; ++i) {
      for (int j = 2; j <= 4; ++j) {  // faces in and at the top of the water
        EXPECT_DOUBLE_EQ(m.f.V(i, j), v) << "(" << i << ", " << j << ") step " << n;
        EXPECT_EQ(m.f.U(i, j), 0.0);
      }
      EXPECT_EQ(m.f.V(i, 5), 0.0);  // between two empty cells: no density, no velocity
    }
  }
  EXPECT_NEAR(m.f.V(3, 3), 3 * 0.01 * double(-9.81f), 1e-15);
  EXPECT_EQ(out.str(), "");
}

TEST_F(C1stStepTest, PorousMaterialDividesTheAccelerationByItsInertia) {
  add_rubble(m);
  test::fill_rows(m, 5);
  for (int j = 2; j <= 5; ++j)
    for (int i = 2; i <= 5; ++i) m.g.matid(i, j) = 2;
  assign_face_materials(m);
  step();
  for (int i = 2; i <= 5; ++i)
    for (int j = 2; j <= 4; ++j)
      EXPECT_DOUBLE_EQ(m.f.V(i, j), m.run.delt * m.p.GY / 3.775) << i << ", " << j;
  // Once moving, the resistance holds the second step below the clear-fluid gain.
  const double v1 = m.f.V(3, 3);
  step();
  EXPECT_GT(m.f.V(3, 3) - v1, m.run.delt * m.p.GY / 3.775);
  EXPECT_LT(m.f.V(3, 3), v1);
}

TEST_F(C1stStepTest, VelocityLimitsClipOrStop) {
  test::fill_rows(m, 5);
  m.p.GY = 0.0;
  m.p.MAXVELUCOMP = 2.0;
  m.p.MAXVELVCOMP = 3.0;
  struct Case {
    bool to_zero;
    double u0, v0, u1, v1;
  };
  for (const Case& c : {Case{false, -4.0, 1.0, -2.0, 1.0}, Case{false, 2.5, 6.0, 2.0, 3.0},
                        Case{true, -4.0, -6.0, 0.0, 0.0}, Case{true, 1.5, -2.9, 1.5, -2.9}}) {
    m.p.SETVELTOZERO = c.to_zero;
    m.f.U.fill(c.u0);
    m.f.V.fill(c.v0);
    step();
    EXPECT_EQ(m.f.U(3, 3), c.u1) << "SETVELTOZERO " << c.to_zero << " u0 " << c.u0;
    EXPECT_EQ(m.f.V(3, 3), c.v1) << "SETVELTOZERO " << c.to_zero << " v0 " << c.v0;
  }
}

TEST_F(C1stStepTest, ClosedAndEmptyFacesEndAtRest) {
  test::fill_rows(m, 3);
  m.p.GY = 0.0;
  m.f.U.fill(0.5);
  m.f.V.fill(0.5);
  m.g.AR(3, 2) = 0.0;
  m.g.AT(4, 2) = 1e-7;
  step();
  EXPECT_EQ(m.f.U(3, 2), 0.0);
  EXPECT_EQ(m.f.V(4, 2), 0.0);
  EXPECT_EQ(m.f.U(4, 2), 0.5);
  EXPECT_EQ(m.f.V(3, 3), 0.5);  // water below, air above: still carries fluid
  EXPECT_EQ(m.f.U(3, 4), 0.0);  // air on both sides
  EXPECT_EQ(m.f.V(3, 4), 0.0);
}

TEST(SpongeTable, DampsOnlyBeyondTheLayerEdges) {
  Model m;
  test::make_tiny_model(m, 10, 4);  // xi(i) = 0.1*(i-1) - 0.05
  std::vector<double> damp;
  const double* xi = m.g.xi.data() + 1;

  build_sponge_table(xi, 10, 0, 0, damp);
  EXPECT_EQ(damp, std::vector<double>(11, 1.0));

  build_sponge_table(xi, 10, 3, 7, damp);  // edges at the centres of columns 4 and 8
  const auto profile = [](double K) {
    const double K3 = K * K * K;
    return 1.0 - K3 * (0.4 + 0.6 * K3);
  };
  EXPECT_NEAR(damp[1], profile(0.3 / 0.3125), 1e-12);
  EXPECT_NEAR(damp[2], profile(0.2 / 0.3125), 1e-12);
  EXPECT_NEAR(damp[2], 1.0 - 0.262144 * (0.4 + 0.6 * 0.262144), 1e-12);
  EXPECT_LT(damp[1], damp[2]);
  for (int i = 4; i <= 8; ++i) EXPECT_EQ(damp[i], 1.0) << i;        // edges included
  EXPECT_NEAR(damp[10], 1.0 - 0.512 * (0.4 + 0.6 * 0.512), 1e-12);  // K = 0.8 at the end
  EXPECT_LT(damp[10], damp[9]);

  EXPECT_THROW(build_sponge_table(xi, 10, 10, 0, damp), IoError);
  EXPECT_THROW(build_sponge_table(xi, 10, 0, 12, damp), IoError);
}

TEST_F(C1stStepTest, SpongeScalesTheVelocityOnceBuilt) {
  test::fill_rows(m, 5);
  m.p.GY = 0.0;
  m.p.ISP = 3;
  m.f.U.fill(1.0);
  step();
  ASSERT_EQ(ks.damp.size(), 7u);
  EXPECT_LT(ks.damp[2], 1.0);
  EXPECT_EQ(m.f.U(2, 3), ks.damp[2]);
  EXPECT_EQ(m.f.U(4, 3), 1.0);
  // The table belongs to the run: later calls use it as built.
  const std::vector<double> first = ks.damp;
  m.p.ISP = 0;
  step();
  EXPECT_EQ(ks.damp, first);
  EXPECT_EQ(m.f.U(2, 3), first[2] * first[2]);
}

TEST_F(C1stStepTest, NoSlipBottomShearSlowsTheFirstRowAndAFreeSlipOneDoesNot) {
  test::fill_rows(m, 5);
  m.p.GY = 0.0;
  m.p.KB = kSideNoSlip;  // no-slip bottom
  start_run_values(m);
  m.f.U.fill(0.2);
  step();
  const double d = 0.5 * 0.1;  // half a cell above the wall
  const double us = friction_velocity(false, 9.0, 0.2, d, m.p.XNU, 0.41, 0.0);
  ASSERT_GT(us, 0.0);
  for (int i = 2; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(m.f.U(i, 2), 0.2 + m.run.delt * ((0.0 - us * us) / (2 * d))) << i;
    EXPECT_EQ(m.f.U(i, 3), 0.2) << i;
  }
  EXPECT_EQ(out.str(), "");

  // A free-slip bottom carries no shear: the uniform flow keeps its speed.
  m.p.KB = kSideFreeSlip;
  start_run_values(m);
  m.f.U.fill(0.2);
  step();
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(m.f.U(i, 2), 0.2) << i;
}

TEST_F(C1stStepTest, LeftWallReplacesTheShearGradientOfColumnTwo) {
  test::fill_rows(m, 5);
  m.p.GY = 0.0;
  m.p.KL = kSideNoSlip;  // no-slip left side
  start_run_values(m);
  m.f.V.fill(0.2);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) m.f.tauxy(i, j) = 0.001 * i;
  step();
  const double d = 0.5 * m.g.delx[2];
  // Tangent (n.y, -n.x) = (0, -1) for the normal (1, 0): ut = -V of the face itself. The
  // wall stress tauxy = -rho u*|u*| along a vertical wall holds the upward flow back.
  const double us = friction_velocity(false, 9.0, -0.2, d, m.p.XNU, 0.41, 0.0);
  const double tauw = m.p.RHOF * (us * std::fabs(us)) * -1.0;
  ASSERT_GT(tauw, 0.0);
  EXPECT_DOUBLE_EQ(m.f.V(2, 3), 0.2 + m.run.delt * ((0.002 - tauw) / (2 * d)) / m.p.RHOF);
  EXPECT_LT(m.f.V(2, 3), 0.2 + m.run.delt * (0.002 / (2 * d)) / m.p.RHOF);
  // Next column: the plain difference of tauxy, (C - W)/dx.
  EXPECT_DOUBLE_EQ(m.f.V(3, 3), 0.2 + m.run.delt * ((0.003 - 0.002) * 10.0));
}

// ---------------------------------------------------------------- wall detection

TEST(wall_normal, FindsTheWallAndItsDistance) {
  struct Case {
    const char* name;
    void (*setup)(Model&);
    bool near;
    double nx, ny, d;
  };
  const double dx = 0.1, dy = 0.2;
  const std::vector<Case> cases = {
      {"open cell", [](Model&) {}, false, 0, 0, 0},
      {"rigid left side", [](Model& m) { m.p.KL = kSideNoSlip; }, true, 1, 0, 0.5 * dx},
      {"closed west cell", [](Model& m) { m.g.AC(2, 3) = 0; }, true, 1, 0, 0.5 * dx},
      {"closed east cell", [](Model& m) { m.g.AC(4, 3) = 0; }, true, -1, 0, 0.5 * dx},
      {"closed south cell", [](Model& m) { m.g.AC(3, 2) = 0, m.g.AR(3, 2) = 0; }, true, 0, 1,
       0.5 * dy},
      {"closed north cell", [](Model& m) { m.g.AC(3, 4) = 0, m.g.AR(3, 4) = 0; }, true, 0, -1,
       0.5 * dy},
      {"cut cell below, wall a cell further", [](Model& m) { m.g.AC(3, 2) = 0.5; }, true, 0, 1,
       1.5 * dy},
      {"cut cell with a narrow bottom face",
       [](Model& m) { m.g.AC(3, 3) = 0.5, m.g.AT(3, 2) = 0.2; }, true, 0, 1, 0.5 * dy},
      {"cut cell with a narrow top face", [](Model& m) { m.g.AC(3, 3) = 0.5, m.g.AT(3, 3) = 0.2; },
       true, 0, -1, 0.5 * dy},
      {"cut cell closed on its left face",
       [](Model& m) {
         m.g.AC(3, 3) = 0.3, m.g.AR(2, 3) = 0, m.g.AT(3, 3) = 0.5, m.g.AT(3, 2) = 0.5;
       },
       true, 1, 0, 0.5 * dx},
      {"cut cell mostly closed, open at the top",
       [](Model& m) {
         m.g.AC(3, 3) = 0.3, m.g.AR(2, 3) = 0, m.g.AR(3, 3) = 0.2, m.g.AT(3, 2) = 0.1;
       },
       true, 0, 1, 0.5 * dy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    test::make_tiny_model(m, 6, 6, dx, dy);
    open_sides(m);
    c.setup(m);
    Geometry& g = m.g;
    StencilLoop loop(g.imax, g.jmax, g.xstencil.data(), g.ystencil.data(), g.xi.data() + 1,
                     g.yj.data() + 1, g.delx.data() + 1, g.dely.data() + 1);
    const int i0 = m.p.KL == kSideNoSlip ? 2 : 3;
    loop.set_range(i0, i0, 3, 3);
    ASSERT_TRUE(loop.first());
    const CellView<const double> ac(loop, g.AC.cells()), ar(loop, g.AR.cells()),
        at(loop, g.AT.cells());
    const WallNormal w = wall_normal(loop, ac, ar, at, rigid_walls(m.p.KL, 3, 3, 3));
    EXPECT_EQ(w.near, c.near);
    if (!c.near) continue;
    EXPECT_EQ(w.nx, c.nx);
    EXPECT_EQ(w.ny, c.ny);
    EXPECT_DOUBLE_EQ(w.d, c.d);
  }
}

// ---------------------------------------------------------------- pressure correction

class C2ndStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_tiny_model(m, 6, 5);
    m.run.delt = 0.01;
    m.console = &out;
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 6; ++i) {
        m.f.F(i, j) = 1.0;
        m.f.p(i, j) = 3.0 * i + 5.0 * j;  // gradients 30 in x, 50 in y
      }
    m.f.U.fill(1.0);
    m.f.V.fill(1.0);
  }
  Model m;
  std::ostringstream out;
};

TEST_F(C2ndStepTest, SubtractsThePressureGradient) {
  m.p.RHOF = 2.0;
  m.derived.rhomin = 0.02;
  m.g.AT(1, 2) = 0.0;
  correct_face_velocities(m);
  for (int j = 1; j <= 5; ++j) {
    for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(m.f.U(i, j), 1.0 - 0.01 * 30.0 / 2.0);
    EXPECT_EQ(m.f.U(6, j), 1.0);  // last column: the east neighbour is the cell itself
  }
  for (int i = 2; i <= 6; ++i) {
    for (int j = 1; j <= 4; ++j) EXPECT_DOUBLE_EQ(m.f.V(i, j), 1.0 - 0.01 * 50.0 / 2.0);
    EXPECT_EQ(m.f.V(i, 5), 1.0);
  }
  // Column 1 keeps its open vertical velocities; a closed face is zeroed.
  EXPECT_EQ(m.f.V(1, 3), 1.0);
  EXPECT_EQ(m.f.V(1, 2), 0.0);
  EXPECT_EQ(out.str(), "");
}

TEST_F(C2ndStepTest, GeneratingLeftSideLeavesColumnOneAlone) {
  m.p.KL = kSideInflow;
  m.g.AT(1, 2) = 0.0;
  correct_face_velocities(m);
  EXPECT_EQ(m.f.V(1, 2), 1.0);
  EXPECT_EQ(m.f.V(1, 3), 1.0);
  EXPECT_DOUBLE_EQ(m.f.U(1, 3), 1.0 - 0.01 * 30.0);
}

TEST_F(C2ndStepTest, EmptyOrClosedFacesAreZeroed) {
  for (int i = 1; i <= 6; ++i) m.f.F(i, 4) = m.f.F(i, 5) = 0.0;
  m.g.AR(3, 2) = 0.0;
  m.f.V.fill(3.0);
  correct_face_velocities(m);
  EXPECT_EQ(m.f.U(3, 2), 0.0);
  EXPECT_EQ(m.f.U(3, 4), 0.0);
  EXPECT_EQ(m.f.V(3, 4), 0.0);
  EXPECT_DOUBLE_EQ(m.f.V(3, 3), 3.0 - 0.01 * 50.0 / 0.5);  // half-full top face
}

TEST_F(C2ndStepTest, PorousFacesDivideByTheInertiaCoefficient) {
  add_rubble(m);
  m.g.matid(3, 3) = 2;
  assign_face_materials(m);
  correct_face_velocities(m);
  const double gu = 0.01 * 30.0, gv = 0.01 * 50.0;
  EXPECT_DOUBLE_EQ(m.f.U(2, 3), 1.0 - gu / 3.775);  // clear cell, porous on the right
  EXPECT_DOUBLE_EQ(m.f.U(3, 3), 1.0 - gu / 3.775);
  EXPECT_DOUBLE_EQ(m.f.V(3, 2), 1.0 - gv / 3.775);
  EXPECT_DOUBLE_EQ(m.f.V(3, 3), 1.0 - gv / 3.775);
  EXPECT_DOUBLE_EQ(m.f.U(4, 3), 1.0 - gu);
  EXPECT_DOUBLE_EQ(m.f.V(4, 3), 1.0 - gv);
}

TEST_F(C2ndStepTest, NonLinearPorousModelIsReportedAndLeftUnscaled) {
  add_rubble(m, 1);
  m.g.matid(3, 3) = 2;
  assign_face_materials(m);
  correct_face_velocities(m);
  std::string expected;
  for (int n = 0; n < 4; ++n) expected += "Non linear frictional porosity not implemented.\n";
  EXPECT_EQ(out.str(), expected);  // two right faces, two top faces
  EXPECT_DOUBLE_EQ(m.f.U(3, 3), 1.0 - 0.01 * 30.0);

  out.str("");
  m.p.PERMEABILITY = 1e-3;
  m.f.U.fill(1.0);
  m.f.V.fill(1.0);
  correct_face_velocities_soil(m);
  EXPECT_EQ(out.str(), expected);  // the soil variant reports the same faces alike
}

TEST_F(C2ndStepTest, SoilRowsFollowDarcyAfterTheFirstStep) {
  m.p.PERMEABILITY = 2e-3;
  m.p.RHOF = 1.0;
  m.p.Z_SOIL = 2.5;  // rows 1 and 2
  m.run.t = 0.5;
  correct_face_velocities_soil(m);
  const double k = -2e-3 / (9.8 * 1.0);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(m.f.U(i, 2), k * 30.0) << i;
    EXPECT_DOUBLE_EQ(m.f.U(i, 3), 1.0 - 0.01 * 30.0) << i;
  }
  // Vertical: the hydrostatic part of the gradient drives no flow; column 1 included.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(m.f.V(i, 1), k * (50.0 + 9.8)) << i;
    EXPECT_DOUBLE_EQ(m.f.V(i, 3), 1.0 - 0.01 * 50.0) << i;
  }

  // In the first step of a run (t = delt) the ordinary correction applies everywhere.
  m.f.U.fill(1.0);
  m.f.V.fill(1.0);
  m.run.t = m.run.delt;
  correct_face_velocities_soil(m);
  EXPECT_DOUBLE_EQ(m.f.U(3, 2), 1.0 - 0.01 * 30.0);
  EXPECT_DOUBLE_EQ(m.f.V(1, 2), 1.0 - 0.01 * 50.0);
}

}  // namespace
}  // namespace tessola
