// The mesh generator: description checks, grid grading, exact cut-cell
// fractions against an independent clipping, water and materials, and the
// round trip through the solver's own mesh reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "mesh/meshgen.hpp"
#include "mesh/read_mesh.hpp"
#include "model/model.hpp"
#include "support/temp_dir.hpp"

namespace mg = tessola::meshgen;
using tessola::MeshData;

namespace {

mg::GeneratedMesh generate_text(const std::string& text) {
  return mg::generate(mg::parse_description(text, "t.nml"));
}

// The message of the IoError thrown by generating `text`, or "" if none.
std::string refusal(const std::string& text) {
  try {
    generate_text(text);
  } catch (const tessola::IoError& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Independent reference geometry: Sutherland-Hodgman clipping of a convex
// polygon (counter-clockwise) against a rectangle, and Cyrus-Beck clipping of
// a segment against a closed convex polygon.

using Pts = std::vector<std::pair<double, double>>;

Pts clip_half(const Pts& p, const std::function<double(double, double)>& inside_dist) {
  Pts out;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const auto a = p[k], b = p[(k + 1) % p.size()];
    const double da = inside_dist(a.first, a.second), db = inside_dist(b.first, b.second);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      out.push_back({a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)});
    }
  }
  return out;
}

double clipped_area(Pts p, double x0, double y0, double x1, double y1) {
  p = clip_half(p, [=](double x, double) { return x - x0; });
  p = clip_half(p, [=](double x, double) { return x1 - x; });
  p = clip_half(p, [=](double, double y) { return y - y0; });
  p = clip_half(p, [=](double, double y) { return y1 - y; });
  double s = 0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const auto a = p[k], b = p[(k + 1) % p.size()];
    s += a.first * b.second - b.first * a.second;
  }
  return std::fabs(0.5 * s);
}

double segment_inside(const Pts& p, double ax, double ay, double bx, double by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const auto v = p[k], w = p[(k + 1) % p.size()];
    const double nx = w.second - v.second, ny = -(w.first - v.first);  // outward for CCW
    const double num = nx * (ax - v.first) + ny * (ay - v.second), den = nx * dx + ny * dy;
    if (den == 0) {
      if (num > 0) return 0;
      continue;
    }
    const double t = -num / den;
    if (den > 0) {
      t1 = std::min(t1, t);
    } else {
      t0 = std::max(t0, t);
    }
  }
  return t1 > t0 ? (t1 - t0) * std::hypot(dx, dy) : 0.0;
}

// Solid area of a rectangle and solid length of a segment, for a set of
// convex pieces counted with signs (inclusion-exclusion of overlaps).
struct Shape {
  std::vector<std::pair<Pts, double>> pieces;
  double area(double x0, double y0, double x1, double y1) const {
    double s = 0;
    for (const auto& [p, sign] : pieces) s += sign * clipped_area(p, x0, y0, x1, y1);
    return s;
  }
  double length(double ax, double ay, double bx, double by) const {
    double s = 0;
    for (const auto& [p, sign] : pieces) s += sign * segment_inside(p, ax, ay, bx, by);
    return s;
  }
};

Pts rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

template <class T>
T cell(const std::vector<T>& v, const MeshData& m, int i, int j) {
  return v[static_cast<std::size_t>((j - 1) * m.imax + i - 1)];
}

// Every interior AC, every AR of faces x(1..imax-1) and AT of faces
// y(1..jmax-1) against the reference shape, to 1e-12.
void expect_exact_fractions(const MeshData& m, const Shape& s) {
  for (int j = 2; j <= m.jmax - 1; ++j) {
    const double y0 = m.y[j - 2], y1 = m.y[j - 1];
    for (int i = 2; i <= m.imax - 1; ++i) {
      const double x0 = m.x[i - 2], x1 = m.x[i - 1];
      const double ac = 1.0 - s.area(x0, y0, x1, y1) / ((x1 - x0) * (y1 - y0));
      EXPECT_NEAR(cell(m.AC, m, i, j), ac, 1e-12) << "AC(" << i << "," << j << ")";
    }
    for (int i = 1; i <= m.imax - 1; ++i) {
      const double x = m.x[i - 1];
      EXPECT_NEAR(cell(m.AR, m, i, j), 1.0 - s.length(x, y0, x, y1) / (y1 - y0), 1e-12)
          << "AR(" << i << "," << j << ")";
    }
  }
  for (int j = 1; j <= m.jmax - 1; ++j) {
    const double y = m.y[j - 1];
    for (int i = 2; i <= m.imax - 1; ++i) {
      const double x0 = m.x[i - 2], x1 = m.x[i - 1];
      EXPECT_NEAR(cell(m.AT, m, i, j), 1.0 - s.length(x0, y, x1, y) / (x1 - x0), 1e-12)
          << "AT(" << i << "," << j << ")";
    }
  }
}

const char* kUnitDomain = R"(
&DOMAIN
  XMIN = 0, XMAX = 1, YMIN = 0, YMAX = 1
/
)";

struct ShapeCase {
  const char* what;
  std::string groups;  // the description after the domain
  Shape shape;
};

