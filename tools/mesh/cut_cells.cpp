#include "mesh/cut_cells.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/errors.hpp"
#include "mesh/text.hpp"

namespace tessola::meshgen {
namespace {

// A non-vertical polygon edge, stored left to right. `dir` is +1 when the
// outline runs towards +x along it: crossing it upwards adds dir to the
// winding number of its polygon.
struct Edge {
  double x0, y0, x1, y1;
  int poly;
  bool solid;
  int dir;
};

// Height of the edge at x; exact at both ends.
double y_at(const Edge& e, double x) {
  const double t = (x - e.x0) / (e.x1 - e.x0);
  return t <= 0.5 ? e.y0 + (e.y1 - e.y0) * t : e.y1 - (e.y1 - e.y0) * (1.0 - t);
}

double x_at(const Edge& e, double y) {
  return e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
}

void add_edges(const Polygon& p, int poly, bool solid, std::vector<Edge>& out) {
  const std::size_t n = p.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t m = (k + 1) % n;
    // Vertical edges bound no slab; the slabs beside them carry their effect.
    if (p.x[k] == p.x[m]) continue;
    if (p.x[k] < p.x[m])
      out.push_back({p.x[k], p.y[k], p.x[m], p.y[m], poly, solid, +1});
    else
      out.push_back({p.x[m], p.y[m], p.x[k], p.y[k], poly, solid, -1});
  }
}

double snap(double v) {
  if (v < kSnap) return 0.0;
  if (v > 1.0 - kSnap) return 1.0;
  return v;
}

// An edge's heights at the start, middle and end of a slab.
struct Tri {
  double a, m, b;
};

// A stretch of a slab column covered from a lower to an upper edge.
struct Run {
  int lower, upper;
};

// Covered y intervals of a face, gathered from the slabs on both sides.
struct Interval {
  double lo, hi;
};

class ColumnSweep {
 public:
  ColumnSweep(const std::vector<double>& Y, std::size_t npoly)
      : Y_(Y), ny_(Y.size() - 1), wind_(npoly, 0) {
    for (auto* v : {&s_area_, &s_mx_, &s_my_, &u_area_}) v->assign(ny_, 0.0);
    for (auto* v : {&full_s_, &full_sx_, &full_u_}) v->assign(ny_ + 1, 0.0);
    line_s_.assign(ny_ + 2, 0.0);
  }

  // Cuts the column [xa, xb] into slabs at the edges that overlap it;
  // returns the number of slabs.
  std::size_t cut(const std::vector<Edge>& edges, const std::vector<int>& active, double xa,
                  double xb) {
    xa_ = xa;
    xb_ = xb;
    xc_ = 0.5 * (xa + xb);
    cut_slabs(edges, active);
    return cuts_.size() - 1;
  }

  // Sweeps the slabs of the column cut last. Leaves the per-row sums of the
  // column and the covered intervals of its two sides.
  void sweep(const std::vector<Edge>& edges, const std::vector<int>& active) {
    for (auto* v : {&s_area_, &s_mx_, &s_my_, &u_area_, &full_s_, &full_sx_, &full_u_, &line_s_})
      std::fill(v->begin(), v->end(), 0.0);
    left_side_.clear();
    right_side_.clear();
    for (std::size_t k = 1; k < cuts_.size(); ++k) {
      const double s0 = cuts_[k - 1], s1 = cuts_[k];
      if (!(s1 > s0)) continue;
      sweep_slab(edges, active, s0, s1);
      if (k == 1) side_intervals(edges, s0, left_side_);
      if (k + 1 == cuts_.size()) side_intervals(edges, s1, right_side_);
    }
    // Whole rows covered across a slab were entered as differences.
    double fs = 0, fsx = 0, fu = 0, ls = 0;
    for (std::size_t r = 0; r < ny_; ++r) {
      fs += full_s_[r], fsx += full_sx_[r], fu += full_u_[r];
      const double dy = Y_[r + 1] - Y_[r];
      s_area_[r] += fs * dy;
      s_mx_[r] += fsx * dy;
      u_area_[r] += fu * dy;
    }
    for (std::size_t k = 0; k <= ny_; ++k) {
      ls += line_s_[k];
      line_s_[k] = ls;
    }
  }

  // Per row r: solid area, its moments about the cell centre, solid-or-water area.
  double solid_area(std::size_t r) const { return s_area_[r]; }
  double solid_mx(std::size_t r) const { return s_mx_[r]; }
  double solid_my(std::size_t r) const { return s_my_[r]; }
  double union_area(std::size_t r) const { return u_area_[r]; }
  // Closed length of grid line k (y = Y[k]) inside the column.
  double line_closed(std::size_t k) const { return line_s_[k]; }
  // Solid intervals along the column's left and right sides, as seen from inside it.
  const std::vector<Interval>& left_side() const { return left_side_; }
  const std::vector<Interval>& right_side() const { return right_side_; }

