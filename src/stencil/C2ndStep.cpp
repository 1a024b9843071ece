// Projection: the face velocities lose delt times the pressure gradient over the face
// density. In a porous face the fluid's added mass slows the response, so the correction is
// divided by the material's inertia coefficient. Closed and empty faces are set to rest.
#include "stencil/StencilLoop.hpp"
#include "stencil/kernels.hpp"
#include "stencil/poridx.hpp"

namespace tessola {

void C2ndStep(const double* AR, const double* AT, const double* xstencil, const double* ystencil,
              const double* xi, const double* yj, const double* delx, const double* dely, double* U,
              double* V, const double* F, const double* p, [[maybe_unused]] const int* nf,
              const int* poridx, int porous_model, [[maybe_unused]] const double* por_n,
              const double* por_c, double delt, double rhomin, double RHOF, [[maybe_unused]] int KB,
              [[maybe_unused]] int KT, int KL, [[maybe_unused]] int KR, int imax, int jmax,
              std::ostream& out) {
  StencilLoop loop(imax, jmax, xstencil, ystencil, xi, yj, delx, dely);
  loop.setOutput(out);
  const CellView<const double> ar(loop, AR), at(loop, AT), f(loop, F), pv(loop, p);
  const CellView<double> u(loop, U), v(loop, V);
  const FlagView<const int> pidx(loop, poridx);

  // Scales the correction of a face of material k (0 = clear fluid).
  auto porous_scaling = [&](double G, int k) {
    if (k > 0) {
      if (porous_model == 2)
        G = G / por_c[k];
      else if (porous_model == 1)
        out << "Non linear frictional porosity not implemented.";
    }
    return G;
  };

  loop.first2();
  do {
    if (!loop.inRange()) continue;
    const FaceMaterials fm = unpack_poridx(pidx.C());

    const double rhor = RHOF * f.faceR();
    if (rhor >= rhomin && ar.C() >= 1e-6) {
      const double gx = pv.gradXRight(nb::ALL);
      const double G = porous_scaling(delt * gx / rhor, fm.right);
      u.C() = u.C() - G;
    } else {
      u.C() = 0.0;
    }

    // The generating boundary sets its own vertical velocities.
    if (loop.i() == 1 && KL == kSideInflow) continue;
    const double rhot = RHOF * f.faceT();
    if (rhot >= rhomin && at.C() >= 1e-6) {
      const double gy = pv.gradYTop(nb::ALL);
      const double G = porous_scaling(delt * gy / rhot, fm.top);
      if (loop.i() > 1) v.C() = v.C() - G;
    } else {
      v.C() = 0.0;
    }
  } while (loop.next2());
}

void C2ndStep(Model& m) {
  Geometry& g = m.g;
  Fields& f = m.f;
  const Params& p = m.p;
  C2ndStep(g.AR.cells(), g.AT.cells(), g.xstencil.data(), g.ystencil.data(), g.xi.data() + 1,
           g.yj.data() + 1, g.delx.data() + 1, g.dely.data() + 1, f.U.cells(), f.V.cells(),
           f.F.cells(), f.p.cells(), f.nf.cells(), f.poridx.cells(), g.porous_model,
           g.por_n.data() + 1, g.por_c.data() + 1, m.s.delt, m.c.rhomin, p.RHOF, p.KB, m.s.KT, p.KL,
           p.KR, g.imax, g.jmax, m.con());
}

}  // namespace tessola
