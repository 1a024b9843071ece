// Projection: the face velocities lose delt times the pressure gradient over the face
// density,
//   u' = u - delt (dp/dx) / (rho_face c_m),
// where c_m, the inertia coefficient of a porous face's material, stands for the added mass
// that slows the response (c = 1 in clear fluid). Closed and empty faces are set to rest.
//
// With a soil layer, the faces of the rows j <= Z_SOIL follow Darcy's law instead, with the
// hydrostatic part of the pressure removed:
//   u = -K/(rho g) dp/dx,   v = -K/(rho g) (dp/dy + rho g).
// The very first step of a run (t = delt) starts from a pressure field that is not yet in
// balance with the soil, so it takes the ordinary correction everywhere.
#include "pressure/face_velocity_correction.hpp"

#include <cstddef>

#include "model/face_materials.hpp"
#include "stencil/stencil_loop.hpp"
#include "stencil/views.hpp"

namespace tessola {

void correct_face_velocities(const MeshView& mesh, const PorousView& por, const SideTypes& sides,
                             FlowView flow, const SecondStepTerms& terms, const DarcyLayer* darcy,
                             std::ostream& out) {
  const int imax = mesh.imax, jmax = mesh.jmax;
  const double* __restrict ar = mesh.AR;
  const double* __restrict at = mesh.AT;
  const double* __restrict F = flow.F;
  const double* __restrict pv = flow.p;
  double* __restrict u = flow.U;
  double* __restrict v = flow.V;
  const int* __restrict pidx = por.face_materials;
  const double delt = terms.delt, RHOF = terms.RHOF, rhomin = terms.rhomin;

  // Scales the correction of a face of material k (0 = clear fluid).
  auto porous_scaling = [&](double G, int k) {
    if (k > 0) {
      if (por.porous_model == 2)
        G = G / por.c[k];
      else if (por.porous_model == 1)
        out << "Non linear frictional porosity not implemented.\n";
    }
    return G;
  };
  const double K = darcy != nullptr ? -darcy->PERMEABILITY / (9.8 * RHOF) : 0.0;

  // Every cell of the mesh, row by row. A neighbour beyond the edge of the mesh is the cell
  // itself, as in the stencil walks. Per column and row, xstencil/ystencil hold
  // 2/(d(i)+d(i+1)) (entry 1) and the face weights a = d(i)/(d(i)+d(i+1)) (entry 3) and
  // b = d(i+1)/(d(i)+d(i+1)) (entry 4).
  for (int j = 1; j <= jmax; ++j) {
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(j - 1) * imax;
    const std::ptrdiff_t on = j < jmax ? imax : 0;
    const double* ys = mesh.ystencil + 6 * (j - 1);
    const double rdyp = ys[0], ay = ys[2], by = ys[3];
    const bool soil = darcy != nullptr && double(j) <= darcy->Z_SOIL && delt != darcy->t;
    for (int i = 1; i <= imax; ++i) {
      const std::ptrdiff_t c = row + (i - 1);
      const std::ptrdiff_t oe = i < imax ? 1 : 0;
      const double* xs = mesh.xstencil + 6 * (i - 1);
      const FaceMaterials fm = unpack_face_materials(pidx[c]);

      const double rhor = RHOF * (xs[3] * F[c] + xs[2] * F[c + oe]);
      if (rhor >= rhomin && ar[c] >= 1e-6) {
        const double gx = (pv[c + oe] - pv[c]) * xs[0];
        const double G = porous_scaling(delt * gx / rhor, fm.right);
        u[c] = soil ? K * gx : u[c] - G;
      } else {
        u[c] = 0.0;
      }

      // The generating boundary sets its own vertical velocities.
      if (i == 1 && sides.KL == kSideInflow) continue;
      const double rhot = RHOF * (by * F[c] + ay * F[c + on]);
      if (rhot >= rhomin && at[c] >= 1e-6) {
        const double gy = (pv[c + on] - pv[c]) * rdyp;
        const double G = porous_scaling(delt * gy / rhot, fm.top);
        // Column 1's top faces belong to the boundary ring: the plain correction leaves them
        // to apply_boundary_conditions, while a run with a soil layer corrects them as well.
        if (darcy != nullptr)
          v[c] = soil ? K * (gy + 9.8 * RHOF) : v[c] - G;
        else if (i > 1)
          v[c] = v[c] - G;
      } else {
        v[c] = 0.0;
      }
    }
  }
}

namespace {

SecondStepTerms second_step_terms(const Model& m) {
  SecondStepTerms terms;
  terms.delt = m.run.delt;
  terms.RHOF = m.p.RHOF;
  terms.rhomin = m.derived.rhomin;
  return terms;
}

}  // namespace

void correct_face_velocities(Model& m) {
  correct_face_velocities(mesh_view(m), porous_view(m), side_types(m), flow_view(m),
                          second_step_terms(m), nullptr, m.con());
}

void correct_face_velocities_soil(Model& m) {
  DarcyLayer darcy;
  darcy.PERMEABILITY = m.p.PERMEABILITY;
  darcy.Z_SOIL = m.p.Z_SOIL;
  darcy.t = m.run.t;
  correct_face_velocities(mesh_view(m), porous_view(m), side_types(m), flow_view(m),
                          second_step_terms(m), &darcy, m.con());
}

}  // namespace tessola
