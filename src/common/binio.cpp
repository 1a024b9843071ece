#include "common/binio.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

#include "common/errors.hpp"

namespace tessola {

namespace {

template <class U>
void encode(U u, std::byte* out) {
  for (std::size_t i = 0; i < sizeof(U); ++i)
    out[i] = static_cast<std::byte>((u >> (8 * i)) & 0xFFu);
}

template <class U>
U decode(const std::byte* in) {
  U u = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i)
    u |= static_cast<U>(std::to_integer<U>(in[i]) << (8 * i));
  return u;
}

std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}
std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}
std::uint32_t bits(std::int32_t v) {
  return static_cast<std::uint32_t>(v);
}
std::uint32_t l4_bits(bool v) {
  return v ? 0xFFFFFFFFu : 0u;
}

template <class U>
void put(std::ostream& os, U u) {
  std::byte b[sizeof(U)];
  encode(u, b);
  os.write(reinterpret_cast<const char*>(b), sizeof(U));
}

template <class U>
void put(std::vector<std::byte>& buf, U u) {
  const std::size_t at = buf.size();
  buf.resize(at + sizeof(U));
  encode(u, buf.data() + at);
}

template <class U>
U get(std::istream& is, std::string_view file, const char* what) {
  const std::streampos at = is.tellg();
  std::byte b[sizeof(U)];
  is.read(reinterpret_cast<char*>(b), sizeof(U));
  if (static_cast<std::size_t>(is.gcount()) != sizeof(U)) {
    std::string where =
        at == std::streampos(-1) ? std::string() : " at byte offset " + std::to_string(at);
    throw IoError(std::string(file),
                  std::string("short read: ") + what + where + " (the file ends too early)");
  }
  return decode<U>(b);
}

constexpr std::size_t kChunk = std::size_t(1) << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Raw values

void put_r8(std::ostream& os, double v) {
  put(os, bits(v));
}
void put_r4(std::ostream& os, float v) {
  put(os, bits(v));
}
void put_i4(std::ostream& os, std::int32_t v) {
  put(os, bits(v));
}
void put_l4(std::ostream& os, bool v) {
  put(os, l4_bits(v));
}

void put_r8(std::vector<std::byte>& buf, double v) {
  put(buf, bits(v));
}
void put_r4(std::vector<std::byte>& buf, float v) {
  put(buf, bits(v));
}
void put_i4(std::vector<std::byte>& buf, std::int32_t v) {
  put(buf, bits(v));
}
void put_l4(std::vector<std::byte>& buf, bool v) {
  put(buf, l4_bits(v));
}

double get_r8(std::istream& is, std::string_view file) {
  return std::bit_cast<double>(get<std::uint64_t>(is, file, "8-byte real"));
}
float get_r4(std::istream& is, std::string_view file) {
  return std::bit_cast<float>(get<std::uint32_t>(is, file, "4-byte real"));
}
std::int32_t get_i4(std::istream& is, std::string_view file) {
  return static_cast<std::int32_t>(get<std::uint32_t>(is, file, "4-byte integer"));
}

// ---------------------------------------------------------------------------
// RecordWriter

RecordWriter::RecordWriter(std::ostream& os, std::string file) : os_(os), file_(std::move(file)) {}

void RecordWriter::need_open() const {
  if (!open_) throw std::logic_error("RecordWriter(" + file_ + "): value written outside a record");
}

void RecordWriter::begin_record() {
  if (open_) throw std::logic_error("RecordWriter(" + file_ + "): record begun twice");
  buf_.clear();
  open_ = true;
}

void RecordWriter::r8(double v) {
  need_open();
  put_r8(buf_, v);
}
void RecordWriter::r4(float v) {
  need_open();
  put_r4(buf_, v);
}
void RecordWriter::i4(std::int32_t v) {
  need_open();
  put_i4(buf_, v);
}
void RecordWriter::l4(bool v) {
  need_open();
  put_l4(buf_, v);
}
void RecordWriter::r8_array(const double* v, std::size_t n) {
  need_open();
  buf_.reserve(buf_.size() + 8 * n);
  for (std::size_t i = 0; i < n; ++i) put_r8(buf_, v[i]);
}
void RecordWriter::r4_array(const float* v, std::size_t n) {
  need_open();
  buf_.reserve(buf_.size() + 4 * n);
  for (std::size_t i = 0; i < n; ++i) put_r4(buf_, v[i]);
}
void RecordWriter::i4_array(const std::int32_t* v, std::size_t n) {
  need_open();
  buf_.reserve(buf_.size() + 4 * n);
  for (std::size_t i = 0; i < n; ++i) put_i4(buf_, v[i]);
}

void RecordWriter::end_record() {
  if (!open_) throw std::logic_error("RecordWriter(" + file_ + "): end_record without a record");
  open_ = false;
  write_record(buf_);
  buf_.clear();
}

void RecordWriter::write_record(std::span<const std::byte> data) {
  ++nrec_;
  const std::string rec = "record " + std::to_string(nrec_) + ": ";
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw IoError(
        file_, rec + std::to_string(data.size()) + " bytes do not fit in a 4-byte length marker");
  const auto len = static_cast<std::int32_t>(data.size());
  put_i4(os_, len);
  os_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  put_i4(os_, len);
  if (!os_) throw IoError(file_, rec + "write failed");
}

