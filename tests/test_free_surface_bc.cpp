#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "boundary/free_surface_bc.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

using test::make_tiny_model;

void fill_distinct(RField& q, double scale) {
  for (int ij = 1; ij <= q.size(); ++ij) q[ij] = scale * (ij + 0.25 * (ij % 3));
}

void flag(Model& m, int i, int j, int nf, int nfn) {
  m.f.nf(i, j) = nf;
  m.f.nfn(i, j) = nfn;
}

// Every cell full and every flag 0 unless a test sets it; distinct velocities.
void setup(Model& m, int n) {
  make_tiny_model(m, n, n);
  m.f.F.fill(1.0);
  fill_distinct(m.f.U, 0.01);
  fill_distinct(m.f.V, -0.02);
  m.f.Un = m.f.U;
  m.f.Vn = m.f.V;
}

// Net outflow of cell (i, j) through its y faces and through its x faces, and
// its divergence as the pressure step measures it.
double net_y(const Model& m, int i, int j) {
  return m.g.AT(i, j) * m.f.V(i, j) - m.g.AT(i, j - 1) * m.f.V(i, j - 1);
}
double net_x(const Model& m, int i, int j) {
  return m.g.AR(i, j) * m.f.U(i, j) - m.g.AR(i - 1, j) * m.f.U(i - 1, j);
}
double divergence(const Model& m, int i, int j) {
  return net_x(m, i, j) / m.g.delx[i] + net_y(m, i, j) / m.g.dely[j];
}

// Every face except the listed ones keeps its value.
void expect_others_unchanged(const RField& q, const RField& q0, std::vector<int> changed) {
  for (int ij = 1; ij <= q.size(); ++ij) {
    if (std::find(changed.begin(), changed.end(), ij) == changed.end()) {
      EXPECT_EQ(q[ij], q0[ij]) << "face " << ij;
    }
  }
}

TEST(FreeSurfaceBc, SurfaceCellWithEmptyLeftAndFullRight) {
  Model m;
  setup(m, 7);
  const Geometry& g = m.g;
  flag(m, 4, 4, kNfEmptyLeft, kNfEmptyLeft);  // fluid on its right
  flag(m, 3, 4, kNfEmpty, kNfEmpty);
  flag(m, 3, 3, kNfEmpty, kNfEmpty);
  flag(m, 4, 5, kNfEmptyLeft, kNfEmptyLeft);
  m.g.AT(5, 4) = 0.5;
  m.g.AT(4, 4) = 0.8;
  const RField U0 = m.f.U, V0 = m.f.V;
  apply_free_surface_rules(m, kBcAfterAdvection);
  EXPECT_EQ(m.f.V(4, 4), V0(5, 4) * 0.5 / 0.8);
  // The left face continues the flux of the right face and takes what the
  // top and bottom faces leave over.
  EXPECT_DOUBLE_EQ(m.f.U(3, 4), U0(4, 4) + net_y(m, 4, 4));
  EXPECT_NEAR(divergence(m, 4, 4), 0.0, 1e-13);
  expect_others_unchanged(m.f.V, V0, {g.ij(4, 4)});
  expect_others_unchanged(m.f.U, U0, {g.ij(3, 4)});
}

