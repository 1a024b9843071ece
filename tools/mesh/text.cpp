#include "mesh/text.hpp"

#include <charconv>
#include <system_error>

namespace tessola::meshgen {

std::string number_text(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string fixed_text(double v, int decimals) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return number_text(v);
  return std::string(buf, res.ptr);
}

}  // namespace tessola::meshgen
