// Free list-form reading of plain-text input: each read starts on a new line,
// takes its values separated by blanks, commas or line ends (continuing over
// as many lines as it needs) and discards the rest of its last line.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tessola {

class ListReader {
 public:
  // Opens `file`; throws IoError when it cannot be read.
  explicit ListReader(std::string file);

  // Starts a new read at the next line; `item` names it in error messages.
  void begin(std::string item);
  double real();
  int integer();
  // Bytes not yet read: bounds counts taken from the file before allocating.
  std::uintmax_t remaining() const;
  const std::string& file() const { return file_; }

 private:
  std::string_view token();
  std::string file_;
  std::ifstream in_;
  std::string line_;
  std::size_t pos_ = 0;
  bool fresh_ = true;  // no line taken yet for the current read
  std::string item_;
  std::uintmax_t size_ = 0;
};

}  // namespace tessola