// After a free-surface step a tangential face whose other side was full at
// the start of the cycle is not extrapolated, and the rest of that direction
// is skipped; after the momentum advection every sub-rule applies.
TEST(FreeSurfaceBc, SkipRulesApplyOnlyAfterAFreeSurfaceStep) {
  struct Case {
    bool after_vof;
    int nfn_north;
    bool top_face, bottom_face, left_face;
  };
  for (Case c : {Case{false, kNfFull, true, true, true}, Case{true, kNfFull, false, false, false},
                 Case{true, kNfEmptyLeft, true, false, false}}) {
    SCOPED_TRACE(c.after_vof * 10 + c.nfn_north);
    Model m;
    setup(m, 7);
    const BcMode mode{.surface = true, .after_vof = c.after_vof};
    flag(m, 4, 4, kNfEmptyLeft, kNfEmptyLeft);
    flag(m, 3, 4, kNfEmpty, kNfEmpty);
    flag(m, 4, 5, kNfEmptyLeft, c.nfn_north);
    flag(m, 4, 3, kNfEmptyLeft, kNfFull);
    const RField U0 = m.f.U, V0 = m.f.V;
    apply_free_surface_rules(m, mode);
    EXPECT_EQ(m.f.V(4, 4), c.top_face ? V0(5, 4) : V0(4, 4));
    EXPECT_EQ(m.f.V(4, 3), c.bottom_face ? V0(5, 3) : V0(4, 3));
    if (c.left_face)
      EXPECT_DOUBLE_EQ(m.f.U(3, 4), U0(4, 4) + net_y(m, 4, 4));
    else
      EXPECT_EQ(m.f.U(3, 4), U0(3, 4));
    const Geometry& g = m.g;
    expect_others_unchanged(m.f.V, V0, {g.ij(4, 4), g.ij(4, 3)});
    expect_others_unchanged(m.f.U, U0, {g.ij(3, 4)});
  }
}

// The face towards an empty neighbour leaves the surface cell without
// divergence, whichever side is empty, on uneven spacing and partly open
// faces; when the other pair of faces carries no net flux it is the plain
// continuation of the opposite face.
TEST(FreeSurfaceBc, NormalFaceLeavesTheSurfaceCellDivergenceFree) {
  struct Case {
    int ei, ej;  // the empty neighbour of cell (4, 4)
    int nf;      // flag of the surface cell: where its fluid lies
  };
  for (Case c : {Case{3, 4, kNfEmptyLeft}, Case{4, 3, kNfEmptyBelow}, Case{5, 4, kNfEmptyRight},
                 Case{4, 5, kNfEmptyAbove}}) {
    for (bool balanced : {false, true}) {
      SCOPED_TRACE(10 * c.ei + c.ej + 100 * balanced);
      Model m;
      setup(m, 7);
      Geometry& g = m.g;
      g.delx[4] = 0.07, g.dely[4] = 0.13;
      g.AR(3, 4) = 0.6, g.AR(4, 4) = 0.9, g.AT(4, 3) = 0.7, g.AT(4, 4) = 0.8;
      flag(m, 4, 4, c.nf, c.nf);
      flag(m, c.ei, c.ej, kNfEmpty, kNfEmpty);
      const bool x_face = c.ej == 4;
      if (balanced) {  // no net flux through the other pair of faces
        if (x_face)
          m.f.V(4, 4) = m.f.V(4, 3) * 0.7 / 0.8;
        else
          m.f.U(4, 4) = m.f.U(3, 4) * 0.6 / 0.9;
      }
      const RField U0 = m.f.U, V0 = m.f.V;
      apply_free_surface_rules(m, kBcAfterAdvection);
      EXPECT_NEAR(divergence(m, 4, 4), 0.0, 1e-13);
      if (balanced) {
        if (c.ei == 3) {
          EXPECT_NEAR(m.f.U(3, 4), U0(4, 4) * 0.9 / 0.6, 1e-15);
        }
        if (c.ei == 5) {
          EXPECT_NEAR(m.f.U(4, 4), U0(3, 4) * 0.6 / 0.9, 1e-15);
        }
        if (c.ej == 3) {
          EXPECT_NEAR(m.f.V(4, 3), V0(4, 4) * 0.8 / 0.7, 1e-15);
        }
        if (c.ej == 5) {
          EXPECT_NEAR(m.f.V(4, 4), V0(4, 3) * 0.7 / 0.8, 1e-15);
        }
      }
      // Only the face towards the empty cell moves.
      const int face = c.ei == 3 ? g.ij(3, 4) : c.ej == 3 ? g.ij(4, 3) : g.ij(4, 4);
      expect_others_unchanged(m.f.U, U0, x_face ? std::vector<int>{face} : std::vector<int>{});
      expect_others_unchanged(m.f.V, V0, x_face ? std::vector<int>{} : std::vector<int>{face});
    }
  }
}

struct Face {
  bool is_u;
  int i, j;
};

