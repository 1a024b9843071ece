#include "support/mesh_fixture.hpp"

#include <stdexcept>

namespace tessola::test {

MeshData uniform_mesh(int ncx, int ncy, double dx, double dy) {
  if (ncx < 1 || ncy < 1) throw std::invalid_argument("uniform_mesh: needs at least 1 x 1 cells");
  MeshData md;
  md.imax = ncx + 2;
  md.jmax = ncy + 2;
  for (int i = 1; i <= md.imax; ++i) md.x.push_back(dx * (i - 1));
  for (int j = 1; j <= md.jmax; ++j) md.y.push_back(dy * (j - 1));
  const std::size_t n = static_cast<std::size_t>(md.imax) * md.jmax;
  md.AC.assign(n, 1.0);
  md.AR.assign(n, 1.0);
  md.AT.assign(n, 1.0);
  md.F.assign(n, 0.0);
  md.cellmask.assign(n, 1);
  md.matid.assign(n, 1);
  return md;
}

int cell_index(const MeshData& md, int i, int j) {
  if (i < 1 || i > md.imax || j < 1 || j > md.jmax)
    throw std::out_of_range("cell_index: cell outside the mesh");
  return (j - 1) * md.imax + i - 1;
}

void set_cell(MeshData& md, int i, int j, double ac) {
  md.AC[cell_index(md, i, j)] = ac;
}

void set_faces(MeshData& md, int i, int j, double ar, double at) {
  md.AR[cell_index(md, i, j)] = ar;
  md.AT[cell_index(md, i, j)] = at;
}

void set_solid(MeshData& md, int i, int j) {
  set_cell(md, i, j, 0.0);
  set_faces(md, i, j, 0.0, 0.0);
  if (i > 1) md.AR[cell_index(md, i - 1, j)] = 0.0;
  if (j > 1) md.AT[cell_index(md, i, j - 1)] = 0.0;
}

void fill_water_below(MeshData& md, double level) {
  for (int j = 1; j <= md.jmax; ++j)
    for (int i = 1; i <= md.imax; ++i)
      md.F[cell_index(md, i, j)] = md.y[j - 1] <= level ? 1.0 : 0.0;
}

int add_material(MeshData& md, double n, double alpha, double beta, double gamma, double d50) {
  MeshMaterial mat;
  mat.id = static_cast<int>(md.materials.size()) + 1;
  mat.n = n, mat.alpha = alpha, mat.beta = beta, mat.gamma = gamma, mat.d50 = d50;
  md.materials.push_back(mat);
  return static_cast<int>(md.materials.size()) + 1;
}

void set_material(MeshData& md, int i, int j, int matid) {
  md.matid[cell_index(md, i, j)] = matid;
}

std::filesystem::path write_case_dir(const std::filesystem::path& dir, const MeshData& md) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "Mesh.mes";
  write_mesh_file(file.string(), md);
  return file;
}

}  // namespace tessola::test
