// Free-surface cell flags. An open cell with fluid and an empty face
// neighbour is a surface cell; the side its fluid lies on comes from the
// gradient of the fluid column heights and row widths of its 3x3 block, which
// orients the pressure interpolation and the surface boundary conditions.
// A second pass makes the flags consistent with the empty cells themselves.
#include "surface/surface_flags.hpp"

#include <cmath>

namespace tessola {

namespace {

constexpr double kTrace = double(1.0e-10f);  // fluid below this is lost to round-off
constexpr double kSharpen = 1.0e10;

// Orientation of the surface in open cell (i, j) with an empty face
// neighbour; sets nf and nfside.
void orient(Model& m, int i, int j) {
  const Geometry& g = m.g;
  const RField& F = m.f.F;
  const RField& AC = g.AC;
  const double emf = m.derived.emf, emf1 = m.derived.emf1;
  const int ij = g.ij(i, j), imax = g.imax;
  auto wt = [&](int c, int r) {
    const int q = g.ij(c, r);
    return g.matid[q] != 1 ? g.Porosity[q] : AC[q];
  };

  const double dxp = (g.delx[i] + g.delx[i + 1]) / 2.0;
  const double dxm = (g.delx[i] + g.delx[i - 1]) / 2.0;
  const double dyp = (g.dely[j] + g.dely[j + 1]) / 2.0;
  const double dym = (g.dely[j] + g.dely[j - 1]) / 2.0;
  const double cx = 1.0 / (dxp * dxm * (dxp + dxm));
  const double cy = 1.0 / (dyp * dym * (dyp + dym));

  // Fluid heights of the three columns. A corner of the block behind a solid
  // counts only when the fluid reaches it along the other side.
  auto height = [&](int c, double z1, double z2) {
    return z1 * wt(c, j - 1) * F(c, j - 1) * g.dely[j - 1] + wt(c, j) * F(c, j) * g.dely[j] +
           z2 * wt(c, j + 1) * F(c, j + 1) * g.dely[j + 1];
  };
  auto side_column = [&](int c) {
    const double z1 = (AC(c, j - 1) <= emf && F(i, j - 1) < emf1) ? 0.0 : 1.0;
    const double z2 = (AC(c, j + 1) <= emf && F(i, j + 1) < emf1) ? 0.0 : 1.0;
    return height(c, z1, z2);
  };
  const double hp = side_column(i + 1);
  const double hm = side_column(i - 1);
  const double z1c = (AC(i, j - 1) <= emf && F(i - 1, j - 1) + F(i + 1, j - 1) < emf1) ? 0.0 : 1.0;
  const double z2c = (AC(i, j + 1) <= emf && F(i - 1, j + 1) + F(i + 1, j + 1) < emf1) ? 0.0 : 1.0;
  const double hc = height(i, z1c, z2c);

  auto width = [&](int r, double z1, double z2) {
    return z1 * wt(i - 1, r) * F(i - 1, r) * g.delx[i - 1] + wt(i, r) * F(i, r) * g.delx[i] +
           z2 * wt(i + 1, r) * F(i + 1, r) * g.delx[i + 1];
  };
  auto side_row = [&](int r) {
    const double z1 = (AC(i - 1, r) <= emf && F(i - 1, j) < emf1) ? 0.0 : 1.0;
    const double z2 = (AC(i + 1, r) <= emf && F(i + 1, j) < emf1) ? 0.0 : 1.0;
    return width(r, z1, z2);
  };
  const double wp = side_row(j + 1);
  const double wm = side_row(j - 1);
  const double z1r = (AC(i - 1, j) <= emf && F(i - 1, j - 1) + F(i - 1, j + 1) < emf1) ? 0.0 : 1.0;
  const double z2r = (AC(i + 1, j) <= emf && F(i + 1, j + 1) + F(i + 1, j - 1) < emf1) ? 0.0 : 1.0;
  const double wc = width(j, z1r, z2r);

  double gx = cx * ((hp - hc) * (dxm * dxm) + (hc - hm) * (dxp * dxp));
  double gy = cy * ((wp - wc) * (dym * dym) + (wc - wm) * (dyp * dyp));

  IField& nf = m.f.nf;
  IField& nfside = m.f.nfside;
  const double n4 = F(i + 1, j) + F(i, j + 1) + F(i - 1, j) + F(i, j - 1);
  if (n4 < m.derived.division_floor) {
    nf[ij] = kNfIsolated;
    nfside[ij] = kNfIsolated;
    return;
  }

  // A block side that is all fluid or all empty marks a surface aligned with
  // the other axis; the gradient across it is made to dominate, unless both
  // axes qualify.
  if (g.AR[ij] >= emf && g.AR[ij - 1] >= emf && g.AT[ij] >= emf && g.AT[ij - imax] >= emf) {
    const double left = F(i - 1, j - 1) + F(i - 1, j) + F(i - 1, j + 1);
    const double right = F(i + 1, j - 1) + F(i + 1, j) + F(i + 1, j + 1);
    const double top = F(i - 1, j + 1) + F(i, j + 1) + F(i + 1, j + 1);
    const double bottom = F(i - 1, j - 1) + F(i, j - 1) + F(i + 1, j - 1);
    auto uniform = [&](double sum) { return sum < emf1 || sum > 3.0 - emf1; };
    const bool fx = uniform(left) || uniform(right);
    const bool fy = uniform(top) || uniform(bottom);
    if (!(fx && fy)) {
      if (fx) gx = gx * kSharpen;
      if (fy) gy = gy * kSharpen;
    }
  }

  if (std::fabs(gx) <= std::fabs(gy)) {
    nf[ij] = gy > 0.0 ? kNfEmptyBelow : kNfEmptyAbove;
    nfside[ij] = gx > 0.0 ? kNfEmptyLeft : kNfEmptyRight;
  } else {
    nf[ij] = gx > 0.0 ? kNfEmptyLeft : kNfEmptyRight;
    nfside[ij] = gy > 0.0 ? kNfEmptyBelow : kNfEmptyAbove;
  }
}

}  // namespace

void mark_cells_beside_empty(Model& m) {
  const Geometry& g = m.g;
  int* const nf = m.f.nf.storage().data();
  const int imax = g.imax;
  // Every face neighbour counts, the boundary ring included (with the flags the boundary
  // conditions last gave it).
  auto empty = [&](int c) { return nf[c] == kNfEmpty; };
  // The bounds as locals: the flags written below are ints too, and the loop would read the
  // mesh's again after each one.
  const int im1 = g.im1, jm1 = g.jm1;
  for (int j = 2; j <= jm1; ++j)
    for (int i = 2, ij = g.ij(2, j); i <= im1; ++i, ++ij) {
      if (nf[ij] >= kNfIsolated) continue;
      const bool right = empty(ij + 1), left = empty(ij - 1);
      const bool above = empty(ij + imax), below = empty(ij - imax);
      if (!right && !left && !above && !below) nf[ij] = kNfFull;
      if (nf[ij] != kNfFull) continue;
      if (right)
        nf[ij] = kNfEmptyRight;
      else if (left)
        nf[ij] = kNfEmptyLeft;
      else if (above)
        nf[ij] = kNfEmptyAbove;
      else if (below)
        nf[ij] = kNfEmptyBelow;
    }
}

void set_surface_flags(Model& m) {
  const Geometry& g = m.g;
  RField& F = m.f.F;
  IField& nf = m.f.nf;
  IField& nfside = m.f.nfside;
  const double emf = m.derived.emf, emf1 = m.derived.emf1;
  const double psat = m.p.PSAT;
  const int imax = g.imax;
  nf.fill(kNfFull);
  nfside.fill(kNfFull);

  const int im1 = g.im1, jm1 = g.jm1;
  for (int i = 2; i <= im1; ++i)
    for (int j = 2, ij = g.ij(i, 2); j <= jm1; ++j, ij += imax) {
      if (g.AC[ij] < emf) continue;
      if (F[ij] < kTrace) {
        F[ij] = 0.0;
        nf[ij] = kNfEmpty;
        nfside[ij] = kNfEmpty;
        continue;
      }
      if (F[ij] > 1.0 - emf1 && psat == 0.0) continue;
      const bool enclosed = (F[ij + 1] >= emf1 || g.AR[ij] <= emf) &&
                            (F[ij - 1] >= emf1 || g.AR[ij - 1] <= emf) &&
                            (F[ij + imax] >= emf1 || g.AT[ij] <= emf) &&
                            (F[ij - imax] >= emf1 || g.AT[ij - imax] <= emf);
      if (enclosed) {
        // Fluid at or below the saturation pressure is treated like a void.
        if (psat > 0.0 && m.f.p[ij] <= psat * m.derived.one_plus_emf1) nf[ij] = kNfIsolated;
        continue;
      }
      orient(m, i, j);
    }

  mark_cells_beside_empty(m);
}

}  // namespace tessola
