#include "mesh/geometry.hpp"

namespace tessola {
namespace {

// Centres, widths and reciprocals along one direction. The fictitious cell at
// the far end gets the width of the last interior cell, or, across a periodic
// side, the width of the cell that the ring stands for (the third one).
void widths(RLine& f, RLine& c, RLine& del, RLine& rd, int n, bool periodic) {
  for (int i = 2; i <= n - 1; ++i) {
    c[i] = 0.5 * (f[i - 1] + f[i]);
    del[i] = f[i] - f[i - 1];
    rd[i] = 1.0 / del[i];
  }
  del[1] = del[2];
  c[1] = c[2] - del[2];
  rd[1] = 1.0 / del[1];
  const double w = periodic ? del[3] : del[n - 1];
  del[n] = w;
  c[n] = c[n - 1] + w;
  f[n] = c[n] + 0.5 * del[n];
  rd[n] = 1.0 / del[n];
}

// Six interpolation coefficients per cell: entry e of cell i at 6*(i-1)+e-1.
void stencil(std::vector<double>& st, const RLine& del, int n) {
  for (int i = 1; i <= n; ++i) {
    const int ip = i < n ? i + 1 : n;
    const int im = i > 1 ? i - 1 : 1;
    double* e = &st[6 * static_cast<std::size_t>(i - 1)];
    e[0] = 2.0 / (del[i] + del[ip]);
    e[1] = 2.0 / (del[i] + del[im]);
    e[2] = del[i] / (del[i] + del[ip]);
    e[3] = del[ip] / (del[i] + del[ip]);
    e[4] = 1.0 / del[i];
    e[5] = 1.0 / del[ip];
  }
}

}  // namespace

void derive_coordinates(Model& m) {
  Geometry& g = m.g;
  widths(g.x, g.xi, g.delx, g.rdx, g.imax, m.p.KR == kSidePeriodic);
  widths(g.y, g.yj, g.dely, g.rdy, g.jmax, m.p.KT == kSidePeriodic);
  const bool axisymmetric = m.derived.cyl == 1.0;
  for (int i = 1; i <= g.imax; ++i) {
    g.r[i] = axisymmetric ? g.x[i] : 1.0;
    g.ri[i] = axisymmetric ? g.xi[i] : 1.0;
    // Outflow copies of an axisymmetric run carry r*U: 1/r scales them back.
    g.xcyl[i] = g.x[i] != 0.0 ? 1.0 / g.x[i] : 0.0;
  }
  stencil(g.xstencil, g.delx, g.imax);
  stencil(g.ystencil, g.dely, g.jmax);
}

}  // namespace tessola
