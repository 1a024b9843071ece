// Binary files: raw little-endian values (the ".dat" stream files) and
// sequential record files, where every record is framed by its byte length as
// a little-endian 4-byte integer written before and again after its data
// (the restart dump, the appended vorticity snapshots).
//
// Bytes are composed explicitly, so the files are the same on any host.
// Value types: r8 an 8-byte IEEE real, r4 a 4-byte IEEE real, i4 a 4-byte
// signed integer, l4 a 4-byte logical (true written as -1, all bits set;
// false as 0; a reader takes the lowest bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessola {

// ---------------------------------------------------------------------------
// Raw values appended to a stream or to a byte buffer. The stream writers do
// not check the stream: the owner of the file checks it once when closing.

void put_r8(std::ostream& os, double v);
void put_r4(std::ostream& os, float v);
void put_i4(std::ostream& os, std::int32_t v);
void put_l4(std::ostream& os, bool v);

void put_r8(std::vector<std::byte>& buf, double v);
void put_r4(std::vector<std::byte>& buf, float v);
void put_i4(std::vector<std::byte>& buf, std::int32_t v);
void put_l4(std::vector<std::byte>& buf, bool v);

// Raw values read from a stream. A short read throws IoError naming `file`
// and the byte offset where the value was expected.
double get_r8(std::istream& is, std::string_view file);
float get_r4(std::istream& is, std::string_view file);
std::int32_t get_i4(std::istream& is, std::string_view file);

// ---------------------------------------------------------------------------
// Sequential record files.

// Writes framed records to `os`. A record is built between begin_record()
// and end_record(), or written whole by write_record(). Throws IoError(file,
// "record N: ...") when the stream fails or a record is too long for its
// 4-byte marker; misuse of the begin/end pairing throws std::logic_error.
class RecordWriter {
 public:
  RecordWriter(std::ostream& os, std::string file);

  void begin_record();
  void r8(double v);
  void r4(float v);
  void i4(std::int32_t v);
  void l4(bool v);
  void r8_array(const double* v, std::size_t n);
  void r4_array(const float* v, std::size_t n);
  void i4_array(const std::int32_t* v, std::size_t n);
  void end_record();

  void write_record(std::span<const std::byte> data);

  long long records_written() const { return nrec_; }

 private:
  std::ostream& os_;
  std::string file_;
  std::vector<std::byte> buf_;
  bool open_ = false;
  long long nrec_ = 0;

  void need_open() const;
};

// Reads framed records from `is`; `file` names the file in messages. Each
// next_record() checks the record before handing it out: a complete leading
// marker, a length that is not negative and fits in what is left of the file
// (checked before anything is allocated, so a hostile length cannot cause a
// huge allocation), the data, and a trailing marker equal to the leading one.
// The values of the current record are then taken in order; taking more than
// the record holds is an error too. Every failure throws
// IoError(file, "record N: <what>") with N counted from 1.
class RecordReader {
 public:
  RecordReader(std::istream& is, std::string file);

  // True when the file has no byte left where a next record would begin.
  bool at_end();

  // Reads the next record and makes it current; the returned bytes stay
  // valid until the next call.
  const std::vector<std::byte>& next_record();

  // Refuses a current record whose length is not n bytes; `what` names the
  // expected content in the message ("header", "U of row 3").
  void expect_length(std::size_t n, std::string_view what = {}) const;

  double r8();
  float r4();
  std::int32_t i4();
  bool l4();
  void r8_array(double* out, std::size_t n);
  void r4_array(float* out, std::size_t n);
  void i4_array(std::int32_t* out, std::size_t n);

  std::size_t length() const { return buf_.size(); }
  std::size_t remaining() const { return buf_.size() - cursor_; }
  long long record_number() const { return nrec_; }

 private:
  std::istream& is_;
  std::string file_;
  std::vector<std::byte> buf_;
  std::size_t cursor_ = 0;
  long long nrec_ = 0;
  long long file_size_ = -1;  // bytes from the start position; -1 if unknown
  long long pos_ = 0;         // bytes consumed from the start position

  std::size_t read_some(std::byte* out, std::size_t n);
  const std::byte* take(std::size_t bytes, std::size_t count, const char* what);
  [[noreturn]] void fail(const std::string& what) const;
};

}  // namespace tessola
