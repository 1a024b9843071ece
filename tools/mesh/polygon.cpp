#include "mesh/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "mesh/text.hpp"

namespace tessola::meshgen {
namespace {

// Sign of the turn a -> b -> c: +1 left, -1 right, 0 on one line.
int turn(double ax, double ay, double bx, double by, double cx, double cy) {
  const double d = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return (d > 0.0) - (d < 0.0);
}

std::string at_text(double x, double y) {
  return "(" + number_text(x) + ", " + number_text(y) + ")";
}

}  // namespace

double twice_signed_area(const Polygon& p) {
  const std::size_t n = p.size();
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t m = (k + 1) % n;
    s += p.x[k] * p.y[m] - p.x[m] * p.y[k];
  }
  return s;
}

Box bounding_box(const Polygon& p) {
  Box b{p.x[0], p.y[0], p.x[0], p.y[0]};
  for (std::size_t k = 1; k < p.size(); ++k) {
    b.x0 = std::min(b.x0, p.x[k]);
    b.x1 = std::max(b.x1, p.x[k]);
    b.y0 = std::min(b.y0, p.y[k]);
    b.y1 = std::max(b.y1, p.y[k]);
  }
  return b;
}

void drop_repeated_vertices(Polygon& p) {
  Polygon q;
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (!q.x.empty() && q.x.back() == p.x[k] && q.y.back() == p.y[k]) continue;
    q.x.push_back(p.x[k]);
    q.y.push_back(p.y[k]);
  }
  while (q.size() > 1 && q.x.back() == q.x.front() && q.y.back() == q.y.front()) {
    q.x.pop_back();
    q.y.pop_back();
  }
  p = std::move(q);
}

std::optional<std::string> find_self_crossing(const Polygon& p) {
  const std::size_t n = p.size();
  if (n < 4) return std::nullopt;  // a triangle cannot cross itself

  // An outline that passes twice through one point is not a simple boundary:
  // whether it crosses there depends on the order of the four edges around it.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return p.x[a] != p.x[b] ? p.x[a] < p.x[b] : p.y[a] < p.y[b];
  });
  for (std::size_t k = 1; k < n; ++k) {
    const std::size_t a = order[k - 1], b = order[k];
    if (p.x[a] == p.x[b] && p.y[a] == p.y[b])
      return "the outline passes twice through one point: vertices " +
             std::to_string(std::min(a, b) + 1) + " and " + std::to_string(std::max(a, b) + 1) +
             " are the same point " + at_text(p.x[a], p.y[a]);
  }

  // Sweep the edges by their left end: only edges whose x ranges overlap can
  // cross, which keeps long bottom profiles cheap.
  auto lo = [&](std::size_t e) { return std::min(p.x[e], p.x[(e + 1) % n]); };
  auto hi = [&](std::size_t e) { return std::max(p.x[e], p.x[(e + 1) % n]); };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return lo(a) < lo(b); });
  std::vector<std::size_t> active;
  // Flume outlines have few edges over any x; a bound on the pairs tested
  // keeps a hostile outline from stalling the tool.
  const std::size_t budget = 64 * n + 100000;
  std::size_t tested = 0;
  for (std::size_t e : order) {
    const double e_lo = lo(e);
    std::erase_if(active, [&](std::size_t f) { return hi(f) < e_lo; });
    tested += active.size();
    if (tested > budget)
      return "the outline has too many edges side by side to be checked (" + std::to_string(n) +
             " vertices); simplify it";
    const std::size_t e1 = (e + 1) % n;
    for (std::size_t f : active) {
      if ((f + 1) % n == e || (e + 1) % n == f) continue;  // neighbours share a vertex
      const std::size_t f1 = (f + 1) % n;
      const int o1 = turn(p.x[e], p.y[e], p.x[e1], p.y[e1], p.x[f], p.y[f]);
      const int o2 = turn(p.x[e], p.y[e], p.x[e1], p.y[e1], p.x[f1], p.y[f1]);
      const int o3 = turn(p.x[f], p.y[f], p.x[f1], p.y[f1], p.x[e], p.y[e]);
      const int o4 = turn(p.x[f], p.y[f], p.x[f1], p.y[f1], p.x[e1], p.y[e1]);
      bool cross = o1 * o2 < 0 && o3 * o4 < 0;
      // A vertex lying on another edge: the outline crosses there when the
      // vertex's two neighbours lie on opposite sides of that edge.
      auto through_vertex = [&](std::size_t v, std::size_t g, std::size_t g1) {
        const double gx = p.x[g1] - p.x[g], gy = p.y[g1] - p.y[g];
        const double t = ((p.x[v] - p.x[g]) * gx + (p.y[v] - p.y[g]) * gy) / (gx * gx + gy * gy);
        if (!(t > 0.0 && t < 1.0)) return false;
        const std::size_t before = (v + n - 1) % n, after = (v + 1) % n;
        return turn(p.x[g], p.y[g], p.x[g1], p.y[g1], p.x[before], p.y[before]) *
                   turn(p.x[g], p.y[g], p.x[g1], p.y[g1], p.x[after], p.y[after]) <
               0;
      };
      // Where they cross: the vertex that lies on the other edge, or the
      // intersection of the two lines.
      double cx = 0, cy = 0;
      if (cross) {
        const double ex = p.x[e1] - p.x[e], ey = p.y[e1] - p.y[e];
        const double fx = p.x[f1] - p.x[f], fy = p.y[f1] - p.y[f];
        const double t = ((p.x[f] - p.x[e]) * fy - (p.y[f] - p.y[e]) * fx) / (ex * fy - ey * fx);
        cx = p.x[e] + t * ex, cy = p.y[e] + t * ey;
      }
      if (!cross && o1 == 0 && o3 * o4 < 0 && through_vertex(f, e, e1))
        cross = true, cx = p.x[f], cy = p.y[f];
      if (!cross && o3 == 0 && o1 * o2 < 0 && through_vertex(e, f, f1))
        cross = true, cx = p.x[e], cy = p.y[e];
      if (cross) {
        const std::size_t a = std::min(e, f), b = std::max(e, f);
        return "the outline crosses itself: edges " + std::to_string(a + 1) + " and " +
               std::to_string(b + 1) + " cross at " + at_text(cx, cy);
      }
    }
    active.push_back(e);
  }
  return std::nullopt;
}

Polygon close_profile(const Polygon& profile, double floor_y) {
  Polygon p = profile;
  p.x.push_back(profile.x.back());
  p.y.push_back(floor_y);
  p.x.push_back(profile.x.front());
  p.y.push_back(floor_y);
  return p;
}

}  // namespace tessola::meshgen