 private:
  void cut_slabs(const std::vector<Edge>& edges, const std::vector<int>& active) {
    cuts_.assign({xa_, xb_});
    auto cut = [&](double x) {
      if (x > xa_ && x < xb_) cuts_.push_back(x);
    };
    for (int id : active) {
      const Edge& e = edges[id];
      cut(e.x0);
      cut(e.x1);
      // Crossings with grid lines: within a slab each edge stays in one row.
      const double ea = std::max(xa_, e.x0), eb = std::min(xb_, e.x1);
      const double ya = y_at(e, ea), yb = y_at(e, eb);
      const double lo = std::min(ya, yb), hi = std::max(ya, yb);
      for (auto it = std::upper_bound(Y_.begin(), Y_.end(), lo); it != Y_.end() && *it < hi; ++it)
        cut(x_at(e, *it));
    }
    // Crossings of edges of different polygons (edges of one polygon do not cross).
    for (std::size_t p = 0; p < active.size(); ++p) {
      const Edge& e = edges[active[p]];
      for (std::size_t q = p + 1; q < active.size(); ++q) {
        const Edge& f = edges[active[q]];
        if (e.poly == f.poly) continue;
        const double lo = std::max({xa_, e.x0, f.x0}), hi = std::min({xb_, e.x1, f.x1});
        if (!(lo < hi)) continue;
        const double da = y_at(e, lo) - y_at(f, lo), db = y_at(e, hi) - y_at(f, hi);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) cut(lo + (hi - lo) * (da / (da - db)));
      }
    }
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
  }

  void sweep_slab(const std::vector<Edge>& edges, const std::vector<int>& active, double s0,
                  double s1) {
    const double xm = 0.5 * (s0 + s1);
    items_.clear();
    for (int id : active) {
      const Edge& e = edges[id];
      if (e.x0 < xm && e.x1 > xm) items_.push_back({y_at(e, xm), id});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return a.y < b.y || (a.y == b.y && a.id < b.id);
    });

    // Upward sweep: the winding number of each polygon and the count of
    // solid and water polygons that cover the current height. Edges at the
    // same height are passed together, so that touching solids give one run.
    runs_s_.clear();
    runs_u_.clear();
    int n_solid = 0, n_water = 0;
    bool in_s = false, in_u = false;
    int start_s = -1, start_u = -1;
    for (std::size_t k = 0; k < items_.size();) {
      std::size_t g = k;
      for (; g < items_.size() && items_[g].y == items_[k].y; ++g) {
        const Edge& e = edges[items_[g].id];
        int& w = wind_[e.poly];
        const bool was = w != 0;
        w += e.dir;
        const bool now = w != 0;
        if (was != now) (e.solid ? n_solid : n_water) += now ? 1 : -1;
      }
      const bool now_s = n_solid > 0, now_u = n_solid + n_water > 0;
      const int edge = items_[k].id;
      if (now_s && !in_s) start_s = edge;
      if (!now_s && in_s) runs_s_.push_back({start_s, edge});
      if (now_u && !in_u) start_u = edge;
      if (!now_u && in_u) runs_u_.push_back({start_u, edge});
      in_s = now_s;
      in_u = now_u;
      k = g;
    }
    for (const Item& it : items_) wind_[edges[it.id].poly] = 0;

