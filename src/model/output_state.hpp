// Per-run state of the output stages beyond the open files and next instants
// of m.out: the vorticity field of the snapshots, the open snapshot file set,
// the envelope fields, the paddle record file, and the two fields that only
// travel from restart dump to restart dump.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "model/field.hpp"

namespace tessola {

struct Model;

// An output file with the name its error messages give.
struct OutFile {
  std::ofstream os;
  std::string name;

  // Opens `file` with `mode`; a file that cannot be opened throws IoError.
  void open(const std::string& file, std::ios::openmode mode);
  // Throws IoError when a write into the file has failed.
  void check();
  // Closes the file, after checking that everything was written.
  void close();
  bool is_open() const { return os.is_open(); }
};

// The six snapshot channels, in the order of their channel numbers.
enum SnapshotField { kSnapVof, kSnapK, kSnapPressure, kSnapVortex, kSnapU, kSnapW, kSnapFields };

struct OutputState {
  // Vorticity at the upper-right corner of each cell, recomputed before every
  // snapshot over the interior; the boundary ring stays 0.
  CellField<double> vortex;

  // Snapshot file set: the files stay open until it holds NUMBER_LINES
  // snapshots. `set_open` marks a set in progress (a new set begins at the
  // first snapshot of the run and after a full set was closed).
  std::array<OutFile, kSnapFields> snapshot;
  int lines_in_file = 0;  // snapshots in the open set
  int next_file_set = 0;  // number of the next file set (START_NUMBER_LINES at the start)
  bool set_open = false;
  std::vector<float> column;  // one sampled column of a snapshot

  // Envelope of the volume fraction: running maximum, minimum and sum.
  CellField<double> env_upper, env_lower, env_sum;
  int env_count = 0;      // records summed into env_sum
  bool env_done = false;  // the envelope has been written

  // Moving-paddle record, opened at its first record and kept open.
  OutFile paddle;

  // Sensors that have no column on the mesh are skipped; the log says so once.
  bool warned_sensor_column = false;

  // Carried unchanged from a restart dump to the next one.
  CellField<double> turbaux;    // a per-cell field of the dump the run does not use
  Line<double> column_reserve;  // a per-column field of the dump the run does not use
};

// Sizes the output fields from the mesh: the vorticity, the envelope fields
// (only with ENVELOPEON) and the restart-only fields. Runs once, after the
// flow fields are allocated.
void allocate_output_fields(Model& m);

}  // namespace tessola
