// The views of the model that the momentum kernels take.
#include "stencil/views.hpp"

namespace tessola {

MeshView mesh_view(const Model& m) {
  const Geometry& g = m.g;
  MeshView v;
  v.imax = g.imax;
  v.jmax = g.jmax;
  v.xstencil = g.xstencil.data();
  v.ystencil = g.ystencil.data();
  v.xi = g.xi.data() + 1;
  v.yj = g.yj.data() + 1;
  v.delx = g.delx.data() + 1;
  v.dely = g.dely.data() + 1;
  v.AC = g.AC.cells();
  v.AR = g.AR.cells();
  v.AT = g.AT.cells();
  v.matid = g.matid.cells();
  return v;
}

PorousView porous_view(const Model& m) {
  const Geometry& g = m.g;
  PorousView v;
  v.porous_model = g.porous_model;
  v.face_materials = m.f.face_materials.cells();
  v.n = g.por_n.data() + 1;
  v.d50 = g.por_d50.data() + 1;
  v.a = g.por_a.data() + 1;
  v.b = g.por_b.data() + 1;
  v.c = g.por_c.data() + 1;
  v.Porosity = g.Porosity.cells();
  return v;
}

SideTypes side_types(const Model& m) {
  SideTypes s;
  s.KL = m.p.KL;
  s.KR = m.p.KR;
  s.KB = m.p.KB;
  s.KT = m.run.KT;
  return s;
}

FlowView flow_view(Model& m) {
  Fields& f = m.f;
  FlowView v;
  v.U = f.U.cells();
  v.V = f.V.cells();
  v.F = f.F.cells();
  v.p = f.p.cells();
  v.tauxx = f.tauxx.cells();
  v.tauxy = f.tauxy.cells();
  v.tauyy = f.tauyy.cells();
  v.nf = f.nf.cells();
  return v;
}

}  // namespace tessola
