// A picture of the mesh: the initial water as the solver gets it (the cells
// with F = 1), the porous zones coloured by material, the solids, the still-
// water level and the grid lines, thinned where they would be closer than a
// few pixels. Long flumes are drawn with a vertical exaggeration, stated in the
// caption. Each layer is a group with an id ("water", "porous", "solids",
// "grid", "legend") so that the picture can be checked as text.
#pragma once

#include <string>

#include "mesh/description.hpp"
#include "mesh/mesh_write.hpp"

namespace tessola::meshgen {

// Fill colours of the layers; porous material m (0-based) uses
// kMaterialColours[m % size].
inline constexpr const char* kSolidColour = "#8c8c8c";
inline constexpr const char* kWaterColour = "#9ecae1";
inline constexpr const char* kMaterialColours[] = {"#e08a3c", "#a77cc6", "#6fb26b", "#d6604d",
                                                   "#c9a227", "#4fa3a0", "#e377c2", "#8c6d31"};

std::string svg_text(const Description& d, const MeshData& m);

// Writes svg_text to `path`, replacing any old file. Throws IoError.
void write_svg(const std::string& path, const Description& d, const MeshData& m);

}  // namespace tessola::meshgen
