// The porous material that governs each face of a cell.
#pragma once

#include <iostream>

#include "model/model.hpp"

namespace tessola {

// Gives every face the porous material that governs it (a face between clear fluid and a
// porous cell belongs to the porous cell; between two porous cells to the left/lower one)
// and packs the four face materials of each cell into face_materials. Run once at start-up.
void assign_face_materials(const int* matid, int* face_materials, int im1, int jm1,
                           std::ostream& out);
void assign_face_materials(Model& m);

}  // namespace tessola
