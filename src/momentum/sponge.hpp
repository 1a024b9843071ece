// Sponge layers near the ends of the flume.
#pragma once

#include <vector>

namespace tessola {

// The sponge-damping factor of every column (damp[i], i = 1..imax; damp[0] unused). The
// layers start at column ISP+1 (left) and ISP2+1 (right); 0 switches a layer off. A layer
// edge beyond the mesh is a case-file error (IoError).
void build_sponge_table(const double* xi, int imax, int ISP, int ISP2, std::vector<double>& damp);

}  // namespace tessola
