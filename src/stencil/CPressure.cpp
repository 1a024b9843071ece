// The pressure equation of the projection: the new pressure must make the provisional face
// velocities divergence-free. Each face couples two cells by its open area over the distance
// between their centres and the face density (the velocity correction divides the gradient by
// that density); a porous face replaces its open fraction by the inertia of the material. An
// empty neighbour holds the saturation pressure, so its coupling stays in the diagonal; a
// closed neighbour or a wall side takes no flux, so its coupling leaves the row altogether.
//
// The equation of an interior cell C, for the gauge pressure p' = p - PSAT:
//
//   sum over faces f of a_f (p'_C - p'_nb(f)) = -cellvol(C) div(C) / delt
//   div(C) = (AR_C U_C - AR_W U_W) / delx_i + (AT_C V_C - AT_S V_S) / dely_j
//   a_E    = 2 AR_C dely_j / ((delx_i + delx_i+1) rho_R)      (a_W, a_N, a_S alike)
//   a_E    = 2 dely_j / ((delx_i + delx_i+1) rho_R c_m)       (porous face of material m)
//   rho_R  = RHOF (delx_i+1 F_C + delx_i F_E) / (delx_i + delx_i+1)
//
// stored as pdiag = sum a_f, peast = -a_E, ... , prhs = the right-hand side. The paddle
// variant adds the volume swept by a moving face to div; the soil variant replaces the source
// of a soil cell by storage, sum a_f (p'_C - p'_nb) + S (p'_C - pn_C) = 0 with
// S = 9.8 PORO beta cellvol / (delt PERMEABILITY), beta = 1/KW + (1 - SATURATION)/pn_C.
#include "stencil/StencilLoop.hpp"
#include "stencil/poridx.hpp"
#include "stencil/pressure_kernels.hpp"

