// Is the current cell next to a wall, and which way is the fluid? The sides of the flume
// come first; inside, the open fractions of the neighbours and of the cell's own faces tell
// where the obstacle is. The normal points into the fluid; d is the distance from the wall
// to where the cell's velocities live (half a cell, or a cell and a half when the wall is
// only seen one cell away through a partly blocked neighbour).
#pragma once

#include <algorithm>
#include <cmath>

#include "model/codes.hpp"
#include "stencil/stencil_loop.hpp"

namespace tessola {

// Sides of the mesh that are rigid walls (free-slip or no-slip).
struct RigidWalls {
  bool left = false, right = false, bottom = false, top = false;
};

inline bool is_rigid_side(int K) {
  return K == kSideFreeSlip || K == kSideNoSlip;
}

inline RigidWalls rigid_walls(int KL, int KR, int KB, int KT) {
  return {is_rigid_side(KL), is_rigid_side(KR), is_rigid_side(KB), is_rigid_side(KT)};
}

struct WallNormal {
  bool near = false;
  double nx = 0.0, ny = 0.0;  // unit normal into the fluid
  double d = 0.0;             // distance from the wall
};

inline WallNormal wall_normal(const StencilLoop& loop, const CellView<const double>& AC,
                              const CellView<const double>& AR, const CellView<const double>& AT,
                              const RigidWalls& walls) {
  WallNormal w;
  double f = 1.0;
  auto set = [&w](double nx, double ny) {
    w.near = true;
    w.nx = nx;
    w.ny = ny;
  };
  const int i = loop.i(), j = loop.j();
  if (i == 2 && walls.left) {
    set(1.0, 0.0);
  } else if (i == loop.imax() - 1 && walls.right) {
    set(-1.0, 0.0);
  } else if (j == 2 && walls.bottom) {
    set(0.0, 1.0);
  } else if (j == loop.jmax() - 1 && walls.top) {
    set(0.0, -1.0);
  } else {
    const double ac = AC.c();
    const double sA = AC.e() + AC.w() + AC.n() + AC.s();
    if (ac == 1.0 && sA < 3.01) {
      // A closed neighbour next to an open cell. Above and below, the right faces of those
      // cells are what tells a solid row from a cut one.
      if (AC.w() < 1e-6)
        set(1.0, 0.0);
      else if (AC.e() < 1e-6)
        set(-1.0, 0.0);
      else if (AR.s() < 1e-6)
        set(0.0, 1.0);
      else if (AR.n() < 1e-6)
        set(0.0, -1.0);
      else
        return w;
    } else if (ac == 1.0 && sA < 4.0) {
      // Only partly blocked neighbours: the wall is a cell further away.
      if (AC.s() < 1.0)
        set(0.0, 1.0);
      else if (AC.n() < 1.0)
        set(0.0, -1.0);
      else if (AC.w() < 1.0)
        set(1.0, 0.0);
      else if (AC.e() < 1.0)
        set(-1.0, 0.0);
      else
        return w;
      f = 3.0;
    } else {
      // A cut cell: its own face openings give the orientation of the wall through it.
      const double atc = AT.c(), ats = AT.s(), arc = AR.c(), arw = AR.w();
      const double sF = atc + ats + arc + arw;
      if (sF >= 4.0) return w;
      if (sF > 2.0) {
        if (std::min(atc, ats) < std::min(arc, arw)) {
          if (ats < atc)
            set(0.0, 1.0);
          else
            set(0.0, -1.0);
        } else {
          if (arw < arc)
            set(1.0, 0.0);
          else
            set(-1.0, 0.0);
        }
      } else {
        if (std::max(arc, arw) > std::max(atc, ats)) {
          if (arc >= arw)
            set(1.0, 0.0);
          else
            set(-1.0, 0.0);
        } else {
          if (atc >= ats)
            set(0.0, 1.0);
          else
            set(0.0, -1.0);
        }
      }
    }
  }
  w.d = f * 0.5 * std::fabs(w.nx * loop.dx() + w.ny * loop.dy());
  return w;
}

}  // namespace tessola
