// Shared by the fuzz targets: every reader works on files in the working
// directory, so each target runs in a scratch directory of its own and writes
// the fuzzer's input into the files the reader opens.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tessola::fuzz {

// Moves into a fresh scratch directory under the system's temporary one.
inline void enter_scratch_directory(const char* target) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / (std::string(target) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  fs::current_path(tmpl);
}

inline void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream os(name, std::ios::binary | std::ios::trunc);
  os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits the input at every `sep` byte into at most `parts` pieces (the last
// piece keeps any further separators); missing pieces are empty.
inline std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size, char sep,
                                           std::size_t parts) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    const std::size_t at = all.find(sep);
    if (at == std::string_view::npos) break;
    out.push_back(all.substr(0, at));
    all.remove_prefix(at + 1);
  }
  out.push_back(all);
  out.resize(parts);
  return out;
}

}  // namespace tessola::fuzz
