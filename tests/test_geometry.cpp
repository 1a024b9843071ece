// Cell geometry, open-fraction clean-up, porosity, cell volumes, zone index
// sets and the mesh information files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "mesh/geometry.hpp"
#include "mesh/info_files.hpp"
#include "mesh/read_mesh.hpp"
#include "mesh/zones.hpp"
#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

using test::WorkDir;

class GeometryTest : public ::testing::Test {
 protected:
  // Writes `md` and reads it as the solver does.
  void load(const MeshData& md) {
    m.console = &con;
    m.p.MESH_NAME = test::write_case_dir(dir.path(), md).string();
    read_mesh(m);
  }

  WorkDir dir;
  Model m;
  std::ostringstream con;
};

// Faces of growing widths, so that every width differs from its neighbours.
MeshData graded_mesh() {
  MeshData md = test::uniform_mesh(4, 3);
  md.x = {0.0, 0.5, 1.25, 2.5, 3.0, 3.75};
  md.y = {-1.0, -0.75, 0.0, 0.375, 9.0};
  return md;
}

TEST_F(GeometryTest, UniformMeshCoordinates) {
  MeshData md = test::uniform_mesh(4, 3);
  for (int k = 0; k < md.imax; ++k) md.x[k] = 0.1 * (k + 1);  // x(i) = 0.1 i
  for (int k = 0; k < md.jmax; ++k) md.y[k] = 0.1 * (k + 1);
  load(md);
  derive_coordinates(m);
  const Geometry& g = m.g;
  for (int i = 1; i <= g.imax; ++i) {
    EXPECT_NEAR(g.delx[i], 0.1, 1e-12) << i;
    EXPECT_EQ(g.r[i], 1.0);
    EXPECT_EQ(g.ri[i], 1.0);
    for (int e : {1, 2, 5, 6}) EXPECT_NEAR(g.xst(e, i), 10.0, 1e-9) << i << " " << e;
    for (int e : {3, 4}) EXPECT_NEAR(g.xst(e, i), 0.5, 1e-12) << i << " " << e;
  }
  EXPECT_NEAR(g.xi[2], 0.15, 1e-12);
  EXPECT_NEAR(g.xi[1], 0.05, 1e-12);
  EXPECT_NEAR(g.x[g.imax], 0.1 * (g.imax - 1) + 0.1, 1e-12);
  for (int j = 1; j <= g.jmax; ++j) {
    EXPECT_NEAR(g.dely[j], 0.1, 1e-12) << j;
    for (int e : {1, 2, 5, 6}) EXPECT_NEAR(g.yst(e, j), 10.0, 1e-9) << j << " " << e;
    for (int e : {3, 4}) EXPECT_NEAR(g.yst(e, j), 0.5, 1e-12) << j << " " << e;
  }
  EXPECT_NEAR(g.yj[1], 0.05, 1e-12);
  EXPECT_NEAR(g.y[g.jmax], 0.1 * (g.jmax - 1) + 0.1, 1e-12);
}

