#include "output/FIELD_OUTPUT.hpp"

#include <stdexcept>
#include <string>

namespace tessola {

void FIELD_OUTPUT(Model& m, int mode) {
  if (mode == 1) {
    m.out.log << '\n';
    return;
  }
  // The cycle line, information records and snapshots (modes 2-4) are not
  // built yet; nothing calls them so far.
  throw std::logic_error("FIELD_OUTPUT mode " + std::to_string(mode) + " is not available yet");
}

}  // namespace tessola
