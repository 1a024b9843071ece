// Fuzz target of tessola-mesh's description reader, and of the grid and cut
// cells when the description asks for a small mesh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.hpp"
#include "fuzz_support.hpp"
#include "mesh/meshgen.hpp"

namespace {

// Cells the description's zones ask for along one axis (a bound large
// enough to pass the generator's own limits is cut short here: the fuzzer
// is after the readers and the geometry, not after big allocations).
double axis_cells(const std::vector<tessola::meshgen::Zone>& zones) {
  double n = 0;
  for (const auto& z : zones) n += (z.hi - z.lo) / z.size;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessola::fuzz::enter_scratch_directory("tessola-fuzz-mesh-description");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessola;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const meshgen::Description d = meshgen::parse_description(text, "mesh.nml");
    const double nx = axis_cells(d.xzones), ny = axis_cells(d.yzones);
    if (nx * ny <= 4000.0) (void)meshgen::generate(d);
  } catch (const IoError&) {
  }
  return 0;
}
