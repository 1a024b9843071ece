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
#include "pressure/assembly.hpp"

#include "model/codes.hpp"
#include "model/face_materials.hpp"

namespace tessola {

namespace detail {

// A plain walk over the interior cells: every neighbour of an interior cell exists, so the
// stencil reads are direct offsets (W -1, E +1, S -imax, N +imax) from the cell.
void assemble_pressure(const PressureAssembly& a, const PaddleSweep* paddle,
                       const SoilStorage* soil) {
  const PressureMeshView& g = a.mesh;
  const PressureFlowView& fl = a.flow;
  const PressureStepView& st = a.step;
  const PressureRows& out = a.rows;
  const int im1 = g.im1, jm1 = g.jm1, imax = im1 + 1;
  const double RHOF = st.RHOF, rhomin = st.rhomin, PSAT = st.PSAT, delt = st.delt;
  const int KL = st.sides.KL, KR = st.sides.KR, KB = st.sides.KB, KT = st.sides.KT;
  const double* AC = g.AC;
  const double* AR = g.AR;
  const double* AT = g.AT;
  const double* F = fl.F;
  const double* ACn = paddle ? paddle->ACn : nullptr;
  const bool first_step = delt == st.t;  // the soil starts consolidating after the first step

  int k = 0;
  for (int j = 2; j <= jm1; ++j) {
    const double dyC = g.dely[j - 1], dyU = g.dely[j], dyD = g.dely[j - 2];
    const bool soil_row = soil && double(j) <= soil->Z_SOIL && !first_step;
    for (int i = 2; i <= im1; ++i, ++k) {
      const int c = (j - 1) * imax + (i - 1);
      const int w = c - 1, e = c + 1, s = c - imax, n = c + imax;
      const double dxC = g.delx[i - 1], dxL = g.delx[i - 2], dxR = g.delx[i];
      fl.p[c] = fl.pn[c] - PSAT;

      // An empty or closed cell holds the saturation pressure: its row is the identity. Its
      // face densities may be zero, so nothing else is formed for it.
      if (RHOF * F[c] < rhomin || AC[c] < 1e-6) {
        out.pdiag[k] = 1.0;
        out.peast[k] = out.pwest[k] = out.pnorth[k] = out.psouth[k] = 0.0;
        out.prhs[k] = 0.0;
        continue;
      }

      double div =
          (AR[c] * fl.U[c] - AR[w] * fl.U[w]) / dxC + (AT[c] * fl.V[c] - AT[s] * fl.V[s]) / dyC;
      if (ACn && AC[c] != ACn[c]) {
        // The paddle face sweeps the part of the cell it has just entered or left.
        if (AC[c] > 1.0) div = 0.0;
        if (AC[c] < 1.0)
          div = div + (-(AR[c] - AR[w]) / dxC * paddle->upaddle -
                       (AT[c] - AT[s]) / dyC * paddle->vpaddle);
      }

      const double rhoL = RHOF * (dxL * F[c] + dxC * F[w]) / (dxC + dxL);
      const double rhoR = RHOF * (dxR * F[c] + dxC * F[e]) / (dxC + dxR);
      const double rhoT = RHOF * (dyU * F[c] + dyC * F[n]) / (dyC + dyU);
      const double rhoB = RHOF * (dyD * F[c] + dyC * F[s]) / (dyC + dyD);

      double aW = 2.0 * AR[w] * dyC / ((dxC + dxL) * rhoL);
      double aE = 2.0 * AR[c] * dyC / ((dxC + dxR) * rhoR);
      double aN = 2.0 * AT[c] * dxC / ((dyC + dyU) * rhoT);
      double aS = 2.0 * AT[s] * dxC / ((dyC + dyD) * rhoB);

      // A packed value with a bottom material above 127 is negative: any non-zero value has a
      // porous face.
      if (g.face_materials[c] != 0) {
        const FaceMaterials fm = unpack_face_materials(g.face_materials[c]);
        const double* por_c = g.por_c;
        if (fm.left > 0 && AR[w] > 1e-6) aW = 2.0 * dyC / ((dxC + dxL) * rhoL * por_c[fm.left]);
        if (fm.right > 0 && AR[c] > 1e-6) aE = 2.0 * dyC / ((dxC + dxR) * rhoR * por_c[fm.right]);
        if (fm.top > 0 && AT[c] > 1e-6) aN = 2.0 * dxC / ((dyC + dyU) * rhoT * por_c[fm.top]);
        if (fm.bottom > 0 && AT[s] > 1e-6) aS = 2.0 * dxC / ((dyC + dyD) * rhoB * por_c[fm.bottom]);
      }

      const double vol = g.cellvol[c];
      double rhs = -vol * div / delt;
      double diag = aE + aW + aN + aS;
      double east = -aE, west = -aW, north = -aN, south = -aS;

      if (RHOF * F[w] < rhomin) west = 0.0;
      if (RHOF * F[e] < rhomin) east = 0.0;
      if (RHOF * F[s] < rhomin) south = 0.0;
      if (RHOF * F[n] < rhomin) north = 0.0;

      if (soil_row) {
        // Storage of the pore water: compressibility of the water and of the trapped air.
        // A saturated soil has no air: its term is zero, also where pn is (no 0/0).
        const double pn = fl.pn[c];
        const double air = 1.0 - soil->SATURATION;
        const double beta = air != 0.0 ? 1.0 / soil->KW + air / pn : 1.0 / soil->KW;
        rhs = 9.8 * soil->PORO * pn * beta * vol / (delt * soil->PERMEABILITY);
        diag += 9.8 * soil->PORO * beta * vol / (delt * soil->PERMEABILITY);
      }

      // The hydrostatic head of a soil cell under or over a closed face.
      const double head = soil_row ? 9.8 * vol / dyC : 0.0;

      if (2 < i && i < im1 && 2 < j && j < jm1) {
        if (AC[n] < 1e-6) {
          diag += north;
          north = 0.0;
          if (soil_row) rhs -= head;
        }
        if (AC[s] < 1e-6) {
          diag += south;
          south = 0.0;
          if (soil_row) rhs += head;
        }
        if (AC[w] < 1e-6) {
          diag += west;
          west = 0.0;
        }
        if (AC[e] < 1e-6) {
          diag += east;
          east = 0.0;
        }
      } else {
        // Sides: a prescribed pressure moves its coupling to the right-hand side, a wall
        // leaves the row; a periodic left or right side keeps its coupling for the pressure
        // step.
        if (i == 2 && KL != kSidePeriodic) {
          if (KL == kSidePressure)
            rhs -= west * fl.p[w];
          else
            diag += west;
          west = 0.0;
        }
        if (j == jm1) {
          if (KT == kSidePressure)
            rhs -= north * fl.p[c];
          else
            diag += north;
          north = 0.0;
        }
        if (i == im1 && KR != kSidePeriodic) {
          if (KR == kSidePressure)
            rhs -= east * fl.p[c];
          else
            diag += east;
          east = 0.0;
        }
        if (j == 2) {
          if (KB == kSidePressure) {
            rhs -= south * fl.p[s];
          } else {
            diag += south;
            if (soil_row) rhs += head;
          }
          south = 0.0;
        }
      }

      out.pdiag[k] = diag;
      out.peast[k] = east;
      out.pwest[k] = west;
      out.pnorth[k] = north;
      out.psouth[k] = south;
      out.prhs[k] = rhs;
    }
  }
}

}  // namespace detail

PressureAssembly pressure_assembly(Model& m, PressureSystem& ps) {
  Geometry& g = m.g;
  Fields& f = m.f;
  const Params& p = m.p;
  PressureAssembly a;
  a.mesh.im1 = g.im1;
  a.mesh.jm1 = g.jm1;
  a.mesh.delx = g.delx.data() + 1;
  a.mesh.dely = g.dely.data() + 1;
  a.mesh.AC = g.AC.cells();
  a.mesh.AR = g.AR.cells();
  a.mesh.AT = g.AT.cells();
  a.mesh.cellvol = g.cellvol.cells();
  a.mesh.por_c = g.por_c.data() + 1;
  a.mesh.face_materials = f.face_materials.cells();
  a.flow.U = f.U.cells();
  a.flow.V = f.V.cells();
  a.flow.F = f.F.cells();
  a.flow.pn = f.pn.cells();
  a.flow.p = f.p.cells();
  a.step.t = m.run.t;
  a.step.delt = m.run.delt;
  a.step.RHOF = p.RHOF;
  a.step.PSAT = p.PSAT;
  a.step.rhomin = m.derived.rhomin;
  a.step.sides.KL = p.KL;
  a.step.sides.KR = p.KR;
  a.step.sides.KB = p.KB;
  a.step.sides.KT = m.run.KT;  // the run's top side: a timed lid turns into a wall
  a.rows.pdiag = ps.pdiag.cells();
  a.rows.peast = ps.peast.cells();
  a.rows.pwest = ps.pwest.cells();
  a.rows.pnorth = ps.pnorth.cells();
  a.rows.psouth = ps.psouth.cells();
  a.rows.prhs = ps.prhs.cells();
  return a;
}

PaddleSweep paddle_sweep(const Model& m) {
  PaddleSweep x;
  x.ACn = m.f.ACn.cells();
  x.upaddle = m.run.upaddle;
  x.vpaddle = m.run.vpaddle;
  return x;
}

SoilStorage soil_storage(const Model& m) {
  const Params& p = m.p;
  SoilStorage x;
  x.KW = p.KW;
  x.SATURATION = p.SATURATION;
  x.PERMEABILITY = p.PERMEABILITY;
  x.PORO = p.PORO;
  x.Z_SOIL = p.Z_SOIL;
  return x;
}

void assemble_pressure(const PressureAssembly& a) {
  detail::assemble_pressure(a, nullptr, nullptr);
}

void assemble_pressure(Model& m, PressureSystem& ps) {
  assemble_pressure(pressure_assembly(m, ps));
}

}  // namespace tessola
