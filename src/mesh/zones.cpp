#include "mesh/zones.hpp"

namespace tessola {
namespace {

// A zone rectangle from its coordinate bounds. Faces are scanned over
// ifirst..ilast and jfirst..jlast. A rectangle that starts before the first
// scanned face starts at the first scanned column (row), so that no lower
// index points outside the mesh.
IndexRange zone_rectangle(const Geometry& g, double x0, double x1, double y0, double y1, int ilast,
                          int jlast) {
  IndexRange r;
  r.i0 = zone_index(g.x, 2, ilast, x0);
  r.i1 = zone_index(g.x, 2, ilast, x1);
  r.j0 = zone_index(g.y, 2, jlast, y0);
  r.j1 = zone_index(g.y, 2, jlast, y1);
  if (r.i0 == 0) r.i0 = 2;
  if (r.j0 == 0) r.j0 = 2;
  return r;
}

}  // namespace

int zone_index(const RLine& pos, int first, int last, double bound) {
  int index = 0;
  for (int k = first; k <= last; ++k)
    if (pos[k] <= bound) index = k;
  return index;
}

void zone_pressure_sets(Model& m) {
  const Geometry& g = m.g;
  Zones& z = m.z;
  z.zp_range = zone_rectangle(g, m.p.X_PRES_INI_M, m.p.X_PRES_FIN_M, m.p.Y_PRES_INI_M,
                              m.p.Y_PRES_FIN_M, g.im1, g.jm1);
  for (ZoneList* l : {&z.zp_right, &z.zp_left, &z.zp_top, &z.zp_bottom}) l->clear();
  const IndexRange& r = z.zp_range;
  const RField& AC = g.AC;
  for (int i = r.i0; i <= r.i1; ++i) {
    for (int j = r.j0; j <= r.j1; ++j) {
      const int c = g.ij(i, j);
      if (AC[c] != 1.0) continue;
      if (AC[c + 1] < 1.0) z.zp_right.add(j, i, c);
      if (AC[c - 1] < 1.0) z.zp_left.add(j, i, c);
      if (AC[c + g.imax] < 1.0) z.zp_top.add(j, i, c);
      if (AC[c - g.imax] < 1.0) z.zp_bottom.add(j, i, c);
    }
  }
}

void zone_runup_set(Model& m) {
  const Geometry& g = m.g;
  Zones& z = m.z;
  z.zr_range = zone_rectangle(g, m.p.X_RUN_INI_M, m.p.X_RUN_FIN_M, m.p.Y_RUN_INI_M, m.p.Y_RUN_FIN_M,
                              g.imax, g.jmax);
  z.zr_cells.clear();
  // The rectangle may reach the last cell of the mesh, whose right neighbour
  // lies beyond the arrays: it counts as closed, like a wall.
  auto ac = [&](int c) { return c <= g.ncells ? g.AC[c] : 0.0; };
  auto por = [&](int c) { return c <= g.ncells ? g.Porosity[c] : 0.0; };
  const IndexRange& r = z.zr_range;
  for (int i = r.i0; i <= r.i1; ++i) {
    for (int j = r.j0; j <= r.j1; ++j) {
      const int c = g.ij(i, j);
      const bool open_pair = ac(c) == 1.0 && ac(c - 1) == 1.0;
      // Edge of a solid obstacle.
      if (open_pair && (ac(c + 1) != 1.0 || ac(c - g.imax) != 1.0)) z.zr_cells.add(j, i, c);
      // Edge of porous material, checked on its own: a cell at both edges
      // is listed twice.
      if (por(c) == 1.0 && por(c - 1) == 1.0 && (por(c + 1) != 1.0 || por(c - g.imax) != 1.0) &&
          open_pair)
        z.zr_cells.add(j, i, c);
    }
  }
}

void zone_q_sets(Model& m) {
  const Geometry& g = m.g;
  Zones& z = m.z;
  z.zq_range =
      zone_rectangle(g, m.p.X_Q_INI_M, m.p.X_Q_FIN_M, m.p.Y_Q_INI_M, m.p.Y_Q_FIN_M, g.imax, g.jmax);
  const IndexRange& r = z.zq_range;
  z.zq_cells.clear();
  z.zq_face_i.clear();
  z.zq_face_j.clear();
  for (int i = r.i0; i <= r.i1; ++i)
    for (int j = r.j0; j <= r.j1; ++j) z.zq_cells.push_back(g.ij(i, j));
  for (int i = r.i0; i <= r.i1; ++i) {
    for (int j = r.j0; j <= r.j1 + 1; ++j) {
      z.zq_face_i.push_back(i);
      z.zq_face_j.push_back(j);
    }
  }
}

void envelope_range(Model& m) {
  const Geometry& g = m.g;
  IndexRange& r = m.z.env_range;
  r.i0 = zone_index(g.x, 2, g.imax, m.p.X_ENV_INI_M);
  r.i1 = zone_index(g.x, 2, g.imax, m.p.X_ENV_FIN_M);
  r.j0 = zone_index(g.y, 2, g.jmax, m.p.Y_ENV_INI_M);
  r.j1 = zone_index(g.y, 2, g.jmax, m.p.Y_ENV_FIN_M);
  if (r.i0 < 1) r.i0 = 1;
  if (r.j0 < 1) r.j0 = 1;
}

}  // namespace tessola
