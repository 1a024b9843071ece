// Writing a mesh file in the layout the solver reads: the porous materials,
// the face positions and the six cell matrices. Used by the mesh generator
// and by tests that build small cases.
#pragma once

#include <string>
#include <vector>

namespace tessola {

struct MeshMaterial {
  int id = 0;  // identifier, not read back
  double n = 1, alpha = 0, beta = 0, gamma = 0, d50 = 1;
};

struct MeshData {
  std::string title = "TESSOLA-mesh";
  int porous_model = 2;
  std::vector<MeshMaterial> materials;  // material m = index + 2
  std::vector<double> x, y;             // x(1..nxfaces), y(1..nyfaces) stored from element 0
  int imax = 0, jmax = 0;               // cells, boundary ring included
  // Cell matrices, imax*jmax values with i fastest: element ij-1 is cell ij.
  std::vector<double> AC, AR, AT, F;
  std::vector<unsigned char> cellmask;
  std::vector<int> matid;
};

// Writes `d` to `path`, replacing any old file. Reals are written with the
// shortest text that reads back to the same double. Throws IoError.
void write_mesh_file(const std::string& path, const MeshData& d);

}  // namespace tessola
