// Fuzz target of the mesh-file reader: materials, face positions and the six
// matrix blocks.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "common/errors.hpp"
#include "fuzz_support.hpp"
#include "mesh/read_mesh.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessola::fuzz::enter_scratch_directory("tessola-fuzz-mesh");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessola;
  fuzz::write_file("Mesh.mes", {reinterpret_cast<const char*>(data), size});
  Model m;
  std::ostringstream console;
  m.console = &console;
  try {
    read_mesh(m);
  } catch (const IoError&) {
  }
  return 0;
}