std::vector<ShapeCase> known_shapes() {
  const double lo = -1.0;  // the profile's closing depth: YMIN - (YMAX - YMIN)
  return {
      {"45 degree slope closed to the bottom",
       "&GRID\n DX = 0.1, DY = 0.1\n/\n&SOLID\n BOTTOM_PROFILE = T\n X = 0, 1\n Y = 0, 1\n/\n",
       Shape{{{{{0, lo}, {1, lo}, {1, 1}, {0, 0}}, 1.0}}}},
      {"rectangle off the grid lines",
       "&GRID\n DX = 0.1, DY = 0.05\n/\n&SOLID\n X = 0.23, 0.61, 0.61, 0.23\n"
       " Y = 0.17, 0.17, 0.52, 0.52\n/\n",
       Shape{{{rect(0.23, 0.17, 0.61, 0.52), 1.0}}}},
      {"triangle given clockwise",
       "&GRID\n DX = 0.125, DY = 0.1\n/\n&SOLID\n X = 0.12, 0.4, 0.87\n Y = 0.08, 0.9, 0.31\n/\n",
       Shape{{{{{0.12, 0.08}, {0.87, 0.31}, {0.4, 0.9}}, 1.0}}}},
      {"overlapping rectangles count once",
       "&GRID\n DX = 0.1, DY = 0.1\n/\n&SOLID\n X = 0.2, 0.6, 0.6, 0.2\n Y = 0.2, 0.2, 0.6, "
       "0.6\n/\n"
       "&SOLID\n X = 0.45, 0.83, 0.83, 0.45\n Y = 0.33, 0.33, 0.71, 0.71\n/\n",
       Shape{{{rect(0.2, 0.2, 0.6, 0.6), 1.0},
              {rect(0.45, 0.33, 0.83, 0.71), 1.0},
              {rect(0.45, 0.33, 0.6, 0.6), -1.0}}}},
      {"non-convex L shape",
       "&GRID\n DX = 0.1, DY = 0.1\n/\n&SOLID\n X = 0.15, 0.75, 0.75, 0.42, 0.42, 0.15\n"
       " Y = 0.15, 0.15, 0.38, 0.38, 0.81, 0.81\n/\n",
       Shape{{{rect(0.15, 0.15, 0.75, 0.38), 1.0}, {rect(0.15, 0.38, 0.42, 0.81), 1.0}}}},
  };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Description checks

TEST(MeshgenDescription, RefusesFaultyDescriptionsNamingTheItem) {
  const std::string dom = kUnitDomain;
  const std::string grid = "&GRID\n DX = 0.1, DY = 0.1\n/\n";
  const std::string sq = "&SOLID\n X = 0.2, 0.4, 0.4\n Y = 0.2, 0.2, 0.4\n/\n";
  const std::string mat =
      "&MATERIAL\n ID = 3, POROSITY = 0.4, ALPHA = 1000, BETA = 1.1, GAMMA = 0.34, D50 = 0.01\n/\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> parts;  // all must appear in the message
  };
  const std::vector<Case> cases = {
      {"no domain", grid, {"&DOMAIN", "missing"}},
      {"reversed extent",
       "&DOMAIN\n XMIN = 1, XMAX = 0, YMIN = 0, YMAX = 1\n/\n" + grid,
       {"&DOMAIN (line 1)", "XMAX = 0 must be above XMIN = 1"}},
      {"missing key", "&DOMAIN\n XMIN = 0, XMAX = 1, YMIN = 0\n/\n" + grid, {"YMAX is not given"}},
      {"unknown key",
       dom + grid + sq + "&SOLID\n X = 0, 1, 1\n Y = 0, 0, 1\n Z = 1\n/\n",
       {"&SOLID 2 (line", "unknown key"}},
      {"unknown group", dom + grid + "&SOILD\n X = 1\n/\n", {"line 8", "unknown group &SOILD"}},
      {"keys on the header line",
       dom + "&GRID DX = 0.1, DY = 0.1 /\n",
       {"line 5", "&GRID must stand alone"}},
      {"group given twice", dom + grid + grid, {"&GRID is given a second time"}},
      {"two vertices",
       dom + grid + "&SOLID\n X = 0.1, 0.5\n Y = 0.1, 0.5\n/\n",
       {"&SOLID 1", "at least 3 distinct vertices, found 2"}},
      {"lists of different length",
       dom + grid + "&SOLID\n X = 0.1, 0.5, 0.5\n Y = 0.1, 0.5\n/\n",
       {"X has 3 values but Y has 2"}},
      {"no area", dom + grid + "&SOLID\n X = 0.1, 0.2, 0.3\n Y = 0.1, 0.2, 0.3\n/\n", {"no area"}},
      {"bow tie",
       dom + grid + "&SOLID\n X = 0.1, 0.5, 0.5, 0.1\n Y = 0.1, 0.5, 0.15, 0.4\n/\n",
       {"crosses itself", "edges 1 and 3 cross at (0.28461538"}},
      {"profile turning back",
       dom + grid + "&SOLID\n BOTTOM_PROFILE = T\n X = 0, 0.5, 0.4, 1\n Y = 0, 0.1, 0.2, 0.3\n/\n",
       {"must not turn back", "point 3"}},
      {"coordinate out of range",
       dom + grid + "&SOLID\n X = 0, 1e300, 1\n Y = 0, 0, 1\n/\n",
       {"X(2) = 1e+300 is out of range"}},
      {"no spacing", dom, {"no x spacing"}},
      {"two spacings",
       dom + grid + "&XZONE\n X0 = 0, X1 = 1, DX = 0.1\n/\n",
       {"DX and the &XZONE groups both set"}},
      {"zones with a gap",
       dom + "&GRID\n DY = 0.1\n/\n&XZONE\n X0 = 0, X1 = 0.4, DX = 0.1\n/\n"
             "&XZONE\n X0 = 0.5, X1 = 1, DX = 0.1\n/\n",
       {"&XZONE 2", "X0 = 0.5 leaves a gap after &XZONE 1"}},
      {"overlapping zones",
       dom + "&GRID\n DX = 0.1\n/\n&YZONE\n Y0 = 0, Y1 = 0.6, DY = 0.1\n/\n"
             "&YZONE\n Y0 = 0.5, Y1 = 1, DY = 0.1\n/\n",
       {"Y0 = 0.5 overlaps &YZONE 1"}},
      {"ungraded zone more than twice its neighbour",
       dom + "&GRID\n DX = 0.1\n/\n&YZONE\n Y0 = 0, Y1 = 0.25, DY = 0.25, GRADED = F\n/\n"
             "&YZONE\n Y0 = 0.25, Y1 = 1, DY = 0.1\n/\n",
       {"&YZONE 1", "GRADED = F with DY = 0.25 beside &YZONE 2", "more than 2"}},
      {"zones short of the domain",
       dom + "&GRID\n DY = 0.1\n/\n&XZONE\n X0 = 0, X1 = 0.9, DX = 0.1\n/\n",
       {"must end at XMAX = 1"}},
      {"undefined material",
       dom + grid + mat + "&POROUS\n MATERIAL = 4\n X = 0, 1, 1\n Y = 0, 0, 1\n/\n",
       {"&POROUS 1", "MATERIAL = 4 is not the ID"}},
      {"porosity zero",
       dom + grid +
           "&MATERIAL\n ID = 1, POROSITY = 0, ALPHA = 1, BETA = 1, GAMMA = 1, D50 = 0.1\n/\n",
       {"POROSITY = 0 must lie in (0, 1]"}},
      {"porosity above one",
       dom + grid +
           "&MATERIAL\n ID = 1, POROSITY = 1.2, ALPHA = 1, BETA = 1, GAMMA = 1, D50 = 0.1\n/\n",
       {"POROSITY = 1.2"}},
      {"D50 zero",
       dom + grid +
           "&MATERIAL\n ID = 1, POROSITY = 0.4, ALPHA = 1, BETA = 1, GAMMA = 1, D50 = 0\n/\n",
       {"D50 = 0 must be above 0"}},
      {"coefficient missing",
       dom + grid + "&MATERIAL\n ID = 1, POROSITY = 0.4, D50 = 0.1\n/\n",
       {"ALPHA is not given"}},
      {"identifier used twice", dom + grid + mat + mat, {"&MATERIAL 2", "ID = 3 is already used"}},
      {"level outside the domain",
       dom + grid + "&WATER\n LEVEL = 1.5\n/\n",
       {"LEVEL = 1.5 lies outside"}},
      {"level line without a level",
       dom + "&GRID\n DX = 0.1, DY = 0.1, SWL_LINE = T\n/\n",
       {"SWL_LINE = T needs a still-water level"}},
      {"ratio out of range",
       dom + "&GRID\n DX = 0.1, DY = 0.1, MAX_RATIO = 3\n/\n",
       {"MAX_RATIO = 3 must lie between 1 and 2"}},
      {"read error with its line", dom + grid + "&WATER\n LEVEL = abc\n/\n", {"&WATER (line 8)"}},
      {"spacing far too fine",
       dom + "&GRID\n DX = 1e-9, DY = 0.1\n/\n",
       {"more than 1000000 cells along x"}},
      {"a single column", dom + "&GRID\n DX = 1, DY = 0.1\n/\n", {"1 interior column"}},
      {"solids close everything",
       dom + grid + "&SOLID\n X = -1, 2, 2, -1\n Y = -1, -1, 2, 2\n/\n",
       {"close every cell"}},
  };
  for (const Case& c : cases) {
    const std::string msg = refusal(c.text);
    EXPECT_NE(msg.find("\"t.nml\""), std::string::npos) << c.what << ": " << msg;
    for (const std::string& part : c.parts)
      EXPECT_NE(msg.find(part), std::string::npos) << c.what << ": " << msg;
    EXPECT_EQ(msg.find('\n'), std::string::npos) << c.what;
  }
}

