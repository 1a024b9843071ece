// The pressure equation next to a moving paddle: a cell whose open fraction changed during
// the cycle has the paddle face running through it, and the volume that face sweeps enters the
// cell's divergence as a source. A cell that the paddle has left entirely (open fraction above
// one after the update) gets no divergence source at all.
#include "stencil/pressure_kernels.hpp"

namespace tessola {

void CPressurePaddle([[maybe_unused]] int wave_code, double t, double delt, double RHOF,
                     double PSAT, double rhomin, [[maybe_unused]] double unused_real, int KL,
                     int KT, int KR, int KB, [[maybe_unused]] int unused_i1,
                     [[maybe_unused]] int unused_i2, [[maybe_unused]] int unused_i3,
                     [[maybe_unused]] int unused_i4, const double* xstencil, const double* ystencil,
                     const double* xi, const double* yj, const double* delx, const double* dely,
                     const double* AC, const double* AR, const double* AT,
                     [[maybe_unused]] const double* unused_delx,
                     [[maybe_unused]] const double* unused_dely, const double* U, const double* V,
                     int im1, int jm1, [[maybe_unused]] const double* Porosity, const double* F,
                     double* p, const double* pn, const double* cellvol, const double* por_c,
                     const int* poridx, double* pdiag, double* peast, double* pwest, double* pnorth,
                     double* psouth, double* prhs, const double* ACn, double upaddle,
                     double vpaddle) {
  detail::PressureVariant x;
  x.ACn = ACn;
  x.upaddle = upaddle;
  x.vpaddle = vpaddle;
  detail::assemble_pressure(t, delt, RHOF, PSAT, rhomin, KL, KT, KR, KB, xstencil, ystencil, xi, yj,
                            delx, dely, AC, AR, AT, U, V, im1, jm1, F, p, pn, cellvol, por_c,
                            poridx, pdiag, peast, pwest, pnorth, psouth, prhs, x);
}

void CPressurePaddle(Model& m, PressureSystem& ps) {
  Geometry& g = m.g;
  Fields& f = m.f;
  const Params& p = m.p;
  CPressurePaddle(m.s.wave_code, m.s.t, m.s.delt, p.RHOF, p.PSAT, m.c.rhomin, 0.0, p.KL, m.s.KT,
                  p.KR, p.KB, 0, 0, 0, 0, g.xstencil.data(), g.ystencil.data(), g.xi.data() + 1,
                  g.yj.data() + 1, g.delx.data() + 1, g.dely.data() + 1, g.AC.cells(), g.AR.cells(),
                  g.AT.cells(), g.delx.data() + 1, g.dely.data() + 1, f.U.cells(), f.V.cells(),
                  g.im1, g.jm1, g.Porosity.cells(), f.F.cells(), f.p.cells(), f.pn.cells(),
                  g.cellvol.cells(), g.por_c.data() + 1, f.poridx.cells(), ps.pdiag.cells(),
                  ps.peast.cells(), ps.pwest.cells(), ps.pnorth.cells(), ps.psouth.cells(),
                  ps.prhs.cells(), f.ACn.cells(), m.s.upaddle, m.s.vpaddle);
}

}  // namespace tessola
