// tessola-mesh: from a flume description to the solver's mesh file and a
// picture of it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "mesh/cut_cells.hpp"
#include "mesh/description.hpp"
#include "mesh/grid.hpp"
#include "mesh/mesh_write.hpp"

namespace tessola::meshgen {

// Cells along one axis and in all, ring included: far above any flume the
// solver runs, low enough that a mistyped spacing fails at once instead of
// filling the memory.
inline constexpr std::size_t kMaxAxisCells = 1000000;
inline constexpr std::size_t kMaxCells = 20000000;

struct GeneratedMesh {
  AxisGrid gx, gy;
  MeshData mesh;
  CutCellReport report;
  std::vector<std::string> warnings;  // one line each
};

// Grid, cut cells and checks; writes nothing. Throws IoError naming the
// description file when it cannot become a mesh the solver accepts.
GeneratedMesh generate(const Description& d);

// What the solver's reader and geometry need of a mesh: at least two interior
// cells each way, increasing faces, nxfaces >= imax and nyfaces >= jmax,
// fractions in [0, 1], material indices in range, porous coefficients that
// are finite. Throws IoError naming `file` and the item.
void check_for_solver(const MeshData& m, const std::string& file);

// The program: `tessola-mesh DESCRIPTION` writes the mesh file and the
// picture the description names. Returns the exit status; a refused
// description prints one line on `err`.
int run_meshgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessola::meshgen