TEST(MeshgenDescription, ReadsRepeatedGroupsInFileOrder) {
  const mg::Description d = mg::parse_description(
      std::string(kUnitDomain) +
          "Free text between groups is allowed.\n"
          "&grid\n DX = 0.1, DY = 0.1\n/\n"
          "&MATERIAL\n ID = 7, POROSITY = 0.5, ALPHA = 1, BETA = 2, GAMMA = 3, D50 = 0.2\n/\n"
          "&MATERIAL\n ID = 4, POROSITY = 0.3, ALPHA = 1, BETA = 2, GAMMA = 3, D50 = 0.1\n/\n"
          "&POROUS\n MATERIAL = 4\n X = 0, 1, 1\n Y = 0, 0, 1\n/\n"
          "&SOLID\n BOTTOM_PROFILE = T\n X = 1, 0.5, 0\n Y = 0.3, 0.2, 0.1\n/\n"
          "&SOLID\n X = 0.1, 0.2, 0.2, 0.1, 0.1\n Y = 0.5, 0.5, 0.6, 0.6, 0.5\n/\n"
          "&OUTPUT\n MESH_FILE = 'a.mes', SVG_FILE = 'none', TITLE = 'my flume'\n/\n",
      "t.nml");
  ASSERT_EQ(d.materials.size(), 2u);
  EXPECT_EQ(d.materials[0].id, 7);
  EXPECT_EQ(d.materials[1].id, 4);
  ASSERT_EQ(d.porous.size(), 1u);
  EXPECT_EQ(d.porous[0].material, 1u);  // ID 4 is the second material: matid 3
  ASSERT_EQ(d.solids.size(), 2u);
  // A profile given right to left is closed under the domain's bottom.
  const mg::Polygon& p = d.solids[0];
  EXPECT_EQ(p.x, (std::vector<double>{0, 0.5, 1, 1, 0}));
  EXPECT_EQ(p.y, (std::vector<double>{0.1, 0.2, 0.3, -1, -1}));
  EXPECT_EQ(d.solids[1].size(), 4u);  // the repeated closing vertex is dropped
  EXPECT_EQ(d.xzones.size(), 1u);
  EXPECT_EQ(d.mesh_file, "a.mes");
  EXPECT_EQ(d.svg_file, "");
  EXPECT_EQ(d.title, "my flume");
  EXPECT_FALSE(d.water_level.has_value());
}

