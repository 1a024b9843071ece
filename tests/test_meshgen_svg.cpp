// The mesh picture, checked as text: layers, colours, positions and the
// thinning of the grid lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "mesh/meshgen.hpp"
#include "mesh/svg.hpp"

namespace mg = tessola::meshgen;

namespace {

// A 10 m flume, 1 m deep: a rubble mound of two materials with a caisson on
// its crest (walls and base on grid lines) and a 1:4 beach from x = 7.
const char* kFlume = R"(
&DOMAIN
  XMIN = 0, XMAX = 10, YMIN = 0, YMAX = 1
/
&GRID
  DX = 0.1, DY = 0.05
/
&WATER
  LEVEL = 0.5
/
&SOLID
  BOTTOM_PROFILE = T
  X = 7, 10
  Y = 0, 0.75
/
&SOLID
  X = 4.2, 4.8, 4.8, 4.2
  Y = 0.3, 0.3, 0.8, 0.8
/
&MATERIAL
  ID = 1, POROSITY = 0.45, ALPHA = 1000, BETA = 1.1, GAMMA = 0.34, D50 = 0.08
/
&MATERIAL
  ID = 2, POROSITY = 0.4, ALPHA = 1000, BETA = 1.1, GAMMA = 0.34, D50 = 0.02
/
&POROUS
  MATERIAL = 1
  X = 3, 6, 5, 4
  Y = 0, 0, 0.3, 0.3
/
&POROUS
  MATERIAL = 2
  X = 3.5, 5.5, 4.8, 4.2
  Y = 0, 0, 0.2, 0.2
/
)";

// Picture scale of this flume: 1200 px for 10 m, three times that upwards.
double px_x(double x) {
  return 60.0 + 120.0 * x;
}
double px_y(double y) {
  return 50.0 + 360.0 * (1.0 - y);
}

std::string svg_of(const std::string& text) {
  const mg::Description d = mg::parse_description(text, "flume.nml");
  return mg::svg_text(d, mg::generate(d).mesh);
}

// The content of the group with the given id.
std::string layer(const std::string& svg, const std::string& id) {
  const std::size_t a = svg.find("<g id=\"" + id + "\"");
  if (a == std::string::npos) return "";
  return svg.substr(a, svg.find("</g>", a) - a);
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

std::vector<std::string> all(const std::string& s, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::vector<double> numbers(const std::string& s, const std::string& attr) {
  std::vector<double> v;
  for (const std::string& t : all(s, attr + "=\"([-0-9.]+)\"")) v.push_back(std::stod(t));
  return v;
}

}  // namespace

TEST(MeshgenSvg, ShowsSolidsPorousZonesAndWaterWhereTheyAre) {
  const std::string svg = svg_of(kFlume);

  const std::string solids = layer(svg, "solids");
  EXPECT_EQ(count(solids, "<polygon"), 2u);
  EXPECT_NE(solids.find(std::string("fill=\"") + mg::kSolidColour + "\""), std::string::npos);
  // The caisson where it stands.
  const std::vector<std::string> pts = all(solids, "points=\"([^\"]*)\"");
  ASSERT_EQ(pts.size(), 2u);
  auto corner = [](double x, double y) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f,%.2f", px_x(x), px_y(y));
    return std::string(b);
  };
  EXPECT_EQ(pts[1], corner(4.2, 0.3) + " " + corner(4.8, 0.3) + " " + corner(4.8, 0.8) + " " +
                        corner(4.2, 0.8));

  // Porous zones in file order, each in its material's colour.
  const std::string porous = layer(svg, "porous");
  EXPECT_EQ(count(porous, "<polygon"), 2u);
  EXPECT_EQ(all(porous, "data-material=\"([0-9]+)\""), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(all(porous, " fill=\"(#[0-9a-f]+)\""),
            (std::vector<std::string>{mg::kMaterialColours[0], mg::kMaterialColours[1]}));

  // Initial water: the full cells, i.e. every open cell under the level.
  // Closed under it: the caisson's 6 x 4 cells and the beach cells of column
  // c, row r (x0 = 0.1 c, y0 = 0.05 r) with 0.25 (x0 - 7) >= y0 + 0.05.
  std::size_t closed = 24;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 100; ++c)
      if (c >= 72 + 2 * r) ++closed;
  const std::string water = layer(svg, "water");
  EXPECT_NE(water.find(std::string("fill=\"") + mg::kWaterColour + "\""), std::string::npos);
  const std::vector<double> xs = numbers(water, "x"), ys = numbers(water, "y"),
                            ws = numbers(water, "width"), hs = numbers(water, "height");
  ASSERT_EQ(xs.size(), ws.size());
  ASSERT_EQ(ys.size(), hs.size());
  ASSERT_EQ(xs.size(), ys.size());
  double area = 0;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    area += ws[k] * hs[k] / (120.0 * 360.0);
    EXPECT_GE(ys[k], px_y(0.5) - 0.01);  // nothing above the level
    // Nothing inside the caisson.
    const bool in_caisson =
        xs[k] < px_x(4.8) - 0.01 && xs[k] + ws[k] > px_x(4.2) + 0.01 && ys[k] < px_y(0.3) - 0.01;
    EXPECT_FALSE(in_caisson) << xs[k] << " " << ys[k];
  }
  EXPECT_NEAR(area, (1000.0 - static_cast<double>(closed)) * 0.005, 1e-6);
  // One run per row, two in the 4 rows the caisson splits.
  EXPECT_EQ(xs.size(), 4u * 2u + 6u * 1u);

  // The level, the frame, the legend (solid, water, two materials).
  EXPECT_NE(svg.find("id=\"still-water-level\" x1=\"60.00\" y1=\"230.00\""), std::string::npos);
  const std::string legend = layer(svg, "legend");
  EXPECT_EQ(all(legend, "fill=\"(#[0-9a-f]+)\""),
            (std::vector<std::string>{mg::kSolidColour, mg::kWaterColour, mg::kMaterialColours[0],
                                      mg::kMaterialColours[1]}));
  EXPECT_NE(svg.find("vertical scale x3"), std::string::npos);
}

TEST(MeshgenSvg, GridLinesAreThinnedOnlyWhereTooDense) {
  // 12 px and 18 px apart: every line drawn.
  const std::string coarse = layer(svg_of(kFlume), "grid");
  EXPECT_EQ(count(coarse, "<line"), 101u + 21u);

  // 1.2 px apart along x: thinned, at least 3 px apart, both sides kept.
  std::string fine_text = kFlume;
  fine_text.replace(fine_text.find("DX = 0.1"), 8, "DX = 0.01");
  const std::string svg = svg_of(fine_text);
  EXPECT_NE(svg.find("thinned"), std::string::npos);
  const std::string grid = layer(svg, "grid");
  std::vector<double> xs;
  for (const std::string& line : all(grid, "(<line[^>]*>)")) {
    const std::vector<double> x1 = numbers(line, "x1"), x2 = numbers(line, "x2");
    if (x1[0] == x2[0]) xs.push_back(x1[0]);
  }
  ASSERT_GE(xs.size(), 2u);
  EXPECT_EQ(xs.front(), px_x(0));
  EXPECT_EQ(xs.back(), px_x(10));
  EXPECT_LE(xs.size(), 401u);
  EXPECT_GE(xs.size(), 300u);
  for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GE(xs[k] - xs[k - 1], 3.0 - 1e-9) << k;
  EXPECT_EQ(count(grid, "<line") - xs.size(), 21u);
}
