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
#include "stencil/StencilLoop.hpp"
#include "stencil/kernels.hpp"
#include "stencil/poridx.hpp"

namespace tessola {

void C2ndStep(const MeshView& mesh, const PorousView& por, const SideTypes& sides, FlowView flow,
              const SecondStepTerms& terms, const DarcyLayer* darcy, std::ostream& out) {
  StencilLoop loop(mesh.imax, mesh.jmax, mesh.xstencil, mesh.ystencil, mesh.xi, mesh.yj, mesh.delx,
                   mesh.dely);
  loop.setOutput(out);
  const CellView<const double> ar(loop, mesh.AR), at(loop, mesh.AT), f(loop, flow.F),
      pv(loop, flow.p);
  const CellView<double> u(loop, flow.U), v(loop, flow.V);
  const FlagView<const int> pidx(loop, por.poridx);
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

  // Every cell of the mesh, row by row (the loop's whole range).
  for (bool more = loop.first(); more; more = loop.next()) {
    const FaceMaterials fm = unpack_poridx(pidx.C());
    const bool soil = darcy != nullptr && double(loop.j()) <= darcy->Z_SOIL && delt != darcy->t;

    const double rhor = RHOF * f.faceR();
    if (rhor >= rhomin && ar.C() >= 1e-6) {
      const double gx = pv.gradXRight(nb::ALL);
      const double G = porous_scaling(delt * gx / rhor, fm.right);
      u.C() = soil ? K * gx : u.C() - G;
    } else {
      u.C() = 0.0;
    }

    // The generating boundary sets its own vertical velocities.
    if (loop.i() == 1 && sides.KL == kSideInflow) continue;
    const double rhot = RHOF * f.faceT();
    if (rhot >= rhomin && at.C() >= 1e-6) {
      const double gy = pv.gradYTop(nb::ALL);
      const double G = porous_scaling(delt * gy / rhot, fm.top);
      // Column 1's top faces belong to the boundary ring: the plain correction leaves them
      // to BC_APPLY, while a run with a soil layer corrects them as well.
      if (darcy != nullptr)
        v.C() = soil ? K * (gy + 9.8 * RHOF) : v.C() - G;
      else if (loop.i() > 1)
        v.C() = v.C() - G;
    } else {
      v.C() = 0.0;
    }
  }
}

namespace {

SecondStepTerms second_step_terms(const Model& m) {
  SecondStepTerms terms;
  terms.delt = m.s.delt;
  terms.RHOF = m.p.RHOF;
  terms.rhomin = m.c.rhomin;
  return terms;
}

}  // namespace

void C2ndStep(Model& m) {
  C2ndStep(mesh_view(m), porous_view(m), side_types(m), flow_view(m), second_step_terms(m), nullptr,
           m.con());
}

void C2ndStepSOIL(Model& m) {
  DarcyLayer darcy;
  darcy.PERMEABILITY = m.p.PERMEABILITY;
  darcy.Z_SOIL = m.p.Z_SOIL;
  darcy.t = m.s.t;
  C2ndStep(mesh_view(m), porous_view(m), side_types(m), flow_view(m), second_step_terms(m), &darcy,
           m.con());
}

}  // namespace tessola