// ---------------------------------------------------------------------------------------------
// Grid

TEST(MeshgenGrid, UniformSpacingKeepsDecimalPositions) {
  const mg::AxisGrid g = mg::make_axis(0.0, 1.0, {{0.0, 1.0, 0.1}}, 1.1, {}, 1000, "t", "x");
  ASSERT_EQ(g.cells(), 10u);
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(g.faces[k], k / 10.0) << k;
  // A spacing that does not divide the length is rounded to more cells.
  EXPECT_EQ(mg::make_axis(0.0, 1.0, {{0.0, 1.0, 0.3}}, 1.1, {}, 1000, "t", "x").cells(), 4u);
}

TEST(MeshgenGrid, GradesBetweenZonesWithinTheBound) {
  const std::vector<mg::Zone> zones = {{0, 4, 0.1}, {4, 5, 0.01}, {5, 12, 0.2}};
  for (double bound : {1.05, 1.1, 1.2}) {
    const mg::AxisGrid g = mg::make_axis(0.0, 12.0, zones, bound, {}, 100000, "t", "x");
    const std::vector<double>& f = g.faces;
    EXPECT_EQ(f.front(), 0.0);
    EXPECT_EQ(f.back(), 12.0);
    for (double end : {4.0, 5.0}) EXPECT_TRUE(std::binary_search(f.begin(), f.end(), end));
    double largest = 1.0;
    for (std::size_t k = 1; k < f.size(); ++k) {
      const double w = f[k] - f[k - 1];
      ASSERT_GT(w, 0.0);
      // No cell is larger than its zone asks.
      for (const mg::Zone& z : zones) {
        if (f[k - 1] >= z.lo && f[k] <= z.hi) {
          EXPECT_LE(w, z.size * (1 + 1e-12)) << f[k];
        }
      }
      if (k + 1 < f.size()) {
        const double v = f[k + 1] - f[k], r = std::max(v / w, w / v);
        largest = std::max(largest, r);
        // Inside a zone neighbours differ at most by the bound; at the zone ends
        // the rounded cell counts add a little, which is reported.
        if (f[k] != 4.0 && f[k] != 5.0) {
          EXPECT_LE(r, bound * (1 + 1e-9)) << bound << " at " << f[k];
        }
      }
    }
    EXPECT_EQ(g.max_ratio, largest);
    // The fine zone is uniform; the coarse ones reach their own size away from it.
    EXPECT_LE(g.min_size, 0.01 * (1 + 1e-12));
    EXPECT_GE(g.min_size, 0.0095);
    EXPECT_GT(g.max_size, 0.19);
  }
  // Without grading the whole axis takes the finest size.
  const mg::AxisGrid flat = mg::make_axis(0.0, 12.0, zones, 1.0, {}, 100000, "t", "x");
  EXPECT_EQ(flat.cells(), 1200u);
  EXPECT_NEAR(flat.max_size, 0.01, 1e-12);
}

// A thick row on a bed under rows half as high (a wall law's first cell centre off the wall):
// graded, the finer zone's cone reaches into the thick zone and splits it into two cells;
// ungraded, the zone keeps its one cell and the rows above keep theirs, a jump of 2 at the end.
TEST(MeshgenGrid, UngradedZoneKeepsItsOwnSizeBesideAFinerOne) {
  const std::vector<mg::Zone> graded = {{0.0, 0.02, 0.02}, {0.02, 0.1, 0.01}};
  std::vector<mg::Zone> ungraded = graded;
  ungraded[0].graded = false;
  const mg::AxisGrid g = mg::make_axis(0.0, 0.1, graded, 2.0, {}, 1000, "t", "y");
  EXPECT_EQ(g.cells(), 10u);
  EXPECT_LT(g.faces[1], 0.015);
  const mg::AxisGrid u = mg::make_axis(0.0, 0.1, ungraded, 2.0, {}, 1000, "t", "y");
  ASSERT_EQ(u.cells(), 9u);
  EXPECT_EQ(u.faces[1], 0.02);
  for (std::size_t k = 2; k < u.faces.size(); ++k)
    EXPECT_NEAR(u.faces[k] - u.faces[k - 1], 0.01, 1e-12) << k;
  EXPECT_NEAR(u.max_ratio, 2.0, 1e-9);
  // A zone finer than its neighbour grades into it as before, ungraded or not.
  const std::vector<mg::Zone> fine_ungraded = {{0.0, 0.5, 0.05, false}, {0.5, 3.0, 0.2}};
  const mg::AxisGrid f = mg::make_axis(0.0, 3.0, fine_ungraded, 1.1, {}, 1000, "t", "x");
  EXPECT_LE(f.max_ratio, 1.1 * (1 + 1e-9));
}

