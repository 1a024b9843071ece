// The case file: title, the nineteen parameter groups with their defaults and
// checks, the output directories, the derived constants and the zone files.
#pragma once

#include <string>

#include "common/files.hpp"
#include "model/model.hpp"

namespace tessola {

void read_case(Model& m, const std::string& name);

}  // namespace tessola
