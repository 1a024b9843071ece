// Porous material of each cell face. The momentum kernels resist and scale a face velocity
// by one material only, so a face must know which side governs it: a porous cell always
// wins over clear fluid, and between two porous cells the left (lower) one does.
#include "momentum/face_materials.hpp"

#include <cstdint>

#include "model/face_materials.hpp"
#include "stencil/stencil_loop.hpp"
#include "stencil/views.hpp"

namespace tessola {

namespace {

// Material index (0 = clear) of the face between cells a (left/lower) and b.
std::int64_t face_material(int a, int b) {
  return std::int64_t(a == 1 ? b : a) - 1;
}

bool byte_ok(std::int64_t k) {
  return k >= 0 && k <= 255;
}

}  // namespace

void assign_face_materials(const int* matid, int* face_materials, int im1, int jm1,
                           std::ostream& out) {
  StencilLoop loop(im1 + 1, jm1 + 1);
  loop.set_output(out);
  loop.set_range(1, im1, 1, jm1);
  const FlagView<const int> mat(loop, matid);
  const FlagView<int> idx(loop, face_materials);
  for (bool more = loop.first(); more; more = loop.next()) {
    const NeighbourMask m = mat.mask_ne(1);  // porous cells around
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    if (has_any(m, nb::N | nb::W | nb::C | nb::E | nb::S)) {
      if (has_any(m, nb::C | nb::E)) right = face_material(mat.c(), mat.e());
      if (has_any(m, nb::W | nb::C)) left = face_material(mat.w(), mat.c());
      if (has_any(m, nb::C | nb::N)) top = face_material(mat.c(), mat.n());
      if (has_any(m, nb::S | nb::C)) bottom = face_material(mat.s(), mat.c());
    }
    if (byte_ok(left) && byte_ok(right) && byte_ok(top) && byte_ok(bottom)) {
      idx.c() = pack_face_materials(int(left), int(right), int(top), int(bottom));
    } else {
      out << "Invalid porosity index \n";
      idx.c() = 0;
    }
  }
}

void assign_face_materials(Model& m) {
  assign_face_materials(m.g.matid.cells(), m.f.face_materials.cells(), m.g.im1, m.g.jm1, m.con());
}

}  // namespace tessola