TEST(MeshgenGrid, PutsAGridLineOnTheStillWaterLevel) {
  const std::string base = std::string(kUnitDomain) + "&WATER\n LEVEL = 0.433\n/\n";
  const mg::GeneratedMesh with =
      generate_text(base + "&GRID\n DX = 0.25, DY = 0.1, SWL_LINE = T\n/\n");
  EXPECT_TRUE(std::binary_search(with.gy.faces.begin(), with.gy.faces.end(), 0.433));
  EXPECT_TRUE(with.warnings.empty());
  // Without the line the cut row starts empty, and the tool says so.
  const mg::GeneratedMesh without = generate_text(base + "&GRID\n DX = 0.25, DY = 0.1\n/\n");
  ASSERT_FALSE(without.warnings.empty());
  EXPECT_NE(without.warnings[0].find("0.433 is not on a grid line"), std::string::npos);
  EXPECT_EQ(cell(without.mesh.F, without.mesh, 2, 5), 1.0);  // y 0.3 ... 0.4
  EXPECT_EQ(cell(without.mesh.F, without.mesh, 2, 6), 0.0);  // y 0.4 ... 0.5, cut
  EXPECT_EQ(without.report.partly_wet_cells, 4u);
}

// With PARTIAL_CELLS the cells cut by the still-water level or a water polygon hold their
// exact wet fraction, the full and dry cells stay 1 and 0, and the tool does not warn.
TEST(MeshgenGrid, PartialCellsHoldTheirWetFraction) {
  const std::string base = std::string(kUnitDomain) + "&GRID\n DX = 0.25, DY = 0.1\n/\n" +
                           "&OUTPUT\n PARTIAL_CELLS = T\n/\n";
  const mg::GeneratedMesh level = generate_text(base + "&WATER\n LEVEL = 0.433\n/\n");
  EXPECT_TRUE(level.warnings.empty());
  EXPECT_EQ(level.report.partly_wet_cells, 4u);
  for (int i = 1; i <= level.mesh.imax; ++i) {             // the ring continues the interior
    EXPECT_EQ(cell(level.mesh.F, level.mesh, i, 5), 1.0);  // y 0.3 ... 0.4
    EXPECT_NEAR(cell(level.mesh.F, level.mesh, i, 6), 0.33, 1e-12);
    EXPECT_EQ(cell(level.mesh.F, level.mesh, i, 7), 0.0);
  }
  // A wedge of water under the line from (0, 0.35) to (1, 0.15): its area is the sum of the
  // cells' fractions times their areas.
  const mg::GeneratedMesh wedge =
      generate_text(base + "&WATER_POLYGON\n X = 0, 1, 1, 0, Y = 0, 0, 0.15, 0.35\n/\n");
  double area = 0.0;
  for (int j = 2; j < wedge.mesh.jmax; ++j)
    for (int i = 2; i < wedge.mesh.imax; ++i) area += cell(wedge.mesh.F, wedge.mesh, i, j) * 0.025;
  EXPECT_NEAR(area, 0.25, 1e-12);
  EXPECT_EQ(cell(wedge.mesh.F, wedge.mesh, 2, 2), 1.0);
  EXPECT_GT(wedge.report.partly_wet_cells, 0u);
}

// ---------------------------------------------------------------------------------------------
// Cut cells

TEST(MeshgenCutCells, FractionsOfKnownShapesAreExact) {
  for (const ShapeCase& c : known_shapes()) {
    SCOPED_TRACE(c.what);
    const mg::GeneratedMesh g = generate_text(std::string(kUnitDomain) + c.groups);
    expect_exact_fractions(g.mesh, c.shape);
  }
}

