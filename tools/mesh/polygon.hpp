// Plane polygons of the flume description: solids, porous zones, water.
// A polygon is its vertex list; the last vertex joins the first. Insideness
// follows the nonzero winding rule everywhere (cut cells, material lookup, the
// SVG picture), so every part of the tool agrees on what a polygon covers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessola::meshgen {

struct Polygon {
  std::vector<double> x, y;
  std::size_t size() const { return x.size(); }
};

struct Box {
  double x0, y0, x1, y1;
};

// Twice the signed area: positive when the vertices turn counter-clockwise.
double twice_signed_area(const Polygon& p);

Box bounding_box(const Polygon& p);

// Drops vertices that repeat the one before them (and a last vertex that
// repeats the first), which a closed outline copied from a table often has.
void drop_repeated_vertices(Polygon& p);

// The first pair of edges that cross each other, as a message naming them
// ("the outline crosses itself: edges 3 and 7 cross at (x, y)", the point where they cross);
// nullopt for an outline that does not cross itself. Edges are numbered from 1: edge k runs from
// vertex k to k+1. An outline with so many edges side by side that the check would take unduly long
// (a comb of thousands of teeth) is reported as a fault too.
std::optional<std::string> find_self_crossing(const Polygon& p);

// A bottom profile y(x) given as a polyline, closed downwards to `floor_y`.
Polygon close_profile(const Polygon& profile, double floor_y);

}  // namespace tessola::meshgen
