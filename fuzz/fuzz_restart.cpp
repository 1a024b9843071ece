// Fuzz target of the restart reader. The first two bytes give the mesh the
// reading run has (imax, jmax from 1 to 16); the rest is the dump.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "common/errors.hpp"
#include "fuzz_support.hpp"
#include "output/restart.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessola::fuzz::enter_scratch_directory("tessola-fuzz-restart");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessola;
  if (size < 2) return 0;
  Model m;
  std::ostringstream console;
  m.console = &console;
  m.g.imax = 1 + data[0] % 16;
  m.g.jmax = 1 + data[1] % 16;
  fuzz::write_file("restart.out", {reinterpret_cast<const char*>(data) + 2, size - 2});
  PressureSystem ps;
  try {
    restart_read(m, ps, "restart.out");
  } catch (const IoError&) {
  }
  return 0;
}