TEST(MeshgenCutCells, SlopeCellsAndTheRingContinueTheInterior) {
  const mg::GeneratedMesh g = generate_text(std::string(kUnitDomain) + known_shapes()[0].groups);
  const MeshData& m = g.mesh;
  ASSERT_EQ(m.imax, 12);
  ASSERT_EQ(m.jmax, 12);
  // Hand values of the 45 degree slope: diagonal cells half open, faces on
  // the diagonal closed below the corner point.
  EXPECT_NEAR(cell(m.AC, m, 5, 5), 0.5, 1e-14);
  EXPECT_EQ(cell(m.AC, m, 5, 4), 0.0);
  EXPECT_EQ(cell(m.AC, m, 5, 6), 1.0);
  EXPECT_EQ(cell(m.AR, m, 5, 5), 0.0);  // x = 0.4 lies under the slope up to y = 0.4
  EXPECT_EQ(cell(m.AR, m, 4, 5), 1.0);  // x = 0.3 meets the slope only at its bottom end
  EXPECT_EQ(cell(m.AT, m, 5, 4), 0.0);  // y = 0.3 below the slope in x = 0.3 ... 0.4
  EXPECT_EQ(cell(m.AT, m, 5, 5), 1.0);
  EXPECT_EQ(cell(m.cellmask, m, 5, 4), 0);
  EXPECT_EQ(cell(m.cellmask, m, 5, 5), 1);
  // x(imax) and y(jmax) close the ring with the width of their neighbour.
  ASSERT_EQ(m.x.size(), 12u);
  EXPECT_NEAR(m.x[11] - m.x[10], m.x[10] - m.x[9], 1e-15);
  for (int j = 1; j <= m.jmax; ++j) {
    EXPECT_EQ(cell(m.AC, m, 1, j), cell(m.AC, m, 2, j)) << j;
    EXPECT_EQ(cell(m.AC, m, 12, j), cell(m.AC, m, 11, j)) << j;
    EXPECT_EQ(cell(m.AR, m, 12, j), cell(m.AR, m, 11, j)) << j;
  }
  for (int i = 1; i <= m.imax; ++i) {
    EXPECT_EQ(cell(m.AC, m, i, 1), cell(m.AC, m, i, 2)) << i;
    EXPECT_EQ(cell(m.AC, m, i, 12), cell(m.AC, m, i, 11)) << i;
    EXPECT_EQ(cell(m.AT, m, i, 12), cell(m.AT, m, i, 11)) << i;
  }
  // The domain's sides: the slope starts at the bottom left corner, so the
  // left side is open; the bottom is closed under the slope everywhere and the
  // right side up to the slope's top.
  for (int j = 2; j <= 11; ++j) EXPECT_EQ(cell(m.AR, m, 1, j), 1.0) << j;
  for (int i = 2; i <= 11; ++i) EXPECT_EQ(cell(m.AT, m, i, 1), 0.0) << i;
  for (int j = 2; j <= 11; ++j) EXPECT_EQ(cell(m.AR, m, 11, j), 0.0) << j;
}

// ---------------------------------------------------------------------------------------------
// Water and materials

TEST(MeshgenWater, FullCellsAreThoseWhoseOpenPartIsWet) {
  const mg::GeneratedMesh g =
      generate_text(std::string(kUnitDomain) +
                    "&GRID\n DX = 0.1, DY = 0.1\n/\n&WATER\n LEVEL = 0.3\n/\n"
                    "&SOLID\n BOTTOM_PROFILE = T\n X = 0.5, 1\n Y = 0, 0.5\n/\n"
                    "&WATER_POLYGON\n X = 0, 0.2, 0.2, 0\n Y = 0, 0, 0.7, 0.7\n/\n");
  const MeshData& m = g.mesh;
  // Under the level every open cell is full, cut ones included.
  EXPECT_EQ(cell(m.F, m, 3, 2), 1.0);
  EXPECT_NEAR(cell(m.AC, m, 8, 3), 0.5, 1e-14);  // slope cell x 0.6 ... 0.7, y 0.1 ... 0.2
  EXPECT_EQ(cell(m.F, m, 8, 3), 1.0);
  // Closed cells hold no water; above the level only the dam-break column.
  EXPECT_EQ(cell(m.AC, m, 10, 2), 0.0);
  EXPECT_EQ(cell(m.F, m, 10, 2), 0.0);
  EXPECT_EQ(cell(m.F, m, 3, 8), 1.0);  // x 0.1 ... 0.2, y 0.6 ... 0.7
  EXPECT_EQ(cell(m.F, m, 4, 8), 0.0);
  EXPECT_EQ(cell(m.F, m, 3, 9), 0.0);
  // The ring copies its neighbours.
  EXPECT_EQ(cell(m.F, m, 1, 8), 1.0);
  EXPECT_EQ(cell(m.F, m, 3, 1), 1.0);
  EXPECT_EQ(g.report.partly_wet_cells, 0u);
  // 30 cells under the level less 9 closed by the beach, and 2 x 4 in the column above it.
  EXPECT_EQ(g.report.wet_cells, 21u + 8u);
}