// ---------------------------------------------------------------------------
// RecordReader

RecordReader::RecordReader(std::istream& is, std::string file) : is_(is), file_(std::move(file)) {
  // The size of what is left bounds every record length before anything is
  // allocated. Pipes have no size: records are then read in chunks, so that
  // memory grows only with the bytes that really arrive.
  const std::streampos start = is_.tellg();
  if (start == std::streampos(-1)) return;
  if (is_.seekg(0, std::ios::end)) {
    const std::streampos end = is_.tellg();
    if (end != std::streampos(-1) && end >= start) file_size_ = static_cast<long long>(end - start);
  }
  is_.clear();
  if (!is_.seekg(start)) file_size_ = -1;
}

void RecordReader::fail(const std::string& what) const {
  throw IoError(file_, "record " + std::to_string(nrec_) + ": " + what);
}

std::size_t RecordReader::read_some(std::byte* out, std::size_t n) {
  is_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  const auto got = static_cast<std::size_t>(is_.gcount());
  pos_ += static_cast<long long>(got);
  return got;
}

bool RecordReader::at_end() {
  if (file_size_ >= 0) return pos_ >= file_size_;
  return is_.peek() == std::istream::traits_type::eof();
}

const std::vector<std::byte>& RecordReader::next_record() {
  ++nrec_;
  buf_.clear();
  cursor_ = 0;
  std::byte marker[4];
  std::size_t got = read_some(marker, 4);
  if (got == 0) fail("missing, the file ends after " + std::to_string(nrec_ - 1) + " records");
  if (got < 4) fail("truncated length marker (the file ends inside it)");
  const auto len = static_cast<std::int32_t>(decode<std::uint32_t>(marker));
  if (len < 0) fail("negative record length " + std::to_string(len));
  if (file_size_ >= 0 && static_cast<long long>(len) + 4 > file_size_ - pos_)
    fail("length " + std::to_string(len) + " exceeds the " + std::to_string(file_size_ - pos_) +
         " bytes left in the file (truncated or corrupt file)");
  const auto n = static_cast<std::size_t>(len);
  while (buf_.size() < n) {
    const std::size_t at = buf_.size();
    const std::size_t want = std::min(kChunk, n - at);
    buf_.resize(at + want);
    got = read_some(buf_.data() + at, want);
    if (got < want)
      fail("truncated: " + std::to_string(n) + " bytes announced, " + std::to_string(at + got) +
           " present");
  }
  got = read_some(marker, 4);
  if (got < 4) fail("trailing length marker missing (the file ends after the data)");
  const auto tail = static_cast<std::int32_t>(decode<std::uint32_t>(marker));
  if (tail != len)
    fail("leading length " + std::to_string(len) + " and trailing length " + std::to_string(tail) +
         " disagree");
  return buf_;
}

void RecordReader::expect_length(std::size_t n, std::string_view what) const {
  if (buf_.size() == n) return;
  std::string msg =
      "length " + std::to_string(buf_.size()) + " bytes, expected " + std::to_string(n);
  if (!what.empty()) msg += " for " + std::string(what);
  fail(msg);
}

const std::byte* RecordReader::take(std::size_t bytes, std::size_t count, const char* what) {
  if (count > remaining() / bytes)
    fail(std::string("reading past the end of the record: ") + std::to_string(count) + " " + what +
         (count == 1 ? "" : "s") + " at byte offset " + std::to_string(cursor_) + " of a " +
         std::to_string(buf_.size()) + "-byte record");
  const std::byte* p = buf_.data() + cursor_;
  cursor_ += bytes * count;
  return p;
}

double RecordReader::r8() {
  return std::bit_cast<double>(decode<std::uint64_t>(take(8, 1, "8-byte real")));
}
float RecordReader::r4() {
  return std::bit_cast<float>(decode<std::uint32_t>(take(4, 1, "4-byte real")));
}
std::int32_t RecordReader::i4() {
  return static_cast<std::int32_t>(decode<std::uint32_t>(take(4, 1, "4-byte integer")));
}
bool RecordReader::l4() {
  return (decode<std::uint32_t>(take(4, 1, "4-byte logical")) & 1u) != 0;
}

void RecordReader::r8_array(double* out, std::size_t n) {
  const std::byte* p = take(8, n, "8-byte real");
  for (std::size_t i = 0; i < n; ++i)
    out[i] = std::bit_cast<double>(decode<std::uint64_t>(p + 8 * i));
}
void RecordReader::r4_array(float* out, std::size_t n) {
  const std::byte* p = take(4, n, "4-byte real");
  for (std::size_t i = 0; i < n; ++i)
    out[i] = std::bit_cast<float>(decode<std::uint32_t>(p + 4 * i));
}
void RecordReader::i4_array(std::int32_t* out, std::size_t n) {
  const std::byte* p = take(4, n, "4-byte integer");
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::int32_t>(decode<std::uint32_t>(p + 4 * i));
}

}  // namespace tessola