// A cell just emptied by the free-surface step: no flow towards its empty
// neighbours, on the boundary ring faces too; its turbulence goes to the ring.
// The cell a moving paddle crosses: its left face is closed, and the paddle
// sweeps its open part. The top face towards the air must carry what the
// paddle pushes in minus what leaves on the right (the source the pressure
// step gives the cell), not the whole outflow divided by the thin top.
TEST(FreeSurfaceBc, TopOfTheThinCellInFrontOfAMovingPaddleTakesThePaddleFlux) {
  struct Case {
    double u_right;   // velocity of the cell's right face
    bool moving;      // the paddle crossed the cell this cycle (AC != ACn)
    double expected;  // the top face
  };
  const double open = 0.02, upaddle = 0.1, v_below = 0.03, dx = 0.04, dy = 0.01;
  for (Case c : {Case{upaddle, true, v_below},
                 Case{0.08, true, v_below + (upaddle - 0.08) * dy / (dx * open)},
                 Case{0.08, false, v_below - 0.08 * dy / (dx * open)}}) {
    SCOPED_TRACE(c.u_right + 10 * c.moving);
    Model m;
    m.p.WAVE_TYPE = "dynamic-paddle";
    m.p.wave_type = WaveType::DynamicPaddle;
    setup(m, 7);
    Geometry& g = m.g;
    g.delx[4] = dx, g.dely[4] = dy;
    g.AR(3, 4) = 0.0, g.AR(4, 4) = 1.0;
    g.AC(4, 4) = g.AT(4, 4) = g.AT(4, 3) = open;
    m.f.ACn = g.AC;
    if (c.moving) m.f.ACn(4, 4) = 0.03;  // the paddle has advanced into the cell
    m.run.upaddle = upaddle;
    m.run.vpaddle = 0.0;
    m.f.U(3, 4) = upaddle;
    m.f.U(4, 4) = c.u_right;
    m.f.V(4, 3) = v_below;
    flag(m, 4, 4, kNfEmptyAbove, kNfEmptyAbove);  // fluid below
    flag(m, 4, 5, kNfEmpty, kNfEmpty);
    apply_free_surface_rules(m, kBcAfterAdvection);
    EXPECT_NEAR(m.f.V(4, 4), c.expected, 1e-12);
  }
}

