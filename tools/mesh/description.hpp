// The flume description read by tessola-mesh: a parameter-group file in the
// same syntax as the case file.
//
//   &DOMAIN         XMIN, XMAX, YMIN, YMAX                       (required, once)
//   &GRID           DX, DY, MAX_RATIO = 1.1, SWL_LINE = F          (once)
//   &XZONE          X0, X1, DX, GRADED = T                        (repeated)
//   &YZONE          Y0, Y1, DY, GRADED = T                        (repeated)
//   &SOLID          X = ..., Y = ..., BOTTOM_PROFILE = F          (repeated)
//   &MATERIAL       ID, POROSITY, ALPHA, BETA, GAMMA, D50          (repeated)
//   &POROUS         MATERIAL, X = ..., Y = ...                    (repeated)
//   &WATER          LEVEL                                         (once)
//   &WATER_POLYGON  X = ..., Y = ...                              (repeated)
//   &OUTPUT         MESH_FILE = 'Mesh.mes', SVG_FILE = 'mesh.svg', TITLE, POROUS_MODEL = 2
//
// Every fault is an IoError naming the file, the group (with its number
// among groups of the same name and its line) and the key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mesh/polygon.hpp"

namespace tessola::meshgen {

// Coordinates and sizes beyond this magnitude are refused: no flume needs
// them, and they would overflow the products of the cut-cell geometry.
inline constexpr double kMaxCoordinate = 1.0e9;
inline constexpr double kMinExtent = 1.0e-6;
// Vertices of one polygon and of all polygons together.
inline constexpr std::size_t kMaxVertices = 200000;
inline constexpr std::size_t kMaxAllVertices = 2000000;
// Porous materials a mesh file can carry besides clear fluid.
inline constexpr int kMaxMaterials = 299;

// A stretch of one axis with its target cell size.
// With graded false the zone keeps its own size up to its ends: the finer
// zones beside it do not grade into it (a thick row on a bed under thinner
// rows, where a wall law wants the first cell centre well off the wall).
struct Zone {
  double lo = 0, hi = 0, size = 0;
  bool graded = true;
};

struct Material {
  int id = 0;
  double porosity = 1, alpha = 0, beta = 0, gamma = 0, d50 = 1;
};

struct PorousZone {
  std::size_t material = 0;  // index into Description::materials; its matid is index + 2
  Polygon shape;
};

struct Description {
  std::string file;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // Target sizes along each axis, sorted and covering the domain without gap
  // or overlap (one zone over the whole axis for a uniform spacing).
  std::vector<Zone> xzones, yzones;
  double max_ratio = 1.1;         // bound on the size ratio of neighbouring cells
  bool swl_line = false;          // a grid line exactly at the still-water level
  std::vector<Polygon> solids;    // bottom profiles already closed downwards
  std::vector<Box> solids_drawn;  // box of each solid's points as given (before a profile closes)
  std::vector<Material> materials;
  std::vector<PorousZone> porous;  // a later zone covers an earlier one
  std::optional<double> water_level;
  std::vector<Polygon> water;
  std::string mesh_file = "Mesh.mes";
  std::string svg_file = "mesh.svg";  // empty: no picture
  std::string title = "TESSOLA-mesh";
  int porous_model = 2;
  // Cells cut by the water surface get their wet fraction instead of 0, for a
  // case that keeps them (KEEP_PARTIAL_CELLS = T).
  bool partial_cells = false;
};

// Reads and checks the description file. Throws IoError.
Description read_description(const std::string& path);

// The same from text already in memory; `file` names it in messages.
Description parse_description(const std::string& text, const std::string& file);

}  // namespace tessola::meshgen