TEST(MeshgenMaterials, MaterialOfTheOpenCentreLaterZonesOnTop) {
  const mg::GeneratedMesh g = generate_text(
      std::string(kUnitDomain) +
      "&GRID\n DX = 0.1, DY = 0.1\n/\n"
      "&MATERIAL\n ID = 1, POROSITY = 0.4, ALPHA = 1000, BETA = 1.1, GAMMA = 0.34, D50 = 0.01\n/\n"
      "&MATERIAL\n ID = 2, POROSITY = 0.5, ALPHA = 500, BETA = 2, GAMMA = 0, D50 = 0.1\n/\n"
      // Solid fills x < 0.47 of the column x 0.4 ... 0.5 in the lowest row:
      // the cell's centre (0.45) is outside the zone, its open part's (0.485) inside.
      "&SOLID\n X = 0, 0.47, 0.47, 0\n Y = -1, -1, 0.1, 0.1\n/\n"
      "&POROUS\n MATERIAL = 1\n X = 0.48, 1, 1, 0.48\n Y = 0, 0, 0.5, 0.5\n/\n"
      "&POROUS\n MATERIAL = 2\n X = 0.7, 1, 1, 0.7\n Y = 0, 0, 0.3, 0.3\n/\n");
  const MeshData& m = g.mesh;
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(cell(m.matid, m, 6, 2), 2);  // cut cell, open centre in material 1
  EXPECT_EQ(cell(m.matid, m, 6, 3), 1);  // same column, whole cell: centre 0.45 outside
  EXPECT_EQ(cell(m.matid, m, 2, 2), 1);  // closed cell
  EXPECT_EQ(cell(m.matid, m, 7, 4), 2);
  EXPECT_EQ(cell(m.matid, m, 9, 3), 3);  // the later zone covers the earlier one
  EXPECT_EQ(cell(m.matid, m, 9, 5), 2);
  EXPECT_EQ(cell(m.matid, m, 9, 6), 2);  // centre 0.45 still inside
  EXPECT_EQ(cell(m.matid, m, 9, 7), 1);
  // Zone 1: 5 x 5 cell centres and the cut cell, less the 3 x 3 of zone 2.
  EXPECT_EQ(g.report.cells_per_zone, (std::vector<std::size_t>{26 - 9, 9}));
}

// ---------------------------------------------------------------------------------------------
// The program end to end, read back by the solver's reader.

namespace {

struct ReadBack {
  MeshData mesh;
  std::vector<double> por_a, por_b, por_c;  // of materials 2 ... nmat+1
};

ReadBack read_back(const std::string& path) {
  tessola::Model model;
  std::ostringstream console;
  model.console = &console;
  model.p.MESH_NAME = path;
  tessola::read_mesh(model);
  const tessola::Geometry& g = model.g;
  ReadBack r;
  MeshData& m = r.mesh;
  m.imax = g.imax;
  m.jmax = g.jmax;
  for (int i = 1; i <= g.nxfaces; ++i) m.x.push_back(g.x[i]);
  for (int j = 1; j <= g.nyfaces; ++j) m.y.push_back(g.y[j]);
  for (int ij = 1; ij <= g.ncells; ++ij) {
    m.AC.push_back(g.AC[ij]);
    m.AR.push_back(g.AR[ij]);
    m.AT.push_back(g.AT[ij]);
    m.F.push_back(model.f.F[ij]);
    m.cellmask.push_back(g.cellmask[ij]);
    m.matid.push_back(g.matid[ij]);
  }
  for (int k = 2; k <= g.nmat + 1; ++k) {
    r.por_a.push_back(g.por_a[k]);
    r.por_b.push_back(g.por_b[k]);
    r.por_c.push_back(g.por_c[k]);
  }
  return r;
}

}  // namespace

TEST(MeshgenRoundTrip, SolverReadsExactFractionsOfKnownShapes) {
  tessola::test::WorkDir dir;
  for (const ShapeCase& c : known_shapes()) {
    SCOPED_TRACE(c.what);
    dir.write("shape.nml",
              std::string(kUnitDomain) + c.groups +
                  "&MATERIAL\n ID = 1, POROSITY = 0.4, ALPHA = 1000, BETA = 1.1, GAMMA = 0.34, "
                  "D50 = 0.01\n/\n"
                  "&POROUS\n MATERIAL = 1\n X = 0.6, 1, 0.6\n Y = 0.6, 1, 1\n/\n"
                  "&WATER\n LEVEL = 0.5\n/\n"
                  "&OUTPUT\n MESH_FILE = 'shape.mes', SVG_FILE = 'none'\n/\n");
    std::ostringstream out, err;
    ASSERT_EQ(mg::run_meshgen({"shape.nml"}, out, err), 0) << err.str();
    const ReadBack r = read_back("shape.mes");
    const MeshData& back = r.mesh;
    const mg::GeneratedMesh g = mg::generate(mg::read_description("shape.nml"));
    expect_exact_fractions(back, c.shape);
    EXPECT_EQ(back.imax, g.mesh.imax);
    EXPECT_EQ(back.jmax, g.mesh.jmax);
    EXPECT_EQ(back.x, g.mesh.x);
    EXPECT_EQ(back.y, g.mesh.y);
    EXPECT_EQ(back.AC, g.mesh.AC);
    EXPECT_EQ(back.AR, g.mesh.AR);
    EXPECT_EQ(back.AT, g.mesh.AT);
    EXPECT_EQ(back.F, g.mesh.F);
    EXPECT_EQ(back.cellmask, g.mesh.cellmask);
    EXPECT_EQ(back.matid, g.mesh.matid);
    EXPECT_GT(std::count(back.matid.begin(), back.matid.end(), 2), 0);
    // The solver's resistance coefficients of the material (porous_model 2, nu = 1e-6).
    ASSERT_EQ(r.por_a.size(), 1u);
    EXPECT_NEAR(r.por_a[0], 56.25, 1e-10);
    EXPECT_NEAR(r.por_b[0], 1031.25, 1e-9);
    EXPECT_NEAR(r.por_c[0], 3.775, 1e-12);
  }
}