TEST(FreeSurfaceBc, EmptiedCellClosesFacesToEmptyNeighbours) {
  struct Case {
    int ci, cj, nfn;
    std::vector<std::pair<int, int>> empty;  // empty neighbours (kNfEmpty now and at the start)
    std::vector<Face> zeroed, kept;
    std::vector<std::pair<int, int>> turb_to;
  };
  const std::vector<Case> cases = {
      {2,
       2,
       kNfEmptyAbove,
       {{1, 2}, {2, 1}, {3, 2}},
       {{true, 2, 2}, {true, 2, 1}, {true, 1, 2}, {true, 1, 1}, {false, 2, 1}, {false, 1, 1}},
       {{false, 2, 2}, {false, 1, 2}},
       {{1, 2}, {2, 1}}},
      {4,
       4,
       kNfEmptyBelow,
       {{5, 4}, {4, 5}},
       {{true, 4, 4}, {true, 4, 5}, {false, 4, 4}, {false, 5, 4}},
       {{true, 3, 4}, {true, 3, 5}, {false, 4, 3}, {false, 5, 3}},
       {{5, 4}, {4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ci);
    Model m;
    setup(m, 5);
    const BcMode mode{.surface = true, .after_vof = true};
    flag(m, c.ci, c.cj, kNfEmpty, c.nfn);
    for (auto [i, j] : c.empty) flag(m, i, j, kNfEmpty, kNfEmpty);
    m.f.k(c.ci, c.cj) = 0.3;
    m.f.Ep(c.ci, c.cj) = 0.2;
    m.f.NuT(c.ci, c.cj) = 0.1;
    const RField U0 = m.f.U, V0 = m.f.V;
    apply_free_surface_rules(m, mode);
    for (Face f : c.zeroed)
      EXPECT_EQ(f.is_u ? m.f.U(f.i, f.j) : m.f.V(f.i, f.j), 0.0) << f.is_u << f.i << f.j;
    for (Face f : c.kept)
      EXPECT_EQ(f.is_u ? m.f.U(f.i, f.j) : m.f.V(f.i, f.j), f.is_u ? U0(f.i, f.j) : V0(f.i, f.j))
          << f.is_u << f.i << f.j;
    for (auto [i, j] : c.turb_to) {
      EXPECT_EQ(m.f.k(i, j), 0.3);
      EXPECT_EQ(m.f.Ep(i, j), 0.2);
      EXPECT_EQ(m.f.NuT(i, j), 0.1);
    }
  }
}

// A cell empty at the start of the cycle and now full: each open face takes
// the parallel face beside it with the larger flux (ties go to the lower or
// left one); a closed face keeps its value. Turbulence comes from the face
// neighbours with k-epsilon, with the floors when they hold none.
TEST(FreeSurfaceBc, NewlyFilledCellTakesFacesAndTurbulenceFromNeighbours) {
  struct Case {
    std::string kemodel;
    bool neighbours_turbulent;
  };
  for (Case c : {Case{"k-epsilon", true}, Case{"none", true}, Case{"k-epsilon", false}}) {
    SCOPED_TRACE(c.kemodel + (c.neighbours_turbulent ? " turbulent" : " calm"));
    Model m;
    setup(m, 7);
    m.p.KEMODEL = c.kemodel;
    parse_options(m.p);
    m.derived.uturb = 0.02;
    m.p.XNU = 1.0e-6;
    m.p.TICF = 0.5;
    start_run_values(m);
    const BcMode mode{.surface = true, .after_vof = true};
    flag(m, 4, 4, kNfFull, kNfEmpty);
    m.f.U(4, 5) = 0.4, m.f.U(4, 3) = 0.1;
    m.g.AR(4, 5) = 0.5, m.g.AR(4, 4) = 0.8;
    m.g.AR(3, 4) = 0.0;
    m.f.V(5, 4) = -0.05, m.f.V(3, 4) = 0.2;
    m.f.V(5, 3) = 0.3, m.f.V(3, 3) = -0.3;
    if (c.neighbours_turbulent) {
      m.f.k(5, 4) = 0.1, m.f.k(3, 4) = 0.2, m.f.k(4, 5) = 0.3, m.f.k(4, 3) = 0.05;
      m.f.Ep(5, 4) = 0.01, m.f.Ep(3, 4) = 0.04, m.f.Ep(4, 5) = 0.02, m.f.Ep(4, 3) = 0.03;
    }
    m.f.k(4, 4) = 9.0, m.f.Ep(4, 4) = 8.0, m.f.NuT(4, 4) = 7.0;
    const RField U0 = m.f.U;
    apply_free_surface_rules(m, mode);
    EXPECT_EQ(m.f.U(4, 4), 0.4 * 0.5 / 0.8);
    EXPECT_EQ(m.f.U(3, 4), U0(3, 4));
    EXPECT_EQ(m.f.V(4, 4), 0.2);
    EXPECT_EQ(m.f.V(4, 3), -0.3);
    const double cmu = 0.09000000357627869;
    if (c.kemodel == "none") {
      EXPECT_EQ(m.f.k(4, 4), 9.0);
      EXPECT_EQ(m.f.Ep(4, 4), 8.0);
      EXPECT_EQ(m.f.NuT(4, 4), 7.0);
    } else if (c.neighbours_turbulent) {
      EXPECT_EQ(m.f.k(4, 4), 0.3);
      EXPECT_EQ(m.f.Ep(4, 4), 0.04);
      EXPECT_EQ(m.f.NuT(4, 4), cmu * (0.3 * 0.3) / 0.04 / 1.0);
    } else {
      const double kmin = 0.02 * 0.02 / 2.0, numin = 5.0 * 1.0e-6 * (0.5 * 0.5);
      EXPECT_EQ(m.f.k(4, 4), kmin);
      EXPECT_EQ(m.f.NuT(4, 4), numin);
      EXPECT_EQ(m.f.Ep(4, 4), cmu * (kmin * kmin) / numin / 1.0);
    }
  }
}

// The tip of a jet reaching out over empty space: the surface has just reached
// cell (4, 4), fluid enters it from the left at 2 m/s, and the cells on its
// right, below and above are empty. Its faces towards them lay between empty
// cells until now and carry no flow. Balancing the bottom face against them
// would send the whole inflow down at the speed of the jet (the dam break's
// splash grew -14 m/s faces that way); in the fresh cell each pair continues
// on its own. A surface cell that was already wet keeps the balance, its
// faces towards the air carrying momentum of their own.
TEST(FreeSurfaceBc, FreshlyWettedJetTipDoesNotTurnItsInflowDownwards) {
  struct Case {
    int nfn;  // flag of the tip at the start of the cycle
    bool after_vof;
  };
  for (Case c : {Case{kNfEmpty, true}, Case{kNfEmpty, false}, Case{kNfEmptyRight, true}}) {
    SCOPED_TRACE(10 * c.nfn + c.after_vof);
    Model m;
    setup(m, 7);
    const BcMode mode{.surface = true, .after_vof = c.after_vof};
    flag(m, 4, 4, kNfEmptyRight, c.nfn);
    for (auto [i, j] : {std::pair{5, 4}, {4, 3}, {4, 5}, {5, 3}, {5, 5}, {3, 3}, {3, 5}})
      flag(m, i, j, kNfEmpty, kNfEmpty);
    const bool fresh = c.nfn == kNfEmpty;
    m.f.U(3, 4) = 2.0;                  // the jet, into the tip from the full cell on its left
    m.f.U(4, 4) = fresh ? 0.0 : 1.9;    // towards the empty cell on the right
    m.f.V(4, 4) = m.f.V(4, 3) = -0.05;  // the top and bottom faces
    m.f.U(4, 5) = m.f.U(4, 3) = 0.0;    // faces between empty cells beside them
    m.f.V(5, 3) = m.f.V(3, 3) = -0.05;
    m.f.V(5, 4) = m.f.V(3, 4) = -0.05;
    m.f.Un = m.f.U;
    m.f.Vn = m.f.V;
    apply_free_surface_rules(m, mode);
    EXPECT_NEAR(divergence(m, 4, 4), 0.0, 1e-13);
    if (fresh) {
      EXPECT_EQ(m.f.U(4, 4), 2.0);
      EXPECT_EQ(m.f.V(4, 3), m.f.V(4, 4));
      EXPECT_LT(std::fabs(m.f.V(4, 3)), 0.1);
    } else {
      EXPECT_EQ(m.f.U(4, 4), 1.9);
      EXPECT_DOUBLE_EQ(m.f.V(4, 3), m.f.V(4, 4) + (1.9 - 2.0));
    }
  }
}

// An isolated drop that has just appeared moves with its donor cell: below
// it when it rises, else beside it against its x velocity. The turbulence
// copy happens with any turbulence model.
TEST(FreeSurfaceBc, NewIsolatedDropFollowsItsDonor) {
  struct Case {
    double vc, vs, uc;
    int di, dj;
    bool u_set;
  };
  for (Case c : {Case{0.1, 0.0, 0.5, 4, 3, true}, Case{-0.1, 0.0, 0.5, 4, 5, true},
                 Case{0.0, 0.0, -0.5, 5, 4, false}}) {
    SCOPED_TRACE(c.di * 10 + c.dj);
    Model m;
    setup(m, 7);
    const BcMode mode{.surface = true, .after_vof = true};
    flag(m, 4, 4, kNfIsolated, kNfEmpty);
    m.f.V(4, 4) = c.vc, m.f.V(4, 3) = c.vs, m.f.U(4, 4) = c.uc;
    m.g.AR(4, 4) = 0.5, m.g.AT(4, 4) = 0.25;
    m.f.k(c.di, c.dj) = 0.6, m.f.Ep(c.di, c.dj) = 0.5, m.f.NuT(c.di, c.dj) = 0.4;
    apply_free_surface_rules(m, mode);
    if (c.u_set) {
      EXPECT_EQ(m.f.U(4, 4), m.f.Un(c.di, c.dj) * 1.0 / 0.5);
    } else {
      EXPECT_EQ(m.f.V(4, 4), m.f.Vn(c.di, c.dj) * 1.0 / 0.25);
    }
    EXPECT_EQ(m.f.k(4, 4), 0.6);
    EXPECT_EQ(m.f.Ep(4, 4), 0.5);
    EXPECT_EQ(m.f.NuT(4, 4), 0.4);
  }
}

// A new surface cell takes the turbulence of the first turbulent neighbour,
// starting on its fluid side.
TEST(FreeSurfaceBc, NewSurfaceCellTakesTurbulenceFromItsFluidSide) {
  struct Case {
    int nf;
    double kw, ke, ks, kn;
    int di, dj;  // donor, or 0 for the fill
  };
  for (Case c :
       {Case{kNfEmptyRight, 0.2, 0.3, 0.4, 0.5, 3, 4}, Case{kNfEmptyLeft, 0.2, 0.0, 0.4, 0.5, 4, 3},
        Case{kNfEmptyAbove, 0.2, 0.3, 0.0, 0.5, 4, 5},
        Case{kNfEmptyBelow, 0.2, 0.3, 0.4, 0.0, 0, 0}}) {
    SCOPED_TRACE(c.nf);
    Model m;
    setup(m, 7);
    m.p.KEMODEL = "k-epsilon";
    parse_options(m.p);
    m.derived.uturb = 0.02;
    const BcMode mode{.surface = true, .after_vof = true};
    flag(m, 4, 4, c.nf, kNfEmpty);
    m.f.k(3, 4) = c.kw, m.f.k(5, 4) = c.ke, m.f.k(4, 3) = c.ks, m.f.k(4, 5) = c.kn;
    for (int ij = 1; ij <= m.g.ncells; ++ij) {
      m.f.Ep[ij] = 0.01 * ij;
      m.f.NuT[ij] = 0.001 * ij;
    }
    apply_free_surface_rules(m, mode);
    if (c.di != 0) {
      EXPECT_EQ(m.f.k(4, 4), m.f.k(c.di, c.dj));
      EXPECT_EQ(m.f.Ep(4, 4), m.f.Ep(c.di, c.dj));
      EXPECT_EQ(m.f.NuT(4, 4), m.f.NuT(c.di, c.dj));
    } else {
      EXPECT_EQ(m.f.k(4, 4), 0.4);  // the fill: largest face neighbour
    }
  }
}

// Next to a prescribed-pressure side only the copy into the ring is made; on
// other sides the new cell also gets its turbulence.
TEST(FreeSurfaceBc, NewCellBesideTheRingCopiesItsVelocitiesThere) {
  for (int kl : {kSidePressure, kSideFreeSlip}) {
    SCOPED_TRACE(kl);
    Model m;
    setup(m, 7);
    m.p.KL = kl;
    m.p.KEMODEL = "k-epsilon";
    parse_options(m.p);
    m.derived.uturb = 0.02;
    const BcMode mode{.surface = true, .after_vof = true};
    flag(m, 2, 4, kNfEmptyAbove, kNfEmpty);
    m.f.k(2, 3) = 0.7, m.f.Ep(2, 3) = 0.1;
    apply_free_surface_rules(m, mode);
    EXPECT_EQ(m.f.V(1, 4), m.f.V(2, 4));
    EXPECT_EQ(m.f.V(1, 3), m.f.V(2, 3));
    EXPECT_EQ(m.f.k(2, 4), kl == kSidePressure ? 0.0 : 0.7);
  }
}

// After the donor-acceptor step a surface cell whose fluid faces away from
// the side it touches is left alone.
TEST(FreeSurfaceBc, DonorStepLeavesCellsFacingAwayFromTheSide) {
  for (bool donor : {true, false}) {
    SCOPED_TRACE(donor);
    Model m;
    setup(m, 7);
    const BcMode mode{.surface = true, .donor = donor};
    flag(m, 2, 4, kNfEmptyLeft, kNfEmptyLeft);
    flag(m, 1, 4, kNfEmpty, kNfEmpty);
    const RField U0 = m.f.U;
    apply_free_surface_rules(m, mode);
    if (donor)
      EXPECT_EQ(m.f.U(1, 4), U0(1, 4));
    else
      EXPECT_NEAR(divergence(m, 2, 4), 0.0, 1e-13);
  }
}

}  // namespace
}  // namespace tessola

