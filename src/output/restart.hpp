// Restart dumps: the run scalars and the fields the next cycle needs, in one
// sequential record file. The file carries no mesh sizes; the reader checks
// every record against the mesh of the run that reads it.
#pragma once

#include <string>

#include "model/model.hpp"
#include "model/pressure_state.hpp"

namespace tessola {

inline const std::string kRestartFile = "Restart/restart.out";

// Writes the dump: a header record (t, delt, deltn, deltnn, repeat_cycle,
// ncyc, iter, nrepeat, START_NUMBER_LINES, volume0), then for each row j nineteen
// records of the row's values (U, V, p, F, nf, k, Ep, NuT, turbaux, psol,
// psol1, psol2, tauxx, tauyy, tauxy, uu, vv, ww, uv), then column_reserve. The dump is written
// under a temporary name and renamed over the previous one once complete, so a failed dump never
// destroys the last good one. The mesh checksum file is written after the dump. Failures throw
// IoError.
void restart_write(Model& m, const PressureSystem& ps, const std::string& file = kRestartFile);

// The file beside a dump that holds the checksum of the mesh it was written
// with ("Restart/restart.mesh" beside "Restart/restart.out"): one text line,
// "TESSOLA mesh IMAX x JMAX CHECKSUM" (16 hexadecimal digits). The dump's own
// format carries no mesh sizes and stays as it is.
std::string restart_checksum_file(const std::string& file);

// Reads a dump written by restart_write for a mesh of the model's imax x
// jmax. A dump whose checksum file names another mesh is refused (IoError
// naming the dump, the checksum file and the mesh file); without a checksum
// file the dump is read after a warning. A missing file, a record of the wrong length, a truncated
// or an over-long file, or an implausible header throws IoError naming the file and the record; the
// model is changed only when the whole dump has been read.
void restart_read(Model& m, PressureSystem& ps, const std::string& file = kRestartFile);

// After a restart read: the next instants of the sensors, the pressure and
// run-up zones, the restart dumps and the envelope start again from the
// whole second at or below the restored time. The snapshots, the discharge
// zone and the paddle record keep theirs.
void rearm_output_instants(Model& m);

}  // namespace tessola