// On a graded mesh every derived value is the formula evaluated as written,
// up to the last bit; the tables clamp their neighbours at both ends.
TEST_F(GeometryTest, GradedAxisymmetricCoordinatesAreExact) {
  load(graded_mesh());
  m.derived.cyl = 1.0;
  derive_coordinates(m);
  const Geometry& g = m.g;
  const int n = g.imax;
  for (int i = 2; i <= n - 1; ++i) {
    EXPECT_EQ(g.xi[i], 0.5 * (g.x[i - 1] + g.x[i])) << i;
    EXPECT_EQ(g.delx[i], g.x[i] - g.x[i - 1]) << i;
    EXPECT_EQ(g.rdx[i], 1.0 / g.delx[i]) << i;
  }
  EXPECT_EQ(g.delx[1], 0.5);
  EXPECT_EQ(g.xi[1], 0.25 - 0.5);
  EXPECT_EQ(g.delx[n], 0.5);  // width of the last interior column
  EXPECT_EQ(g.xi[n], 2.75 + 0.5);
  EXPECT_EQ(g.x[n], 3.25 + 0.25);
  EXPECT_EQ(g.rdx[n], 1.0 / 0.5);
  for (int i = 1; i <= n; ++i) {
    const int ip = i < n ? i + 1 : n, im = i > 1 ? i - 1 : 1;
    const double d = g.delx[i], dp = g.delx[ip], dm = g.delx[im];
    EXPECT_EQ(g.xst(1, i), 2.0 / (d + dp)) << i;
    EXPECT_EQ(g.xst(2, i), 2.0 / (d + dm)) << i;
    EXPECT_EQ(g.xst(3, i), d / (d + dp)) << i;
    EXPECT_EQ(g.xst(4, i), dp / (d + dp)) << i;
    EXPECT_EQ(g.xst(5, i), 1.0 / d) << i;
    EXPECT_EQ(g.xst(6, i), 1.0 / dp) << i;
    EXPECT_EQ(g.r[i], g.x[i]) << i;
    EXPECT_EQ(g.ri[i], g.xi[i]) << i;
    EXPECT_EQ(g.xcyl[i], g.x[i] != 0.0 ? 1.0 / g.x[i] : 0.0) << i;
  }
  EXPECT_EQ(g.xcyl[1], 0.0);  // the axis
  EXPECT_EQ(g.dely[g.jmax], 0.375);
  EXPECT_EQ(g.y[g.jmax], 0.1875 + 0.375 + 0.1875);
  EXPECT_EQ(g.yst(2, 1), 2.0 / (0.25 + 0.25));
  EXPECT_EQ(g.yst(6, g.jmax), 1.0 / 0.375);
}

TEST_F(GeometryTest, PeriodicSidesTakeTheThirdWidth) {
  load(graded_mesh());
  m.p.KR = kSidePeriodic;
  m.p.KT = kSidePeriodic;
  derive_coordinates(m);
  const Geometry& g = m.g;
  EXPECT_EQ(g.delx[g.imax], 0.75);  // delx(3), not delx(imax-1) = 0.5
  EXPECT_EQ(g.xi[g.imax], 2.75 + 0.75);
  EXPECT_EQ(g.x[g.imax], 3.5 + 0.375);
  EXPECT_EQ(g.dely[g.jmax], 0.75);  // dely(3), not dely(jmax-1) = 0.375
}

// Clean-up next to porous cells. The neighbour under test sits in the ring
// where it can: the ring is not visited by the closing of small cells, so
// what is closed there was closed by the porous rule alone.
struct CleanCase {
  const char* name;
  int pi, pj;                                                 // porous cell
  int ni, nj;                                                 // its neighbour under test
  double ac;                                                  // the neighbour's open fraction
  bool opened;                                                // the neighbour becomes fully open
  std::vector<std::pair<int, int>> closed_right, closed_top;  // AR, AT set to 0
};

void PrintTo(const CleanCase& cc, std::ostream* os) {
  *os << cc.name;
}

class CleanOpenFractionsTest : public GeometryTest,
                               public ::testing::WithParamInterface<CleanCase> {};

