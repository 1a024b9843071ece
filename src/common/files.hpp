// Directories of the case: the outputs go into subdirectories of the working
// directory, made here with the file-system library (never through a shell).
#pragma once

#include <string>

namespace tessola {

// Creates a subdirectory of the working directory; an existing directory, or
// one that cannot be made, is not an error here (writing into it will say).
void create_directory(const std::string& name);

}  // namespace tessola
