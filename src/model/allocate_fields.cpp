#include "model/allocate_fields.hpp"

#include "model/output_state.hpp"

namespace tessola {

void allocate_fields(Model& m) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  Fields& f = m.f;
  for (RField* r :
       {&f.Fn,    &f.Fnn,   &f.tauxx, &f.tauxy, &f.tauyy, &f.tauxxturb, &f.tauxyturb, &f.tauyyturb,
        &f.tempU, &f.tempV, &f.U,     &f.V,     &f.Un,    &f.Vn,        &f.p,         &f.pn,
        &f.k,     &f.Ep,    &f.NuT,   &f.kn,    &f.Epn,   &f.NuTn,      &f.uu,        &f.vv,
        &f.ww,    &f.uv,    &f.uun,   &f.vvn,   &f.wwn,   &f.uvn})
    r->allocate(imax, jmax, 0.0);
  if (m.moving_paddle())
    for (RField* r : {&f.ACn, &f.ARn, &f.ATn, &f.ACnn, &f.ARnn, &f.ATnn})
      r->allocate(imax, jmax, 0.0);
  for (IField* r : {&f.poridx, &f.sensorcol, &f.nf, &f.nfn, &f.nfnn, &f.nfside})
    r->allocate(imax, jmax, 0);
  m.b.eta.allocate(imax, 0.0);
  m.mw.allocate(imax, jmax);
  m.ps.allocate(imax, jmax);
  allocate_output_fields(m);
}

void release_fields(Model& m) {
  Fields& f = m.f;
  for (RField* r :
       {&f.F,         &f.Fn,    &f.Fnn,   &f.tauxx, &f.tauxy, &f.tauyy, &f.tauxxturb, &f.tauxyturb,
        &f.tauyyturb, &f.tempU, &f.tempV, &f.U,     &f.V,     &f.Un,    &f.Vn,        &f.p,
        &f.pn,        &f.k,     &f.Ep,    &f.NuT,   &f.kn,    &f.Epn,   &f.NuTn,      &f.uu,
        &f.vv,        &f.ww,    &f.uv,    &f.uun,   &f.vvn,   &f.wwn,   &f.uvn,       &f.ACn,
        &f.ARn,       &f.ATn,   &f.ACnn,  &f.ARnn,  &f.ATnn})
    r->release();
  for (IField* r : {&f.poridx, &f.sensorcol, &f.nf, &f.nfn, &f.nfnn, &f.nfside}) r->release();
}

}  // namespace tessola