    const double w = s1 - s0;
    auto tri = [&](int id) {
      const Edge& e = edges[id];
      return Tri{y_at(e, s0), y_at(e, xm), y_at(e, s1)};
    };
    for (const Run& r : runs_s_) {
      const Tri a = tri(r.lower), b = tri(r.upper);
      band(a, b, s0, xm, s1, true);
      // Grid lines inside the closed run are closed across the slab.
      const auto k0 = std::lower_bound(Y_.begin(), Y_.end(), a.m) - Y_.begin();
      const auto k1 = std::upper_bound(Y_.begin(), Y_.end(), b.m) - Y_.begin();
      if (k0 < k1) {
        line_s_[k0] += w;
        line_s_[k1] -= w;
      }
    }
    for (const Run& r : runs_u_) band(tri(r.lower), tri(r.upper), s0, xm, s1, false);
  }

  // Adds the part of the domain between the lower edge a and the upper edge b
  // over the slab to the rows it covers.
  void band(Tri a, Tri b, double s0, double xm, double s1, bool solid) {
    const double bottom = Y_.front(), top = Y_.back();
    // Inside a slab no edge crosses the domain's bottom or top line.
    if (a.m < bottom) a = {bottom, bottom, bottom};
    if (b.m > top) b = {top, top, top};
    if (!(b.m > a.m)) return;
    const std::size_t last = ny_ - 1;
    const std::size_t ra =
        std::min<std::size_t>(last, std::upper_bound(Y_.begin(), Y_.end(), a.m) - Y_.begin() - 1);
    const std::size_t rb = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::lower_bound(Y_.begin(), Y_.end(), b.m) - Y_.begin() - 1));
    const double w = s1 - s0;
    if (ra >= rb) {
      piece(ra, a, b, s0, xm, s1, solid);
      return;
    }
    const double ya = Y_[ra + 1], yb = Y_[rb];
    piece(ra, a, Tri{ya, ya, ya}, s0, xm, s1, solid);
    piece(rb, Tri{yb, yb, yb}, b, s0, xm, s1, solid);
    if (rb > ra + 1) {
      auto& full = solid ? full_s_ : full_u_;
      full[ra + 1] += w;
      full[rb] -= w;
      if (solid) {
        full_sx_[ra + 1] += w * (xm - xc_);
        full_sx_[rb] -= w * (xm - xc_);
      }
    }
  }

  // A trapezoid of row r between two lines; its moments by Simpson's rule,
  // exact for the quadratic integrands.
  void piece(std::size_t r, const Tri& lo, const Tri& hi, double s0, double xm, double s1,
             bool solid) {
    const double w = s1 - s0;
    const double h0 = hi.a - lo.a, hm = hi.m - lo.m, h1 = hi.b - lo.b;
    if (!solid) {
      u_area_[r] += w * hm;
      return;
    }
    s_area_[r] += w * hm;
    const double yc = 0.5 * (Y_[r] + Y_[r + 1]);
    s_mx_[r] += w / 6.0 * ((s0 - xc_) * h0 + 4.0 * (xm - xc_) * hm + (s1 - xc_) * h1);
    auto q = [&](double l, double h) { return 0.5 * ((h - yc) * (h - yc) - (l - yc) * (l - yc)); };
    s_my_[r] += w / 6.0 * (q(lo.a, hi.a) + 4.0 * q(lo.m, hi.m) + q(lo.b, hi.b));
  }

  // The solid runs of the slab just swept, at one of its ends.
  void side_intervals(const std::vector<Edge>& edges, double x, std::vector<Interval>& out) {
    for (const Run& r : runs_s_) {
      const double lo = y_at(edges[r.lower], x), hi = y_at(edges[r.upper], x);
      if (hi > lo) out.push_back({lo, hi});
    }
  }

  struct Item {
    double y;
    int id;
  };

  const std::vector<double>& Y_;
  std::size_t ny_;
  double xa_ = 0, xb_ = 0, xc_ = 0;
  std::vector<int> wind_;
  std::vector<double> cuts_;
  std::vector<Item> items_;
  std::vector<Run> runs_s_, runs_u_;
  std::vector<double> s_area_, s_mx_, s_my_, u_area_;
  std::vector<double> full_s_, full_sx_, full_u_, line_s_;
  std::vector<Interval> left_side_, right_side_;
};

// Closed length per row of a face made of the covered intervals from its two sides.
void face_closed(std::vector<Interval> iv, const std::vector<double>& Y, std::vector<double>& out) {
  std::fill(out.begin(), out.end(), 0.0);
  std::sort(iv.begin(), iv.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
  std::vector<Interval> merged;
  for (const Interval& v : iv) {
    if (!merged.empty() && v.lo <= merged.back().hi)
      merged.back().hi = std::max(merged.back().hi, v.hi);
    else
      merged.push_back(v);
  }
  const std::size_t ny = Y.size() - 1;
  for (const Interval& v : merged) {
    const double lo = std::max(v.lo, Y.front()), hi = std::min(v.hi, Y.back());
    if (!(hi > lo)) continue;
    std::size_t r =
        std::min<std::size_t>(ny - 1, std::upper_bound(Y.begin(), Y.end(), lo) - Y.begin() - 1);
    for (; r < ny && Y[r] < hi; ++r) {
      const double part = std::min(hi, Y[r + 1]) - std::max(lo, Y[r]);
      if (part > 0) out[r] += part;
    }
  }
}

}  // namespace

