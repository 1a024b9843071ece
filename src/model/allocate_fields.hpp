#pragma once

#include "model/model.hpp"

namespace tessola {

// Sizes every per-cell field of the run from the mesh (imax x jmax): the flow
// and turbulence fields (unwritten: the start-up writes the start state),
// the momentum work arrays, the pressure system (its solution history zero)
// and the output fields. The geometry fields (AC, AR, AT, F,
// Porosity, cellvol...) are sized by the mesh reader. The moving-paddle
// history and the envelope fields only when the run needs them.
void allocate_fields(Model& m);

// Releases the per-cell fields at termination.
void release_fields(Model& m);

}  // namespace tessola
