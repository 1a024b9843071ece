// The files a run keeps open (the run log and information files, the zone
// records, "Youngs.err", "eta", "Turbulence/info_k.out"): a write that failed
// on any of them — a full disk — ends the run with one line naming the file,
// rather than a run that reports success with a truncated record.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Throws IoError naming the first open file whose writes have failed.
void check_output_files(Model& m);

// Flushes and closes every open file of m.out; throws IoError naming the
// first one whose writes or close failed (the others are closed all the same).
void close_output_files(Model& m);

}  // namespace tessola