MeshData build_mesh(const Description& d, const AxisGrid& gx, const AxisGrid& gy,
                    CutCellReport& report) {
  const std::vector<double>& X = gx.faces;
  const std::vector<double>& Y = gy.faces;
  const std::size_t nx = X.size() - 1, ny = Y.size() - 1;

  MeshData m;
  m.title = d.title;
  m.porous_model = d.porous_model;
  for (const Material& mat : d.materials)
    m.materials.push_back({mat.id, mat.porosity, mat.alpha, mat.beta, mat.gamma, mat.d50});
  m.imax = static_cast<int>(nx) + 2;
  m.jmax = static_cast<int>(ny) + 2;
  // Faces x(1..imax-1) bound the interior columns; x(imax) closes the ring
  // column with the width of its neighbour.
  m.x = X;
  m.x.push_back(X[nx] + (X[nx] - X[nx - 1]));
  m.y = Y;
  m.y.push_back(Y[ny] + (Y[ny] - Y[ny - 1]));
  const std::size_t imax = nx + 2, jmax = ny + 2, ncells = imax * jmax;
  m.AC.assign(ncells, 0.0);
  m.AR.assign(ncells, 0.0);
  m.AT.assign(ncells, 0.0);
  m.F.assign(ncells, 0.0);
  m.cellmask.assign(ncells, 0);
  m.matid.assign(ncells, 1);
  auto at = [imax](std::size_t i, std::size_t j) { return (j - 1) * imax + (i - 1); };

  // Solid and water polygons as edges; the still water is the domain's width
  // below the level, reaching under the bottom so that no edge lies on it.
  std::vector<Edge> edges;
  int npoly = 0;
  for (const Polygon& p : d.solids) add_edges(p, npoly++, true, edges);
  for (const Polygon& p : d.water) add_edges(p, npoly++, false, edges);
  if (d.water_level && *d.water_level > d.ymin) {
    const double below = d.ymin - (d.ymax - d.ymin);
    const Polygon still{{d.xmin, d.xmax, d.xmax, d.xmin},
                        {below, below, *d.water_level, *d.water_level}};
    add_edges(still, npoly++, false, edges);
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.x0 < b.x0; });

  // Porous outlines as edges too: the zone holding a point is found with the
  // edges under it, which all overlap the point's column.
  std::vector<Edge> zone_edges;
  for (std::size_t z = 0; z < d.porous.size(); ++z)
    add_edges(d.porous[z].shape, static_cast<int>(z), false, zone_edges);
  std::sort(zone_edges.begin(), zone_edges.end(),
            [](const Edge& a, const Edge& b) { return a.x0 < b.x0; });
  std::vector<int> zone_active, zone_wind(d.porous.size(), 0);
  std::size_t zone_next = 0;
  report = CutCellReport{};
  report.cells_per_zone.assign(d.porous.size(), 0);

  // Outlines with very many edges over one column would make the sweep
  // quadratic; a bound on the work refuses them instead of stalling.
  double work = 0.0;
  auto spend = [&](double units, double x) {
    work += units;
    if (work > kMaxWork)
      throw IoError(d.file, "polygons: too many edges side by side near x = " + number_text(x) +
                                " for this grid; simplify the outlines");
  };

  ColumnSweep sweep(Y, static_cast<std::size_t>(npoly));
  std::vector<int> active;
  std::size_t next = 0;
  std::vector<Interval> pending;  // solid intervals on the left of the face being finished
  std::vector<double> closed(ny);
  const double single_tenth = double(0.1f);  // the solver's closing threshold

  for (std::size_t c = 0; c < nx; ++c) {
    const double xa = X[c], xb = X[c + 1], dx = xb - xa, xc = 0.5 * (xa + xb);
    while (next < edges.size() && edges[next].x0 < xb) active.push_back(static_cast<int>(next++));
    std::erase_if(active, [&](int id) { return edges[id].x1 <= xa; });
    const double na = static_cast<double>(active.size());
    spend(na * na / 2 + na * static_cast<double>(ny + 2), xa);
    spend(static_cast<double>(sweep.cut(edges, active, xa, xb)) * na, xa);
    sweep.sweep(edges, active);
    while (zone_next < zone_edges.size() && zone_edges[zone_next].x0 < xb)
      zone_active.push_back(static_cast<int>(zone_next++));
    std::erase_if(zone_active, [&](int id) { return zone_edges[id].x1 <= xa; });
    spend(static_cast<double>(zone_active.size()) * static_cast<double>(ny), xa);

    // The face on the column's left: x(c+1), the right face of mesh column c+1.
    std::vector<Interval> both = pending;
    both.insert(both.end(), sweep.left_side().begin(), sweep.left_side().end());
    face_closed(both, Y, closed);
    for (std::size_t r = 0; r < ny; ++r)
      m.AR[at(c + 1, r + 2)] = snap(1.0 - closed[r] / (Y[r + 1] - Y[r]));
    pending = sweep.right_side();

    const std::size_t i = c + 2;
    for (std::size_t k = 0; k <= ny; ++k)  // AT(i, j) is the line y(j) = Y[j-1]
      m.AT[at(i, k + 1)] = snap(1.0 - sweep.line_closed(k) / dx);
    for (std::size_t r = 0; r < ny; ++r) {
      const std::size_t ij = at(i, r + 2);
      const double dy = Y[r + 1] - Y[r], area = dx * dy;
      const double open = area - sweep.solid_area(r);
      const double ac = snap(std::clamp(open / area, 0.0, 1.0));
      m.AC[ij] = ac;
      if (ac == 0.0) continue;
      m.cellmask[ij] = 1;
      ++report.open_cells;
      if (ac < single_tenth) ++report.small_cells;
      // Full: no dry open area beyond round-off, and the open part mostly wet
      // (a sliver of a cell is decided by its own content, not by the tolerance).
      const double tol = 1e-9 * area;
      const double wet = sweep.union_area(r) - sweep.solid_area(r);
      const double dry = area - sweep.union_area(r);
      if (dry <= tol && wet > 0.5 * open) {
        m.F[ij] = 1.0;
        ++report.wet_cells;
      } else if (wet > tol) {
        ++report.partly_wet_cells;
        if (d.partial_cells) m.F[ij] = snap(std::clamp(wet / open, 0.0, 1.0));
      }
      // Centroid of the open part, from the solid's moments about the centre.
      const double yc = 0.5 * (Y[r] + Y[r + 1]);
      const double px = std::clamp(xc - sweep.solid_mx(r) / open, xa, xb);
      const double py = std::clamp(yc - sweep.solid_my(r) / open, Y[r], Y[r + 1]);
      // Winding numbers from the edges under the point (half-open in x).
      int top_zone = -1;
      for (int id : zone_active) {
        const Edge& e = zone_edges[id];
        if (e.x0 <= px && px < e.x1 && y_at(e, px) < py) zone_wind[e.poly] += e.dir;
      }
      for (int id : zone_active) {
        const int z = zone_edges[id].poly;
        if (zone_wind[z] != 0) top_zone = std::max(top_zone, z);
      }
      for (int id : zone_active) zone_wind[zone_edges[id].poly] = 0;
      if (top_zone >= 0) {
        m.matid[ij] = static_cast<int>(d.porous[top_zone].material) + 2;
        ++report.cells_per_zone[top_zone];
      }
    }
  }
  face_closed(pending, Y, closed);  // the domain's right side
  for (std::size_t r = 0; r < ny; ++r)
    m.AR[at(nx + 1, r + 2)] = snap(1.0 - closed[r] / (Y[r + 1] - Y[r]));

  using Pair = std::pair<std::size_t, std::size_t>;
  // The ring continues the interior (AR of column 1 and AT of row 1 are the
  // domain's sides, set above).
  for (std::size_t i = 1; i <= nx + 1; ++i) {
    for (const auto& [ring, inner] : {Pair{1, 2}, Pair{jmax, jmax - 1}}) {
      m.AR[at(i, ring)] = m.AR[at(i, inner)];
      if (i == 1) continue;
      m.AC[at(i, ring)] = m.AC[at(i, inner)];
      m.F[at(i, ring)] = m.F[at(i, inner)];
      m.cellmask[at(i, ring)] = m.cellmask[at(i, inner)];
      m.matid[at(i, ring)] = m.matid[at(i, inner)];
      if (ring == jmax) m.AT[at(i, ring)] = m.AT[at(i, inner)];
    }
  }
  for (std::size_t j = 1; j <= jmax; ++j) {
    for (const auto& [ring, inner] : {Pair{1, 2}, Pair{imax, imax - 1}}) {
      m.AC[at(ring, j)] = m.AC[at(inner, j)];
      m.AT[at(ring, j)] = m.AT[at(inner, j)];
      m.F[at(ring, j)] = m.F[at(inner, j)];
      m.cellmask[at(ring, j)] = m.cellmask[at(inner, j)];
      m.matid[at(ring, j)] = m.matid[at(inner, j)];
      if (ring == imax) m.AR[at(ring, j)] = m.AR[at(inner, j)];
    }
  }
  return m;
}

}  // namespace tessola::meshgen
