// Fuzz target of the wave input series and the paddle motion readers. The
// input holds the five files one after the other, separated by '#':
// info_ext.in # eta_ext.in # u_ext.in # v_ext.in # wave_paddle.in
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "common/errors.hpp"
#include "fuzz_support.hpp"
#include "waves/wave_series.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessola::fuzz::enter_scratch_directory("tessola-fuzz-series");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessola;
  const auto parts = fuzz::split(data, size, '#', 5);
  const char* names[5] = {"info_ext.in", "eta_ext.in", "u_ext.in", "v_ext.in", "wave_paddle.in"};
  for (int k = 0; k < 5; ++k) fuzz::write_file(names[k], parts[k]);
  Model m;
  std::ostringstream console;
  m.console = &console;
  try {
    read_wave_series(m);
  } catch (const IoError&) {
  }
  try {
    read_paddle_series(m);
  } catch (const IoError&) {
  }
  return 0;
}
