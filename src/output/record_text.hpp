// Shared pieces of the output records: the fixed-text values of the sensor
// and zone files, the free-text layout of single-precision values, the
// sampling window of the snapshots, and the advance of next output instants.
#pragma once

#include <string>

#include "model/model.hpp"
#include "model/params.hpp"

namespace tessola {

// A fixed-text record of 13-character values with 6 decimals, all on one
// line (a new line after every 10000 values, as the record's format would
// revert). A value too wide for its field is written as 13 asterisks.
class FixedTextRecord {
 public:
  void add(double v);
  // The record with its line end; the record is empty again afterwards.
  std::string take();

 private:
  std::string line_;
  int count_ = 0;
};

// The shortest text that reads back to exactly the single-precision value,
// recognisable as a real: "0.1", "1.0", "1e-06", "-0.0".
std::string free_real4(float v);

// The window of columns and rows that the snapshots and information records
// sample. A step of 0 or less is taken as 1, a first index below 1 as 1, and a last
// index of 0 (IEG, JEG) as the number of faces the mesh file lists.
struct SampleWindow {
  int i0, i1, di, j0, j1, dj;
};
SampleWindow sample_window(const Params& p, const Geometry& g);

// Moves a next output instant to t or beyond by whole intervals: at least
// once when `at_least_once`, else only while it is below t. An interval of 0
// or less leaves it unchanged, so the record is written in every due cycle.
// The loop always ends: an interval too small to move the instant, or one
// that would need more than a million additions, puts it directly past t.
void advance_instant(double& tnext, double freq, double t, bool at_least_once);

// Value written for the number of a snapshot file set: three digits with
// leading zeros, more digits when the number is larger.
std::string file_set_number(int n);

}  // namespace tessola
