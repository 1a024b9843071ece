// Exceptions of the library. Nothing in the library ends the process: the
// driver's main catches these and turns them into an exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace tessola {

// Raised by error_stop after it has printed its lines: the run ends at once.
struct StopExecution : std::runtime_error {
  explicit StopExecution(const std::string& stage) : std::runtime_error(stage) {}
};

// An input or output failure: names the file and what failed. main prints
// what() on one line and exits non-zero.
struct IoError : std::runtime_error {
  IoError(const std::string& file, const std::string& what)
      : std::runtime_error("TESSOLA: file \"" + file + "\": " + what) {}
};

}  // namespace tessola
