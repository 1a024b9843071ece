// The face materials of a cell packed into one integer (face_materials): one byte per face, left in
// the lowest byte, then right, top and bottom. Byte k selects entry k of the zero-based
// material tables the kernels receive; 0 is clear fluid.
#pragma once

#include <cstdint>

namespace tessola {

struct FaceMaterials {
  int left = 0, right = 0, top = 0, bottom = 0;
};

inline int pack_face_materials(int left, int right, int top, int bottom) {
  const std::uint32_t v = std::uint32_t(left) + 256u * std::uint32_t(right) +
                          65536u * std::uint32_t(top) + 16777216u * std::uint32_t(bottom);
  return static_cast<int>(v);  // a bottom byte above 127 gives a negative int
}

inline FaceMaterials unpack_face_materials(int packed) {
  const std::uint32_t v = static_cast<std::uint32_t>(packed);
  return {int(v & 255u), int((v >> 8) & 255u), int((v >> 16) & 255u), int(v >> 24)};
}

}  // namespace tessola
