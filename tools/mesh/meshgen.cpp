#include "mesh/meshgen.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <ostream>

#include "common/errors.hpp"
#include "mesh/svg.hpp"
#include "mesh/text.hpp"

namespace tessola::meshgen {
namespace {

constexpr const char* kUsage =
    "usage: tessola-mesh DESCRIPTION\n"
    "  Reads the flume description (parameter groups &DOMAIN, &GRID, &XZONE, &YZONE,\n"
    "  &SOLID, &MATERIAL, &POROUS, &WATER, &WATER_POLYGON, &OUTPUT) and writes the\n"
    "  mesh file (Mesh.mes) and a picture of it (mesh.svg) in the current directory.\n";

bool overlaps_domain(const Description& d, const Polygon& p) {
  const Box b = bounding_box(p);
  return b.x1 > d.xmin && b.x0 < d.xmax && b.y1 > d.ymin && b.y0 < d.ymax;
}

void grading_warning(const AxisGrid& g, const Description& d, const char* axis,
                     std::vector<std::string>& warnings) {
  if (g.max_ratio <= d.max_ratio * (1.0 + 1e-9)) return;
  warnings.push_back(std::string("neighbouring cells at ") + axis + " = " +
                     number_text(g.ratio_at) + " differ by the factor " +
                     fixed_text(g.max_ratio, 3) +
                     ", above MAX_RATIO = " + number_text(d.max_ratio) +
                     ": the stretches that meet at this zone end or still-water line are "
                     "rounded to whole cells; a longer zone or a larger MAX_RATIO avoids it");
}

std::string axis_line(const AxisGrid& g, const char* cells, const char* sizes) {
  return " " + std::to_string(g.cells()) + " " + cells + ", " + sizes + " " +
         number_text(g.min_size) + " ... " + number_text(g.max_size) +
         ", largest ratio of neighbours " + fixed_text(g.max_ratio, 4);
}

}  // namespace

GeneratedMesh generate(const Description& d) {
  GeneratedMesh out;
  std::vector<double> y_lines;
  if (d.swl_line && d.water_level) y_lines.push_back(*d.water_level);
  out.gx = make_axis(d.xmin, d.xmax, d.xzones, d.max_ratio, {}, kMaxAxisCells, d.file, "x");
  out.gy = make_axis(d.ymin, d.ymax, d.yzones, d.max_ratio, y_lines, kMaxAxisCells, d.file, "y");
  for (const auto* g : {&out.gx, &out.gy})
    for (std::size_t k = 1; k < g->faces.size(); ++k)
      if (!(g->faces[k] > g->faces[k - 1]))
        throw IoError(d.file, std::string(g == &out.gx ? "x" : "y") +
                                  " spacing: two grid lines at " + number_text(g->faces[k]) +
                                  " coincide; the cells are too small for the coordinates");
  const std::size_t nx = out.gx.cells(), ny = out.gy.cells();
  // Boundary conditions and periodic sides reach two cells into the interior.
  if (nx < 2)
    throw IoError(d.file, "x spacing: the grid has 1 interior column; the solver needs at least 2");
  if (ny < 2)
    throw IoError(d.file, "y spacing: the grid has 1 interior row; the solver needs at least 2");
  if ((nx + 2) * (ny + 2) > kMaxCells)
    throw IoError(d.file, "grid: " + std::to_string(nx + 2) + " x " + std::to_string(ny + 2) +
                              " cells is more than " + std::to_string(kMaxCells));
  grading_warning(out.gx, d, "x", out.warnings);
  grading_warning(out.gy, d, "y", out.warnings);

  out.mesh = build_mesh(d, out.gx, out.gy, out.report);
  if (out.report.open_cells == 0) throw IoError(d.file, "&SOLID: the solids close every cell");
  check_for_solver(out.mesh, d.file);

  auto& w = out.warnings;
  if (!d.partial_cells && d.water_level && *d.water_level > d.ymin && *d.water_level < d.ymax) {
    const std::vector<double>& Y = out.gy.faces;
    const double level = *d.water_level;
    const auto above = std::lower_bound(Y.begin(), Y.end(), level);
    const double tol = 1e-9 * (d.ymax - d.ymin);
    const bool on_line = (*above - level <= tol) || (level - *(above - 1) <= tol);
    if (!on_line)
      w.push_back("the still-water level " + number_text(level) +
                  " is not on a grid line (it lies between y = " + number_text(*(above - 1)) +
                  " and " + number_text(*above) +
                  "): the solver starts only full cells with water, so the cells it cuts start "
                  "empty; set SWL_LINE = T in &GRID, or PARTIAL_CELLS = T in &OUTPUT");
  }
  if (out.report.partly_wet_cells > 0 && !d.partial_cells)
    w.push_back(
        std::to_string(out.report.partly_wet_cells) +
        " open cells lie only partly in the water and start empty (F = 0; PARTIAL_CELLS = T "
        "in &OUTPUT writes their wet fraction)");
  for (std::size_t k = 0; k < d.porous.size(); ++k)
    if (out.report.cells_per_zone[k] == 0)
      w.push_back("&POROUS " + std::to_string(k + 1) +
                  " holds no cell's open centre: its material does not reach the mesh");
  auto outside = [&](const std::vector<Polygon>& ps, const char* group) {
    for (std::size_t k = 0; k < ps.size(); ++k)
      if (!overlaps_domain(d, ps[k]))
        w.push_back(std::string("&") + group + " " + std::to_string(k + 1) +
                    " lies outside the domain");
  };
  outside(d.solids, "SOLID");
  outside(d.water, "WATER_POLYGON");
  // The cut cells take only what lies inside the domain: a polygon that
  // reaches past it is clipped, which may not be what was meant.
  auto clipped = [&](const Box& b, const char* group, std::size_t k) {
    const bool overlaps = b.x1 > d.xmin && b.x0 < d.xmax && b.y1 > d.ymin && b.y0 < d.ymax;
    if (!overlaps || (b.x0 >= d.xmin && b.x1 <= d.xmax && b.y0 >= d.ymin && b.y1 <= d.ymax)) return;
    w.push_back(std::string("&") + group + " " + std::to_string(k + 1) +
                " reaches outside the domain (x " + number_text(b.x0) + " ... " +
                number_text(b.x1) + ", y " + number_text(b.y0) + " ... " + number_text(b.y1) +
                "): it is clipped to the domain");
  };
  for (std::size_t k = 0; k < d.solids.size(); ++k)
    clipped(k < d.solids_drawn.size() ? d.solids_drawn[k] : bounding_box(d.solids[k]), "SOLID", k);
  for (std::size_t k = 0; k < d.porous.size(); ++k)
    clipped(bounding_box(d.porous[k].shape), "POROUS", k);
  for (std::size_t k = 0; k < d.water.size(); ++k)
    clipped(bounding_box(d.water[k]), "WATER_POLYGON", k);
  return out;
}

void check_for_solver(const MeshData& m, const std::string& file) {
  auto refuse = [&](const std::string& what) { throw IoError(file, "mesh check: " + what); };
  if (m.imax < 4 || m.jmax < 4) refuse("fewer than 2 x 2 interior cells");
  if (static_cast<int>(m.x.size()) < m.imax || static_cast<int>(m.y.size()) < m.jmax)
    refuse("fewer face positions than cells along an axis");
  for (const auto* v : {&m.x, &m.y})
    for (std::size_t k = 1; k < v->size(); ++k)
      if (!((*v)[k] > (*v)[k - 1]))
        refuse(std::string(v == &m.x ? "x(" : "y(") + std::to_string(k + 1) +
               ") does not increase: the spacing is too fine for the coordinates");
  const std::size_t n = static_cast<std::size_t>(m.imax) * static_cast<std::size_t>(m.jmax);
  const int nmat = static_cast<int>(m.materials.size());
  if (nmat > kMaxMaterials) refuse("more than " + std::to_string(kMaxMaterials) + " materials");
  for (std::size_t k = 0; k < n; ++k) {
    for (const auto* v : {&m.AC, &m.AR, &m.AT, &m.F})
      if (!((*v)[k] >= 0.0 && (*v)[k] <= 1.0))
        refuse("a fraction of cell ij = " + std::to_string(k + 1) + " lies outside [0, 1]");
    if (m.matid[k] < 1 || m.matid[k] > nmat + 1)
      refuse("matid of cell ij = " + std::to_string(k + 1) + " is out of range");
  }
  // The solver's resistance coefficients, with its smallest viscosity.
  const double nu = 1.0e-6;
  for (const MeshMaterial& mat : m.materials) {
    const double p = mat.n;
    if (!(p > 0.0 && p <= 1.0 && mat.d50 > 0.0))
      refuse("material " + std::to_string(mat.id) + ": porosity or D50 out of range");
    const double a = mat.alpha * ((1.0 - p) * (1.0 - p)) / (p * p * p) * nu / (mat.d50 * mat.d50);
    const double b = mat.beta * (1.0 - p) / (p * p * p) / mat.d50;
    const double c = (1.0 + mat.gamma * (1.0 - p) / p) / p;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
      refuse("material " + std::to_string(mat.id) +
             ": the resistance coefficients overflow (porosity or D50 too small)");
  }
}

int run_meshgen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    out << kUsage;
    return 0;
  }
  if (args.size() != 1) {
    err << kUsage;
    return 2;
  }
  try {
    const Description d = read_description(args[0]);
    const GeneratedMesh g = generate(d);
    for (const std::string& w : g.warnings) err << "tessola-mesh: warning: " << w << "\n";
    write_mesh_file(d.mesh_file, g.mesh);
    if (!d.svg_file.empty()) write_svg(d.svg_file, d, g.mesh);

    const CutCellReport& r = g.report;
    out << "tessola-mesh: " << d.file << "\n";
    out << " x:" << axis_line(g.gx, "columns", "widths") << "\n";
    out << " y:" << axis_line(g.gy, "rows", "heights") << "\n";
    out << " mesh: " << g.mesh.imax << " x " << g.mesh.jmax << " cells with the boundary ring; "
        << r.open_cells << " open, " << r.wet_cells << " full of water";
    if (d.partial_cells && r.partly_wet_cells > 0)
      out << ", " << r.partly_wet_cells << " partly (start them with KEEP_PARTIAL_CELLS = T)";
    if (r.small_cells > 0)
      out << ", " << r.small_cells << " cut cells with AC < 0.1 (the solver closes them)";
    out << "\n";
    if (!d.materials.empty()) {
      out << " materials:";
      for (std::size_t k = 0; k < d.materials.size(); ++k) {
        std::size_t cells = 0;
        for (std::size_t z = 0; z < d.porous.size(); ++z)
          if (d.porous[z].material == k) cells += r.cells_per_zone[z];
        out << (k ? "," : "") << " " << d.materials[k].id << " (matid " << k + 2 << ", " << cells
            << " cells)";
      }
      out << "\n";
    }
    out << " wrote " << d.mesh_file;
    if (!d.svg_file.empty()) out << " and " << d.svg_file;
    out << "\n";
    return 0;
  } catch (const std::bad_alloc&) {
    err << "tessola-mesh: out of memory\n";
  } catch (const std::exception& e) {
    err << e.what() << "\n";
  }
  return 1;
}

}  // namespace tessola::meshgen
