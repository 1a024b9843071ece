// Building small mesh files for tests.
//
// Convention of uniform_mesh (the same as the mesh generator's): ncx x ncy
// interior cells inside a ring of fictitious cells, so imax = ncx + 2 and
// jmax = ncy + 2. x(i) is the right face of column i, listed for i = 1 ...
// imax: x(i) = dx*(i-1), so x(1) = 0 is the left edge of the domain (the right
// face of the ring column 1), x(imax-1) = ncx*dx its right edge, and x(imax)
// one more width (the solver recomputes it). nxfaces = imax; y likewise.
// Every cell and face starts open (AC = AR = AT = 1), empty (F = 0), clear
// fluid (matid 1) with cellmask 1.
#pragma once

#include <filesystem>
#include <string>

#include "mesh/mesh_write.hpp"

namespace tessola::test {

MeshData uniform_mesh(int ncx, int ncy, double dx = 0.1, double dy = 0.1);

// Element of cell (i, j) in the matrices of `md` (0-based: cell ij - 1).
int cell_index(const MeshData& md, int i, int j);

// Open fraction of cell (i, j) only; its faces keep their values.
void set_cell(MeshData& md, int i, int j, double ac);
// Open fractions of the right (ar) and top (at) faces of cell (i, j).
void set_faces(MeshData& md, int i, int j, double ar, double at);
// A solid cell: AC = 0 and its four faces closed.
void set_solid(MeshData& md, int i, int j);
// F = 1 in every cell whose top face lies at or below `level`, else 0.
void fill_water_below(MeshData& md, double level);
// Appends a porous material and returns its matid (2, 3, ...).
int add_material(MeshData& md, double n, double alpha = 1000.0, double beta = 1.1,
                 double gamma = 0.34, double d50 = 0.01);
// matid of cell (i, j).
void set_material(MeshData& md, int i, int j, int matid);

// Writes `md` as dir/Mesh.mes (creating dir) and returns the file's path.
std::filesystem::path write_case_dir(const std::filesystem::path& dir, const MeshData& md);

}  // namespace tessola::test
