// A small model built in memory for stage tests: a uniform mesh of imax x jmax
// cells (boundary ring included), everything open, clear fluid, no water, at
// rest. The work fields of the stages are left unwritten (signalling NaNs in
// debug builds), so a stage that reads one before writing it shows up.
#pragma once

#include <sstream>

#include "model/model.hpp"

namespace tessola::test {

// Coordinates as the geometry step derives them for a uniform mesh starting at
// x = 0, y = 0: x(i) = dx*(i-1), so column 1 is the fictitious ring.
void make_tiny_model(Model& m, int imax, int jmax, double dx = 0.1, double dy = 0.1);

// The flow state of a run at rest as a stage finds it after the new-cycle
// step: no water, no velocity, pressure, stress or turbulence, and the
// start-of-cycle copies equal to it. make_tiny_model ends with it.
void at_rest_after_new_cycle(Model& m);

// Fills rows 2..jfull with water (F = 1) in every column.
void fill_rows(Model& m, int jfull);

// Gravities a case may give, as the key GY and as the g of the long-wave
// celerity sqrt(g h) the generating and absorbing sides must then take: the
// default, the same in double precision, a scaled model's and the Moon's.
struct Gravity {
  double GY, g;
};
inline constexpr Gravity kGravities[] = {
    {double(-9.81f), 9.8100004196167}, {-9.81, 9.81}, {-5.0, 5.0}, {-1.62, 1.62}};

}  // namespace tessola::test
