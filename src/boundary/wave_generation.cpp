// Placeholders until the wave-generation laws are written: the driver refuses
// the wave types that need them at start-up, so a run never gets here. Failing
// loudly keeps a forgotten caller from running with silent zero waves.
#include "boundary/wave_generation.hpp"

#include <stdexcept>

namespace tessola {

namespace {
[[noreturn]] void not_available() {
  throw std::logic_error("wave generation is not available yet");
}
}  // namespace

void ETA_TARGET(Model&) {
  not_available();
}
void PADDLE_MOVE(Model&) {
  not_available();
}
void PADDLE_ROW(Model&, int) {
  not_available();
}
double series_u(const Model&, int) {
  not_available();
}
double series_v(const Model&, int) {
  not_available();
}

}  // namespace tessola