namespace tessola {
namespace {

// Mirror image of a model about the vertical through the middle of the mesh:
// cell column i becomes imax + 1 - i, x face i becomes imax - i with its
// velocity reversed, and the surface flags that point along x swap.
void mirror_into(const Model& a, Model& b) {
  const Geometry& g = a.g;
  const int imax = g.imax;
  auto flip = [](int nf) {
    return nf == kNfEmptyLeft ? kNfEmptyRight : nf == kNfEmptyRight ? kNfEmptyLeft : nf;
  };
  for (int j = 1; j <= g.jmax; ++j)
    for (int i = 1; i <= imax; ++i) {
      const int mi = imax + 1 - i;
      b.f.F(mi, j) = a.f.F(i, j);
      b.f.Fn(mi, j) = a.f.Fn(i, j);
      b.f.V(mi, j) = a.f.V(i, j);
      b.f.nf(mi, j) = flip(a.f.nf(i, j));
      b.f.nfn(mi, j) = flip(a.f.nfn(i, j));
      b.f.nfside(mi, j) = flip(a.f.nfside(i, j));
      if (i < imax) b.f.U(imax - i, j) = -a.f.U(i, j);
    }
}

// Waves made on the right must be the mirror image of the same waves made on
// the left. The surface rules update the faces in place, one cell after the
// other, and their tangential rules read a flag on one side of the face: a
// run generating on the right sweeps them in mirror image. The fixture is the
// moment a wave's trough passes the generator: the top cell of the first
// column has just emptied beside a thin surface cell whose neighbour on the
// far side is a surface cell too; on the old rules the continuity face next
// to the emptied cell took another value in the mirrored run.
TEST(FreeSurfaceBc, RightGeneratingRunSweepsInMirrorImage) {
  const int n = 8;
  Model left, right;
  setup(left, n);
  setup(right, n);
  left.p.generation_side = GenerationSide::Left;
  right.p.generation_side = GenerationSide::Right;
  // Rows 2..4 full, row 6 and above empty; row 5 carries the surface.
  for (int i = 1; i <= n; ++i) {
    for (int j = 6; j <= n; ++j) {
      left.f.F(i, j) = 0.0;
      flag(left, i, j, kNfEmpty, kNfEmpty);
    }
    left.f.F(i, 5) = 0.01;
    flag(left, i, 5, kNfEmptyAbove, kNfEmptyAbove);
  }
  left.f.F(2, 5) = 0.0;
  flag(left, 2, 5, kNfEmpty, kNfEmptyAbove);  // just emptied
  left.f.F(2, 4) = 0.99;
  flag(left, 2, 4, kNfEmptyAbove, kNfFull);
  left.f.Fn = left.f.F;
  mirror_into(left, right);
  right.f.ACn = right.g.AC;  // the paddle stage's copy: a paddle that never entered the mesh
  const RField U0 = left.f.U;

  apply_free_surface_rules(left, kBcAfterVof);
  apply_free_surface_rules(right, kBcAfterVof);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "face (" << i << "," << j << ")");
      EXPECT_NEAR(right.f.U(n - i, j), -left.f.U(i, j), 1e-15);
      EXPECT_NEAR(right.f.V(n + 1 - i, j), left.f.V(i, j), 1e-15);
    }
  // The fixture exercises the rules: the face between the emptied cell and
  // its neighbour was set by the continuity rule.
  EXPECT_NE(left.f.U(2, 5), U0(2, 5));
}

}  // namespace
}  // namespace tessola
