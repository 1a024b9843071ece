#include "mesh/geometry.hpp"

namespace tessola {
namespace {

// Threshold below which a cut cell is closed, held in single precision.
const double kClosedCell = double(0.1f);

}  // namespace

EmptiedCells clean_open_fractions(Model& m) {
  Geometry& g = m.g;
  RField& AC = g.AC;
  RField& AR = g.AR;
  RField& AT = g.AT;
  RField& F = m.f.F;
  const int imax = g.imax;
  const double cyl = m.derived.cyl;
  EmptiedCells emptied;

  // A cell beside porous material cannot stay partly open: the porous
  // resistance acts on whole cells, so each neighbour becomes fully open or
  // fully closed. Closing a neighbour closes all four of its faces.
  for (int i = 2; i <= g.im1; ++i) {
    for (int j = 2; j <= g.jm1; ++j) {
      const int c = g.ij(i, j);
      // Only cells that the mesh marks as completely full start with fluid,
      // unless the case keeps a sloped or curved surface given by partly
      // filled cells.
      if (F[c] < 1.0 && !m.p.KEEP_PARTIAL_CELLS) {
        if (F[c] > 0.0) {
          ++emptied.cells;
          // F fills the cell's pores: the porosity of its material (the
          // porosity field is not filled yet), else its open fraction.
          const double w = g.matid[c] != 1 && g.porous_model != 0 ? g.por_n[g.matid[c]] : g.AC[c];
          emptied.volume += F[c] * (w * ((cyl * 0.5 * (g.x[i] + g.x[i - 1]) + 1.0 - cyl) *
                                         (g.x[i] - g.x[i - 1]) * (g.y[j] - g.y[j - 1])));
        }
        F[c] = 0.0;
      }
      if (g.matid[c] <= 1) continue;
      // Neighbour N and the two faces of N that belong to other cells: its
      // left face (AR of the cell left of N) and its bottom face (AT of the
      // cell below N); 0 where that face is not touched.
      struct Side {
        int n, left_face, bottom_face;
      };
      const Side sides[4] = {
          {c + 1, c, c + 1 - imax},
          {c - 1, i > 2 ? c - 2 : 0, c - 1 - imax},
          {c + imax, c + imax - 1, c},
          {c - imax, c - imax - 1, j > 2 ? c - 2 * imax : 0},
      };
      for (const Side& s : sides) {
        const double a = AC[s.n];
        if (a > 0.5 && a < 1.0) {
          AC[s.n] = AT[s.n] = AR[s.n] = 1.0;
        } else if (a > 0.0 && a <= 0.5) {
          AC[s.n] = AT[s.n] = AR[s.n] = 0.0;
          if (s.left_face) AR[s.left_face] = 0.0;
          if (s.bottom_face) AT[s.bottom_face] = 0.0;
        }
      }
    }
  }

  // Tiny cut cells would limit the time step and the pressure solution for
  // no gain in accuracy: they are closed with all their faces.
  for (int i = 2; i <= g.im1; ++i) {
    for (int j = 2; j <= g.jm1; ++j) {
      const int c = g.ij(i, j);
      if (AC[c] < kClosedCell) {
        AC[c] = AR[c] = AT[c] = 0.0;
        AR[c - 1] = AT[c - imax] = 0.0;
      }
    }
  }
  return emptied;
}

}  // namespace tessola
