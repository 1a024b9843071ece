#include "model/allocate_fields.hpp"

#include "model/field_table.hpp"
#include "model/output_state.hpp"

namespace tessola {

void allocate_fields(Model& m) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  Fields& f = m.f;
  const bool paddle = m.moving_paddle();
  auto sized_here = [&](FieldSize s) {
    return s == FieldSize::WithFields || (s == FieldSize::MovingPaddle && paddle);
  };
  for (const RealEntry& e : kRealFields)
    if (sized_here(e.size)) (f.*e.field).allocate(imax, jmax);
  for (const IntEntry& e : kIntFields)
    if (sized_here(e.size)) (f.*e.field).allocate(imax, jmax, 0);
  m.boundary.eta.allocate(imax);
  m.mw.allocate(imax, jmax);
  m.ps.allocate(imax, jmax);
  allocate_output_fields(m);
}

void release_fields(Model& m) {
  Fields& f = m.f;
  for (const RealEntry& e : kRealFields) (f.*e.field).release();
  for (const IntEntry& e : kIntFields) (f.*e.field).release();
}

}  // namespace tessola