TEST_P(CleanOpenFractionsTest, ResolvesNeighboursOfPorousCells) {
  const CleanCase& cc = GetParam();
  MeshData md = test::uniform_mesh(3, 3);  // imax = jmax = 5
  const int mat = test::add_material(md, 0.4);
  test::set_material(md, cc.pi, cc.pj, mat);
  test::set_cell(md, cc.ni, cc.nj, cc.ac);
  test::set_faces(md, cc.ni, cc.nj, 0.7, 0.7);
  load(md);
  clean_open_fractions(m);

  MeshData want = md;
  const double v = cc.opened ? 1.0 : 0.0;
  test::set_cell(want, cc.ni, cc.nj, v);
  test::set_faces(want, cc.ni, cc.nj, v, v);
  for (auto [i, j] : cc.closed_right) want.AR[test::cell_index(want, i, j)] = 0.0;
  for (auto [i, j] : cc.closed_top) want.AT[test::cell_index(want, i, j)] = 0.0;
  for (int ij = 1; ij <= m.g.ncells; ++ij) {
    EXPECT_EQ(m.g.AC[ij], want.AC[ij - 1]) << "AC " << ij;
    EXPECT_EQ(m.g.AR[ij], want.AR[ij - 1]) << "AR " << ij;
    EXPECT_EQ(m.g.AT[ij], want.AT[ij - 1]) << "AT " << ij;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, CleanOpenFractionsTest,
    ::testing::Values(CleanCase{"RightHalfOpenCloses", 3, 3, 4, 3, 0.5, false, {{3, 3}}, {{4, 2}}},
                      CleanCase{"RightJustAboveHalfOpens", 3, 3, 4, 3, 0.51, true, {}, {}},
                      CleanCase{"RightRing", 4, 3, 5, 3, 0.5, false, {{4, 3}}, {{5, 2}}},
                      // In the first column the left face of the neighbour is not touched:
                      // the cell two to the left belongs to the row below.
                      CleanCase{"LeftRing", 2, 3, 1, 3, 0.3, false, {}, {{1, 2}}},
                      CleanCase{"UpperRing", 3, 4, 3, 5, 0.2, false, {{2, 5}}, {{3, 4}}},
                      // In the second row the bottom face of the lower neighbour is not touched.
                      CleanCase{"LowerRing", 3, 2, 3, 1, 0.4, false, {{2, 1}}, {}},
                      CleanCase{"LowerRingOpens", 3, 2, 3, 1, 0.9, true, {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// Nearly closed cells are closed against the single-precision threshold 0.1,
// and only completely full interior cells keep their fluid.
TEST_F(GeometryTest, ClosesSmallCellsAndEmptiesPartlyFilledCells) {
  MeshData md = test::uniform_mesh(5, 3);  // imax 7, jmax 5
  const double fractions[] = {0.09, 0.1, double(0.1f), 0.11, 0.5};
  const bool closes[] = {true, true, false, false, false};
  for (int k = 0; k < 5; ++k) test::set_cell(md, 2 + k, 3, fractions[k]);
  md.F[test::cell_index(md, 2, 2)] = 0.7;
  md.F[test::cell_index(md, 3, 2)] = 1.0;
  md.F[test::cell_index(md, 1, 2)] = 0.7;  // ring: kept
  md.F[test::cell_index(md, 4, 4)] = 0.999;
  load(md);
  clean_open_fractions(m);
  const Geometry& g = m.g;
  for (int k = 0; k < 5; ++k) {
    const int i = 2 + k;
    const double face = closes[k] ? 0.0 : 1.0;
    EXPECT_EQ(g.AC(i, 3), closes[k] ? 0.0 : fractions[k]) << fractions[k];
    EXPECT_EQ(g.AR(i, 3), face) << fractions[k];
    EXPECT_EQ(g.AT(i, 3), face) << fractions[k];
    EXPECT_EQ(g.AT(i, 2), face) << fractions[k];
    if (i > 2) {
      EXPECT_EQ(g.AR(i - 1, 3), closes[k - 1] || closes[k] ? 0.0 : 1.0) << fractions[k];
    }
  }
  EXPECT_EQ(g.AR(1, 3), 0.0);  // left face of the first closed cell
  EXPECT_EQ(m.f.F(2, 2), 0.0);
  EXPECT_EQ(m.f.F(3, 2), 1.0);
  EXPECT_EQ(m.f.F(1, 2), 0.7);
  EXPECT_EQ(m.f.F(4, 4), 0.0);
}

TEST_F(GeometryTest, PorosityAndGapBridging) {
  MeshData md = test::uniform_mesh(6, 6);  // imax = jmax = 8
  const int m2 = test::add_material(md, 0.4);
  const int m3 = test::add_material(md, 0.5);
  // A clear cell between two porous cells of a row, and of a column.
  test::set_material(md, 2, 3, m2);
  test::set_material(md, 4, 3, m3);
  test::set_material(md, 6, 2, m2);
  test::set_material(md, 6, 4, m3);
  // A clear cell with porous material on one side only stays clear.
  test::set_material(md, 2, 6, m2);
  // Porous cells beside solid cells lose the face between them.
  test::set_material(md, 4, 7, m3);
  test::set_cell(md, 5, 7, 0.0);
  test::set_material(md, 6, 6, m2);
  test::set_cell(md, 5, 6, 0.0);
  load(md);
  fill_porosity(m);
  const Geometry& g = m.g;
  ASSERT_EQ(g.Porosity.size(), g.ncells);
  for (int ij = 1; ij <= g.ncells; ++ij) EXPECT_EQ(g.Porosity[ij], g.por_n[g.matid[ij]]) << ij;
  EXPECT_EQ(g.Porosity(2, 3), 0.4);
  EXPECT_EQ(g.Porosity(1, 1), 1.0);

  bridge_porous_gaps(m);
  EXPECT_EQ(g.Porosity(3, 3), 0.5);
  EXPECT_EQ(g.matid(3, 3), m3);
  EXPECT_EQ(g.Porosity(6, 3), 0.5);
  EXPECT_EQ(g.matid(6, 3), m3);
  EXPECT_EQ(g.Porosity(3, 6), 1.0);
  EXPECT_EQ(g.matid(3, 6), 1);
  EXPECT_EQ(g.AR(4, 7), 0.0);  // porous (4,7) | solid (5,7)
  EXPECT_EQ(g.AR(5, 6), 0.0);  // solid (5,6) | porous (6,6)
  EXPECT_EQ(g.AR(3, 7), 1.0);
  EXPECT_EQ(g.AR(6, 6), 1.0);
}

TEST_F(GeometryTest, CellVolumesFillTheRing) {
  load(graded_mesh());
  m.derived.cyl = 1.0;
  derive_coordinates(m);
  cell_metrics(m);
  const Geometry& g = m.g;
  ASSERT_EQ(g.cellvol.size(), g.ncells);
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i)
      EXPECT_EQ(g.cellvol(i, j), g.ri[i] * g.delx[i] * g.dely[j]) << i << "," << j;
  for (int j = 2; j <= g.jm1; ++j) {
    EXPECT_EQ(g.cellvol(1, j), g.cellvol(2, j));
    EXPECT_EQ(g.cellvol(g.imax, j), g.cellvol(g.im1, j));
  }
  for (int i = 2; i <= g.im1; ++i) {
    EXPECT_EQ(g.cellvol(i, 1), g.cellvol(i, 2));
    EXPECT_EQ(g.cellvol(i, g.jmax), g.cellvol(i, g.jm1));
  }
  EXPECT_EQ(g.cellvol(1, 1), g.cellvol(2, 2));
  EXPECT_EQ(g.cellvol(g.imax, g.jmax), g.cellvol(g.im1, g.jm1));
  EXPECT_EQ(g.cellvol(1, g.jmax), g.cellvol(2, g.jm1));
}

// Zones on a mesh with unit cells: x(i) = i - 1, y(j) = j - 1, imax 8, jmax 6.
class ZoneTest : public GeometryTest {
 protected:
  void SetUp() override {
    MeshData md = test::uniform_mesh(6, 4, 1.0, 1.0);
    for (int i = 4; i <= 5; ++i)
      for (int j = 2; j <= 3; ++j) test::set_solid(md, i, j);
    load(md);
    derive_coordinates(m);
    fill_porosity(m);
  }
  static std::vector<std::vector<int>> entries(const ZoneList& l) {
    std::vector<std::vector<int>> v;
    for (int k = 0; k < l.count(); ++k) v.push_back({l.j[k], l.i[k], l.ij[k]});
    return v;
  }
  int ij(int i, int j) const { return m.g.ij(i, j); }
};

TEST_F(ZoneTest, PressureZoneListsTheCellsAroundAnObstacle) {
  m.p.X_PRES_INI_M = -3.0;  // before the first face: starts at column 2
  m.p.X_PRES_FIN_M = 10.0;
  m.p.Y_PRES_INI_M = 0.5;
  m.p.Y_PRES_FIN_M = 10.0;
  zone_pressure_sets(m);
  const IndexRange& r = m.z.zp_range;
  EXPECT_EQ(r.i0, 2);
  EXPECT_EQ(r.i1, 7);  // the scan stops at im1
  EXPECT_EQ(r.j0, 2);
  EXPECT_EQ(r.j1, 5);
  using V = std::vector<std::vector<int>>;
  EXPECT_EQ(entries(m.z.zp_right), (V{{2, 3, ij(3, 2)}, {3, 3, ij(3, 3)}}));
  EXPECT_EQ(entries(m.z.zp_left), (V{{2, 6, ij(6, 2)}, {3, 6, ij(6, 3)}}));
  EXPECT_EQ(entries(m.z.zp_top), V{});
  EXPECT_EQ(entries(m.z.zp_bottom), (V{{4, 4, ij(4, 4)}, {4, 5, ij(5, 4)}}));

  // A rectangle that ends before the first face selects nothing; a second
  // call starts its lists afresh.
  m.p.X_PRES_FIN_M = 0.5;
  zone_pressure_sets(m);
  EXPECT_EQ(m.z.zp_range.i1, 0);
  EXPECT_EQ(m.z.zp_right.count() + m.z.zp_left.count() + m.z.zp_bottom.count(), 0);
}

TEST_F(ZoneTest, IndexIsTheLastFaceAtOrBelowTheBound) {
  EXPECT_EQ(zone_index(m.g.x, 2, m.g.im1, 2.5), 3);
  EXPECT_EQ(zone_index(m.g.x, 2, m.g.im1, 3.0), 4);
  EXPECT_EQ(zone_index(m.g.x, 2, m.g.im1, 0.99), 0);
  EXPECT_EQ(zone_index(m.g.x, 2, m.g.im1, 100.0), 7);
  EXPECT_EQ(zone_index(m.g.x, 2, m.g.imax, 100.0), 8);
}

// A cell at a solid edge and at a porous edge at once is listed twice.
TEST_F(ZoneTest, RunupListsACellAtBothEdgesTwice) {
  // The solid (4,3) is of porous material; (4,4) is open porous material.
  m.g.nmat = 1;
  m.g.por_n.allocate(2, 1.0);
  m.g.por_n[2] = 0.4;
  m.g.matid(4, 3) = 2;
  m.g.matid(4, 4) = 2;
  fill_porosity(m);
  m.p.X_RUN_INI_M = 2.0;
  m.p.X_RUN_FIN_M = 2.5;
  m.p.Y_RUN_INI_M = 2.0;
  m.p.Y_RUN_FIN_M = 3.5;
  zone_runup_set(m);
  const IndexRange& r = m.z.zr_range;
  EXPECT_EQ(r.i0, 3);
  EXPECT_EQ(r.i1, 3);
  EXPECT_EQ(r.j0, 3);
  EXPECT_EQ(r.j1, 4);
  using V = std::vector<std::vector<int>>;
  EXPECT_EQ(entries(m.z.zr_cells), (V{{3, 3, ij(3, 3)}, {3, 3, ij(3, 3)}, {4, 3, ij(3, 4)}}));
}

// The run-up scan reaches the last cell of the mesh; its missing right
// neighbour counts as closed.
TEST_F(ZoneTest, RunupOverTheWholeMeshStaysInside) {
  m.p.X_RUN_INI_M = -100.0;
  m.p.X_RUN_FIN_M = 100.0;
  m.p.Y_RUN_INI_M = -100.0;
  m.p.Y_RUN_FIN_M = 100.0;
  zone_runup_set(m);
  const IndexRange& r = m.z.zr_range;
  EXPECT_EQ(r.i0, 2);
  EXPECT_EQ(r.i1, 8);
  EXPECT_EQ(r.j0, 2);
  EXPECT_EQ(r.j1, 6);
  const ZoneList& l = m.z.zr_cells;
  ASSERT_GT(l.count(), 0);
  EXPECT_EQ(l.ij.back(), m.g.ncells);
  for (int c : l.ij) EXPECT_NE(c, ij(7, 4));  // open all round
}

TEST_F(ZoneTest, DischargeCellsAndFacesColumnByColumn) {
  m.p.X_Q_INI_M = 1.0;
  m.p.X_Q_FIN_M = 2.5;
  m.p.Y_Q_INI_M = 1.0;
  m.p.Y_Q_FIN_M = 2.0;
  zone_q_sets(m);
  const IndexRange& r = m.z.zq_range;
  EXPECT_EQ(r.i0, 2);
  EXPECT_EQ(r.i1, 3);
  EXPECT_EQ(r.j0, 2);
  EXPECT_EQ(r.j1, 3);
  EXPECT_EQ(m.z.zq_cells, (std::vector<int>{ij(2, 2), ij(2, 3), ij(3, 2), ij(3, 3)}));
  EXPECT_EQ(m.z.zq_face_i, (std::vector<int>{2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(m.z.zq_face_j, (std::vector<int>{2, 3, 4, 2, 3, 4}));
}

TEST_F(ZoneTest, EnvelopeLowerBoundsAreAtLeastOne) {
  m.p.X_ENV_INI_M = -5.0;
  m.p.X_ENV_FIN_M = 3.5;
  m.p.Y_ENV_INI_M = 2.0;
  m.p.Y_ENV_FIN_M = 100.0;
  envelope_range(m);
  const IndexRange& r = m.z.env_range;
  EXPECT_EQ(r.i0, 1);
  EXPECT_EQ(r.i1, 4);
  EXPECT_EQ(r.j0, 3);
  EXPECT_EQ(r.j1, 6);
}

std::vector<std::string> file_lines(const char* name) {
  std::ifstream in(name);
  std::vector<std::string> v;
  for (std::string s; std::getline(in, s);) v.push_back(s);
  return v;
}

TEST_F(GeometryTest, MeshInformationFiles) {
  load(test::uniform_mesh(2, 1, 0.5, 0.25));  // imax 4, jmax 3
  derive_coordinates(m);
  cell_metrics(m);
  std::ofstream("mesh_info.out") << "old content\n";
  open_info_files(m);
  write_mesh_info(m);
  EXPECT_FALSE(m.out.xc_info.is_open());
  EXPECT_FALSE(m.out.yc_info.is_open());
  ASSERT_TRUE(m.out.log.is_open());
  m.out.log.flush();

  const std::vector<std::string> want = {
      " 1 0.0 1 0.0 1 0.5 1 2.0 1 -0.25",
      " 2 0.5 2 2.0 2 0.5 2 2.0 2 0.25",
      " 3 1.0 3 1.0 3 0.5 3 2.0 3 0.75",
      " 4 1.5 4 " + list_real(1.0 / 1.5) + " 4 0.5 4 2.0 4 1.25",
      " 1 0.0 1 0.25 1 4.0 1 -0.125",
      " 2 0.25 2 0.25 2 4.0 2 0.125",
      " 3 0.5 3 0.25 3 4.0 3 0.375",
  };
  EXPECT_EQ(file_lines("mesh_info.out"), want);
  EXPECT_EQ(file_lines("xc_info.out"), (std::vector<std::string>{"     0.00000", "     0.50000",
                                                                 "     1.00000", "     1.50000"}));
  EXPECT_EQ(file_lines("yc_info.out"),
            (std::vector<std::string>{"     0.00000", "     0.25000", "     0.50000"}));
  EXPECT_TRUE(std::filesystem::exists("obs_info.out"));
  EXPECT_TRUE(std::filesystem::exists("porous_info.out"));
}

TEST_F(GeometryTest, InformationFileThatCannotBeOpenedIsNamed) {
  std::filesystem::create_directory("porous_info.out");
  try {
    open_info_files(m);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "TESSOLA: file \"porous_info.out\": cannot be opened for writing");
  }
}

}  // namespace
}  // namespace tessola
