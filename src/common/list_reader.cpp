#include "common/list_reader.hpp"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "common/errors.hpp"

namespace tessola {

ListReader::ListReader(std::string file) : file_(std::move(file)), in_(file_) {
  if (!in_) throw IoError(file_, "cannot be opened for reading");
  std::error_code ec;
  size_ = std::filesystem::file_size(file_, ec);
  if (ec) size_ = 0;
}

void ListReader::begin(std::string item) {
  item_ = std::move(item);
  fresh_ = true;
}

std::string_view ListReader::token() {
  for (;;) {
    if (fresh_) {
      if (!std::getline(in_, line_)) throw IoError(file_, item_ + ": end of file reached");
      pos_ = 0;
      fresh_ = false;
    }
    while (pos_ < line_.size() &&
           (line_[pos_] == ' ' || line_[pos_] == '\t' || line_[pos_] == '\r' || line_[pos_] == ','))
      ++pos_;
    if (pos_ < line_.size()) break;
    fresh_ = true;  // this line is used up: the read continues on the next one
  }
  const std::size_t a = pos_;
  while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != ',' &&
         line_[pos_] != '\r')
    ++pos_;
  return std::string_view(line_).substr(a, pos_ - a);
}

double ListReader::real() {
  std::string t(token());
  for (char& ch : t)
    if (ch == 'd' || ch == 'D') ch = 'e';
  double v = 0;
  const char* b = t.data();
  if (!t.empty() && t[0] == '+') ++b;
  auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size())
    throw IoError(file_, item_ + ": \"" + t + "\" is not a number");
  return v;
}

int ListReader::integer() {
  std::string_view t = token();
  int v = 0;
  const char* b = t.data();
  if (!t.empty() && t[0] == '+') ++b;
  auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size())
    throw IoError(file_, item_ + ": \"" + std::string(t) + "\" is not an integer");
  return v;
}

std::uintmax_t ListReader::remaining() const {
  return size_;  // an upper bound is all the callers need
}

}  // namespace tessola
