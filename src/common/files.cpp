#include "common/files.hpp"

#include <filesystem>
#include <system_error>

namespace tessola {

void create_directory(const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directory(name, ec);
}

}  // namespace tessola
