// The case file: title, the nineteen parameter groups with their defaults and
// checks, the output directories, the derived constants and the zone files.
#pragma once

#include <string>

#include "model/model.hpp"

namespace tessola {

void read_case(Model& m, const std::string& name);

// Creates a subdirectory of the working directory; an existing directory, or
// one that cannot be made, is not an error here (writing into it will say).
void create_directory(const std::string& name);

}  // namespace tessola
