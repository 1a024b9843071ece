// The moving paddle in the mesh. Once per cycle, before the momentum step, the
// paddle front moves to the position move_paddle gave during the previous
// cycle: columns behind it close, the column it crosses opens in proportion
// to the part in front of the face, and columns in front of it are open. The
// fluid of a shrinking cell is kept (its fraction grows) and a cell the
// paddle has just uncovered is filled from its neighbour in front. The
// geometry of the two previous cycles is kept so that a repeated cycle can
// put the paddle back.
#include "waves/paddle_geometry.hpp"

#include <algorithm>

#include "model/field_table.hpp"
#include "waves/paddle_motion.hpp"

namespace tessola {

void paddle_geometry(Model& m) {
  Geometry& g = m.g;
  Fields& f = m.f;
  keep_paddle_history(g, f);
  const double xp = m.run.xpaddle;
  const double pmax = m.p.PADDLE_MAX;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      if (!(g.x[i] < pmax)) continue;
      const int c = g.ij(i, j);
      const int e = g.ij(i + 1, j);
      if (g.x[i - 1] > xp) {
        g.AC[c] = 1.0;
        g.AR[c] = 1.0;
        g.AT[c] = 1.0;
      } else if (xp < g.x[i]) {
        g.AT[c] = (g.x[i] - xp) / (g.x[i] - g.x[i - 1]);
        g.AT(i, j - 1) = g.AT[c];
        g.AR[c] = 1.0;
        g.AR(i - 1, j) = 0.0;
        g.AC[c] = g.AR[c] * g.AT[c];
        f.Vn[c] = f.Vn[e];
        f.F[c] = f.F[e];
        f.Fn[c] = f.Fn[e];
        f.nf[c] = f.nf[e];
        f.nfn[c] = f.nf[e];
        m.run.ipaddle = i;
        // The fluid volume stays while the open part shrinks.
        if (g.AC[c] < 1.0 && f.ACn[c] < 1.0) f.F[c] = std::min(1.0, f.F[c] * f.ACn[c] / g.AC[c]);
        // A cell the paddle has just uncovered takes water from in front: the
        // fraction of its neighbour, so that below the surface it opens full.
        // Filled to its open fraction only, a sliver of a few thousandths of a
        // cell would hold less than the lightest fraction the pressure step
        // counts as water and stand there as a void at the saturation
        // pressure, into which the column in front would rush under the full
        // hydrostatic head (deepest rows fastest), overfilling it and cutting
        // the step once a period.
        if (g.AC[c] < 1.0 && f.ACn[c] == 0.0 && f.F[e] > 0.0) {
          f.F[c] = f.F[e];
          f.nf[c] = f.nf[e];
          f.nfn[c] = f.nfn[e];
        }
      } else {
        g.AC[c] = 0.0;
        g.AR[c] = 0.0;
        g.AT[c] = 0.0;
        if (g.AC(i - 1, j) == f.ACn(i - 1, j)) {
          f.F[c] = 0.0;
          f.nf[c] = kNfEmpty;
          f.nfn[c] = kNfEmpty;
        }
      }
    }
  // The cell flags follow the new open fractions: run_cycle sets them next.
}

bool paddle_reaches_mesh(const Model& m) {
  // The columns paddle_geometry visits are those with x(i) < PADDLE_MAX.
  return m.g.im1 >= 2 && m.g.x[2] < m.p.PADDLE_MAX;
}

void compute_paddle_force(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  RunState& s = m.run;
  s.paddle_force = 0.0;
  s.paddle_power = 0.0;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      if (g.AC[c] < 1.0 && g.AC[c] != f.ACn[c] && g.AC[c + 1] == 1.0 && g.AC[c - 1] == 0.0) {
        f.U[c - 1] = s.upaddle;
        f.V[c - 1] = s.vpaddle;
        // Row-centre spacing above the cell, not the cell height.
        const double dF = f.p[c] * (g.yj[j + 1] - g.yj[j]);
        s.paddle_force = s.paddle_force + dF;
        s.paddle_power = s.paddle_power + dF * s.upaddle;
      }
    }
}

}  // namespace tessola