TEST(MeshgenProgram, WritesBothFilesOrRefusesWithOneLine) {
  tessola::test::WorkDir dir;
  std::ostringstream out, err;
  EXPECT_NE(mg::run_meshgen({}, out, err), 0);
  EXPECT_NE(err.str().find("usage: tessola-mesh"), std::string::npos);

  dir.write("ok.nml", std::string(kUnitDomain) + "&GRID\n DX = 0.1, DY = 0.1\n/\n");
  out.str(""), err.str("");
  EXPECT_EQ(mg::run_meshgen({"ok.nml"}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("12 x 12 cells with the boundary ring"), std::string::npos) << out.str();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Mesh.mes"));
  EXPECT_EQ(dir.read("mesh.svg").rfind("<svg", 0), 0u);

  dir.write("bad.nml", std::string(kUnitDomain) + "&GRID\n DX = 0.1, DY = -0.1\n/\n");
  out.str(""), err.str("");
  EXPECT_EQ(mg::run_meshgen({"bad.nml"}, out, err), 1);
  EXPECT_EQ(err.str(), "TESSOLA: file \"bad.nml\": &GRID (line 5): DY = -0.1 must be above 0\n");

  out.str(""), err.str("");
  EXPECT_EQ(mg::run_meshgen({"absent.nml"}, out, err), 1);
  EXPECT_EQ(err.str(), "TESSOLA: file \"absent.nml\": file not found\n");
}

TEST(MeshgenWarnings, APolygonPartlyOutsideTheDomainIsClippedWithAWarning) {
  const std::string grid = std::string(kUnitDomain) + "&GRID\n DX = 0.1, DY = 0.1\n/\n";
  struct Case {
    std::string groups;
    std::string warning;  // empty: no warning
  } cases[] = {
      {"&SOLID\n X = -0.2, 0.3, 0.3, -0.2\n Y = 0, 0, 0.2, 0.2\n/\n",
       "&SOLID 1 reaches outside the domain (x -0.2 ... 0.3, y 0 ... 0.2): it is clipped to the "
       "domain"},
      {"&SOLID\n X = 0, 1, 1, 0\n Y = 0, 0, 0.2, 0.2\n/\n", ""},  // along the edges: inside
      {"&SOLID\n BOTTOM_PROFILE = T\n X = 0, 1\n Y = 0.1, 0.3\n/\n", ""},  // closed below
      {"&SOLID\n BOTTOM_PROFILE = T\n X = 0.5, 1.5\n Y = 0.1, 0.3\n/\n",
       "&SOLID 1 reaches outside the domain (x 0.5 ... 1.5, y 0.1 ... 0.3): it is clipped"},
      {"&WATER_POLYGON\n X = 0, 1, 1, 0\n Y = 0, 0, 1.5, 1.5\n/\n",
       "&WATER_POLYGON 1 reaches outside the domain"},
      {"&MATERIAL\n ID = 1, POROSITY = 0.4, ALPHA = 1000, BETA = 1.1, GAMMA = 0.34, D50 = 0.01\n/\n"
       "&POROUS\n MATERIAL = 1\n X = 0.8, 1.2, 1.2, 0.8\n Y = 0, 0, 0.3, 0.3\n/\n",
       "&POROUS 1 reaches outside the domain"},
      {"&SOLID\n X = 2, 3, 3\n Y = 0, 0, 1\n/\n", "&SOLID 1 lies outside the domain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    const mg::GeneratedMesh g = mg::generate(mg::parse_description(grid + c.groups, "d.nml"));
    if (c.warning.empty()) {
      EXPECT_TRUE(g.warnings.empty()) << g.warnings.front();
      continue;
    }
    ASSERT_EQ(g.warnings.size(), 1u);
    EXPECT_EQ(g.warnings.front().rfind(c.warning, 0), 0u) << g.warnings.front();
  }
}

TEST(MeshgenExample, DemoFlumeBuildsCleanly) {
  const mg::Description d =
      mg::read_description(std::string(TESSOLA_SOURCE_DIR) + "/examples/flume/flume.nml");
  const mg::GeneratedMesh g = mg::generate(d);
  EXPECT_TRUE(g.warnings.empty()) << g.warnings.front();
  for (std::size_t n : g.report.cells_per_zone) EXPECT_GT(n, 0u);
  EXPECT_LE(g.gx.max_ratio, d.max_ratio * (1 + 1e-9));
  EXPECT_LE(g.gy.max_ratio, d.max_ratio * (1 + 1e-9));
  // The cell holding a point: column i has x(i-1) < x <= x(i).
  auto at = [&](double x, double y) {
    const int i = 1 + static_cast<int>(std::lower_bound(g.mesh.x.begin(), g.mesh.x.end(), x) -
                                       g.mesh.x.begin());
    const int j = 1 + static_cast<int>(std::lower_bound(g.mesh.y.begin(), g.mesh.y.end(), y) -
                                       g.mesh.y.begin());
    return static_cast<std::size_t>((j - 1) * g.mesh.imax + i - 1);
  };
  EXPECT_EQ(g.mesh.AC[at(14.0, 0.6)], 0.0);   // inside the caisson
  EXPECT_EQ(g.mesh.F[at(5.0, 0.2)], 1.0);     // in front of the mound
  EXPECT_EQ(g.mesh.F[at(5.0, 0.48)], 0.0);    // above the still water
  EXPECT_EQ(g.mesh.matid[at(14.0, 0.1)], 3);  // core
  EXPECT_EQ(g.mesh.matid[at(12.0, 0.1)], 2);  // armour
  EXPECT_EQ(g.mesh.AC[at(34.0, 0.2)], 0.0);   // under the beach
}