namespace tessola {

namespace detail {

void assemble_pressure(double t, double delt, double RHOF, double PSAT, double rhomin, int KL,
                       int KT, int KR, int KB, const double* xstencil, const double* ystencil,
                       const double* xi, const double* yj, const double* delx, const double* dely,
                       const double* AC, const double* AR, const double* AT, const double* U,
                       const double* V, int im1, int jm1, const double* F, double* p,
                       const double* pn, const double* cellvol, const double* por_c,
                       const int* poridx, double* pdiag, double* peast, double* pwest,
                       double* pnorth, double* psouth, double* prhs, const PressureVariant& x) {
  StencilLoop loop(im1 + 1, jm1 + 1, xstencil, ystencil, xi, yj, delx, dely);
  loop.setRange(2, im1, 2, jm1);
  const CellView<const double> ac(loop, AC), ar(loop, AR), at(loop, AT), u(loop, U), v(loop, V),
      f(loop, F), pnv(loop, pn), vol(loop, cellvol);
  const CellView<const double> acn(loop, x.ACn ? x.ACn : AC);
  const CellView<double> pv(loop, p);
  const FlagView<const int> pidx(loop, poridx);
  const XLCRMask<const double> dx(loop, delx);
  const RowView<const double> dy(loop, dely);
  const bool first_step = delt == t;  // the soil starts consolidating after the first step

  int k = 0;
  for (bool more = loop.first(); more; more = loop.next(), ++k) {
    const int i = loop.i(), j = loop.j();
    pv.C() = pnv.C() - PSAT;

    // An empty or closed cell holds the saturation pressure: its row is the identity. Its
    // face densities may be zero, so nothing else is formed for it.
    if (RHOF * f.C() < rhomin || ac.C() < 1e-6) {
      pdiag[k] = 1.0;
      peast[k] = pwest[k] = pnorth[k] = psouth[k] = 0.0;
      prhs[k] = 0.0;
      continue;
    }

    double div;
    if (ac.C() < 1e-6)
      div = 0.0;
    else
      div = (ar.C() * u.C() - ar.W() * u.W()) / dx.C() + (at.C() * v.C() - at.S() * v.S()) / dy.C();
    if (x.ACn && ac.C() != acn.C()) {
      // The paddle face sweeps the part of the cell it has just entered or left.
      if (ac.C() > 1.0) div = 0.0;
      if (ac.C() < 1.0)
        div = div +
              (-(ar.C() - ar.W()) / dx.C() * x.upaddle - (at.C() - at.S()) / dy.C() * x.vpaddle);
    }

    const double rhoL = RHOF * (dx.left() * f.C() + dx.C() * f.W()) / (dx.C() + dx.left());
    const double rhoR = RHOF * (dx.right() * f.C() + dx.C() * f.E()) / (dx.C() + dx.right());
    const double rhoT = RHOF * (dy.up() * f.C() + dy.C() * f.N()) / (dy.C() + dy.up());
    const double rhoB = RHOF * (dy.down() * f.C() + dy.C() * f.S()) / (dy.C() + dy.down());

    double aW = 2.0 * ar.W() * dy.C() / ((dx.C() + dx.left()) * rhoL);
    double aE = 2.0 * ar.C() * dy.C() / ((dx.C() + dx.right()) * rhoR);
    double aN = 2.0 * at.C() * dx.C() / ((dy.C() + dy.up()) * rhoT);
    double aS = 2.0 * at.S() * dx.C() / ((dy.C() + dy.down()) * rhoB);

    // A packed value with a bottom material above 127 is negative: any non-zero value has a
    // porous face.
    if (pidx.C() != 0) {
      const FaceMaterials fm = unpack_poridx(pidx.C());
      if (fm.left > 0 && ar.W() > 1e-6)
        aW = 2.0 * dy.C() / ((dx.C() + dx.left()) * rhoL * por_c[fm.left]);
      if (fm.right > 0 && ar.C() > 1e-6)
        aE = 2.0 * dy.C() / ((dx.C() + dx.right()) * rhoR * por_c[fm.right]);
      if (fm.top > 0 && at.C() > 1e-6)
        aN = 2.0 * dx.C() / ((dy.C() + dy.up()) * rhoT * por_c[fm.top]);
      if (fm.bottom > 0 && at.S() > 1e-6)
        aS = 2.0 * dx.C() / ((dy.C() + dy.down()) * rhoB * por_c[fm.bottom]);
    }

    double rhs = -vol.C() * div / delt;
    double diag = aE + aW + aN + aS;
    double east = -aE, west = -aW, north = -aN, south = -aS;

    if (RHOF * f.W() < rhomin) west = 0.0;
    if (RHOF * f.E() < rhomin) east = 0.0;
    if (RHOF * f.S() < rhomin) south = 0.0;
    if (RHOF * f.N() < rhomin) north = 0.0;

    const bool soil_row = x.soil && double(j) <= x.Z_SOIL && !first_step;
    if (soil_row) {
      // Storage of the pore water: compressibility of the water and of the trapped air.
      // A saturated soil has no air: its term is zero, also where pn is (no 0/0).
      const double air = 1.0 - x.SATURATION;
      const double beta = air != 0.0 ? 1.0 / x.KW + air / pnv.C() : 1.0 / x.KW;
      rhs = 9.8 * x.PORO * pnv.C() * beta * vol.C() / (delt * x.PERMEABILITY);
      diag += 9.8 * x.PORO * beta * vol.C() / (delt * x.PERMEABILITY);
    }

    // The hydrostatic head of a soil cell under or over a closed face.
    const double head = soil_row ? 9.8 * vol.C() / dy.C() : 0.0;

    if (2 < i && i < im1 && 2 < j && j < jm1) {
      if (ac.N() < 1e-6) {
        diag += north;
        north = 0.0;
        if (soil_row) rhs -= head;
      }
      if (ac.S() < 1e-6) {
        diag += south;
        south = 0.0;
        if (soil_row) rhs += head;
      }
      if (ac.W() < 1e-6) {
        diag += west;
        west = 0.0;
      }
      if (ac.E() < 1e-6) {
        diag += east;
        east = 0.0;
      }
    } else {
      // Sides: a prescribed pressure moves its coupling to the right-hand side, a wall leaves
      // the row; a periodic left or right side keeps its coupling for the pressure step.
      if (i == 2 && KL != kSidePeriodic) {
        if (KL == kSidePressure)
          rhs -= west * pv.W();
        else
          diag += west;
        west = 0.0;
      }
      if (j == jm1) {
        if (KT == kSidePressure)
          rhs -= north * pv.C();
        else
          diag += north;
        north = 0.0;
      }
      if (i == im1 && KR != kSidePeriodic) {
        if (KR == kSidePressure)
          rhs -= east * pv.C();
        else
          diag += east;
        east = 0.0;
      }
      if (j == 2) {
        if (KB == kSidePressure) {
          rhs -= south * pv.S();
        } else {
          diag += south;
          if (soil_row) rhs += head;
        }
        south = 0.0;
      }
    }

    pdiag[k] = diag;
    peast[k] = east;
    pwest[k] = west;
    pnorth[k] = north;
    psouth[k] = south;
    prhs[k] = rhs;
  }
}

}  // namespace detail

void CPressure([[maybe_unused]] int wave_code, double t, double delt, double RHOF, double PSAT,
               double rhomin, [[maybe_unused]] double unused_real, int KL, int KT, int KR, int KB,
               [[maybe_unused]] int unused_i1, [[maybe_unused]] int unused_i2,
               [[maybe_unused]] int unused_i3, [[maybe_unused]] int unused_i4,
               const double* xstencil, const double* ystencil, const double* xi, const double* yj,
               const double* delx, const double* dely, const double* AC, const double* AR,
               const double* AT, [[maybe_unused]] const double* unused_delx,
               [[maybe_unused]] const double* unused_dely, const double* U, const double* V,
               int im1, int jm1, [[maybe_unused]] const double* Porosity, const double* F,
               double* p, const double* pn, const double* cellvol, const double* por_c,
               const int* poridx, double* pdiag, double* peast, double* pwest, double* pnorth,
               double* psouth, double* prhs) {
  detail::assemble_pressure(t, delt, RHOF, PSAT, rhomin, KL, KT, KR, KB, xstencil, ystencil, xi, yj,
                            delx, dely, AC, AR, AT, U, V, im1, jm1, F, p, pn, cellvol, por_c,
                            poridx, pdiag, peast, pwest, pnorth, psouth, prhs, {});
}

void CPressure(Model& m, PressureSystem& ps) {
  Geometry& g = m.g;
  Fields& f = m.f;
  const Params& p = m.p;
  CPressure(m.s.wave_code, m.s.t, m.s.delt, p.RHOF, p.PSAT, m.c.rhomin, 0.0, p.KL, m.s.KT, p.KR,
            p.KB, 0, 0, 0, 0, g.xstencil.data(), g.ystencil.data(), g.xi.data() + 1,
            g.yj.data() + 1, g.delx.data() + 1, g.dely.data() + 1, g.AC.cells(), g.AR.cells(),
            g.AT.cells(), g.delx.data() + 1, g.dely.data() + 1, f.U.cells(), f.V.cells(), g.im1,
            g.jm1, g.Porosity.cells(), f.F.cells(), f.p.cells(), f.pn.cells(), g.cellvol.cells(),
            g.por_c.data() + 1, f.poridx.cells(), ps.pdiag.cells(), ps.peast.cells(),
            ps.pwest.cells(), ps.pnorth.cells(), ps.psouth.cells(), ps.prhs.cells());
}

}  // namespace tessola
