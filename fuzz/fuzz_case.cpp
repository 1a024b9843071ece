// Fuzz target of the case-file reader: title, the nineteen groups, their
// checks and what is done after each group (directories, zone files).
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "common/errors.hpp"
#include "fuzz_support.hpp"
#include "input/read_case.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessola::fuzz::enter_scratch_directory("tessola-fuzz-case");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessola;
  fuzz::write_file("case.nml", {reinterpret_cast<const char*>(data), size});
  Model m;
  std::ostringstream console;
  m.console = &console;
  try {
    read_case(m, "case.nml");
  } catch (const StopExecution&) {
  } catch (const IoError&) {
  }
  return 0;
}
