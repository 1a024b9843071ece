#include "support/tiny_model.hpp"

#include "driver/initialize.hpp"
#include "model/allocate_fields.hpp"

namespace tessola::test {

void make_tiny_model(Model& m, int imax, int jmax, double dx, double dy) {
  Geometry& g = m.g;
  g.imax = imax, g.jmax = jmax;
  g.im1 = imax - 1, g.jm1 = jmax - 1, g.im2 = imax - 2, g.jm2 = jmax - 2;
  g.ncells = imax * jmax;
  g.nxfaces = imax, g.nyfaces = jmax;
  for (RLine* l : {&g.x, &g.xi, &g.delx, &g.rdx, &g.r, &g.ri, &g.xcyl}) l->allocate(imax);
  for (RLine* l : {&g.y, &g.yj, &g.dely, &g.rdy}) l->allocate(jmax);
  for (int i = 1; i <= imax; ++i) {
    g.x[i] = dx * (i - 1);
    g.delx[i] = dx;
    g.rdx[i] = 1.0 / dx;
    g.xi[i] = dx * (i - 1) - 0.5 * dx;
    g.r[i] = g.ri[i] = 1.0;
    g.xcyl[i] = g.x[i] != 0.0 ? 1.0 / g.x[i] : 0.0;
  }
  for (int j = 1; j <= jmax; ++j) {
    g.y[j] = dy * (j - 1);
    g.dely[j] = dy;
    g.rdy[j] = 1.0 / dy;
    g.yj[j] = dy * (j - 1) - 0.5 * dy;
  }
  g.xstencil.assign(6 * imax, 0.0);
  g.ystencil.assign(6 * jmax, 0.0);
  for (int i = 1; i <= imax; ++i) {
    double* e = &g.xstencil[6 * (i - 1)];
    e[0] = e[1] = e[4] = e[5] = 1.0 / dx;
    e[2] = e[3] = 0.5;
  }
  for (int j = 1; j <= jmax; ++j) {
    double* e = &g.ystencil[6 * (j - 1)];
    e[0] = e[1] = e[4] = e[5] = 1.0 / dy;
    e[2] = e[3] = 0.5;
  }
  g.AC.allocate(imax, jmax, 1.0);
  g.AR.allocate(imax, jmax, 1.0);
  g.AT.allocate(imax, jmax, 1.0);
  g.cellmask.allocate(imax, jmax, 1);
  g.matid.allocate(imax, jmax, 1);
  g.Porosity.allocate(imax, jmax, 1.0);
  g.cellvol.allocate(imax, jmax, dx * dy);
  g.nmat = 0;
  for (RLine* l : {&g.por_n, &g.por_alpha, &g.por_beta, &g.por_gamma, &g.por_d50, &g.por_a,
                   &g.por_b, &g.por_c})
    l->allocate(1);
  g.por_n[1] = g.por_d50[1] = g.por_a[1] = g.por_b[1] = g.por_c[1] = 1.0;
  m.f.F.allocate(imax, jmax);
  allocate_fields(m);
  at_rest_after_new_cycle(m);
  m.run.delt = m.run.deltn = m.run.deltnn = m.p.DELT;
  m.derived.rhomin = m.p.FRCTN * m.p.RHOF;
  m.derived.xmu = m.p.XNU * m.p.RHOF;
  m.derived.twopi = 1.0;
  start_run_values(m);
}

void at_rest_after_new_cycle(Model& m) {
  Fields& f = m.f;
  start_at_rest(m);
  for (RField* r : {&f.F, &f.U, &f.V, &f.Un, &f.Vn}) r->fill(0.0);
  // The start-of-cycle copies, as the new-cycle step leaves them.
  for (RField* r : {&f.Fn, &f.Fnn, &f.kn, &f.Epn, &f.NuTn, &f.uun, &f.vvn, &f.wwn, &f.uvn})
    r->fill(0.0);
}

void fill_rows(Model& m, int jfull) {
  for (int j = 2; j <= jfull; ++j)
    for (int i = 1; i <= m.g.imax; ++i) m.f.F(i, j) = 1.0;
}

}  // namespace tessola::test
