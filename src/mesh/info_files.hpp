// The information files of a run: "mesh_info.out" (also the run log),
// "obs_info.out", "porous_info.out", "xc_info.out" and "yc_info.out".
#pragma once

#include "model/model.hpp"

namespace tessola {

// Opens the five files in the working directory, replacing old ones: the run
// log on m.out.log, the others on m.out.obs_info, porous_info, xc_info and
// yc_info. Throws IoError naming the file that cannot be opened.
void open_info_files(Model& m);

// The mesh listing: per column a free-format line of i, x, i, xcyl, i, delx,
// i, rdx, i, xi in the run log and x (F12.5) in "xc_info.out"; per row i, y,
// dely, rdy, yj likewise and y in "yc_info.out". Closes the two coordinate
// files. Throws IoError when a write fails.
void write_mesh_info(Model& m);

}  // namespace tessola
