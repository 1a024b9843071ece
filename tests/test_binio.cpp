// Raw little-endian values and framed sequential records: exact byte layout,
// reading back, and the refusal of damaged or hostile files.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "common/binio.hpp"
#include "common/errors.hpp"

namespace tessola {
namespace {

// Appends one character at a time, so zero bytes are kept; a string made from a literal would end
// at the first one.
std::string bytes(std::initializer_list<unsigned> b) {
  std::string s;
  for (unsigned x : b) s += static_cast<char>(x);
  return s;
}

// Lowest byte first: le32(24) is 18 00 00 00 in hex. It serves for length markers as well as for
// integers, and a negative number is given by its bit pattern.
std::string le32(std::uint32_t v) {
  return bytes({v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu, (v >> 24) & 0xFFu});
}

TEST(BinaryStream, ValuesAreLittleEndian) {
  std::ostringstream os;
  put_r8(os, 1.0);
  put_r4(os, 1.0f);
  put_i4(os, -2);
  put_l4(os, true);
  put_l4(os, false);
  // The real 1.0 is 3FF0000000000000 in hex, so its two nonzero bytes come last. -2 is stored in
  // two's complement, and true as all bits set, not as 1.
  EXPECT_EQ(os.str(), bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) + bytes({0, 0, 0x80, 0x3F}) +
                          bytes({0xFE, 0xFF, 0xFF, 0xFF}) + bytes({0xFF, 0xFF, 0xFF, 0xFF}) +
                          bytes({0, 0, 0, 0}));

  std::vector<std::byte> buf;
  put_r8(buf, 1.0);
  put_r4(buf, 1.0f);
  put_i4(buf, -2);
  put_l4(buf, true);
  put_l4(buf, false);
  // The buffer overloads must give the same bytes as the stream overloads.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), buf.size()), os.str());
}

TEST(BinaryStream, ReadsBackAndRefusesShortRead) {
  std::stringstream ss;
  put_r8(ss, -0.1);
  put_r4(ss, 3.5f);
  put_i4(ss, -123456789);
  put_r4(ss, 2.0f);
  // Nothing in the stream marks the types, so the reads must follow the order of the writes.
  EXPECT_EQ(get_r8(ss, "a.dat"), -0.1);
  EXPECT_EQ(get_r4(ss, "a.dat"), 3.5f);
  EXPECT_EQ(get_i4(ss, "a.dat"), -123456789);
  // Four bytes are left: an 8-byte real is a short read.
  try {
    get_r8(ss, "a.dat");
    FAIL() << "short read accepted";
  } catch (const IoError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("\"a.dat\""), std::string::npos) << msg;
    // The offset is where the failed value starts: 8 + 4 + 4 bytes were read before it.
    EXPECT_NE(msg.find("byte offset 16"), std::string::npos) << msg;
  }
}

// Two records written by RecordWriter: one built value by value, one empty.
std::string two_records() {
  std::ostringstream os;
  RecordWriter w(os, "r.out");
  w.begin_record();
  w.r8(2.0);
  w.i4(7);
  w.l4(true);
  const float f[2] = {0.5f, -1.0f};
  w.r4_array(f, 2);
  w.end_record();
  // An empty record still takes up space, a pair of zero length markers, and counts as written.
  w.write_record({});
  EXPECT_EQ(w.records_written(), 2);
  return os.str();
}

TEST(RecordFile, ByteExactLayout) {
  // The payload is 8 + 4 + 4 + 2 * 4 = 24 bytes, and that length stands both before and after it.
  // The closing pair of zeros is the empty record.
  const std::string want = le32(24) + bytes({0, 0, 0, 0, 0, 0, 0, 0x40}) + le32(7) +
                           le32(0xFFFFFFFFu) + bytes({0, 0, 0, 0x3F}) + bytes({0, 0, 0x80, 0xBF}) +
                           le32(24) + le32(0) + le32(0);
  EXPECT_EQ(two_records(), want);
}

TEST(RecordFile, ReadsRecordsInOrder) {
  std::istringstream is(two_records());
  RecordReader r(is, "r.out");
  EXPECT_FALSE(r.at_end());
  EXPECT_EQ(r.next_record().size(), 24u);
  // Checks the length without taking anything, so the first value is still there to read. The text
  // only names the record in an error message.
  r.expect_length(24, "header");
  EXPECT_EQ(r.r8(), 2.0);
  EXPECT_EQ(r.i4(), 7);
  EXPECT_TRUE(r.l4());
  float f[2] = {};
  r.r4_array(f, 2);
  EXPECT_EQ(f[0], 0.5f);
  EXPECT_EQ(f[1], -1.0f);
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(r.next_record().size(), 0u);
  // Records are numbered from 1, and an empty one counts.
  EXPECT_EQ(r.record_number(), 2);
  EXPECT_TRUE(r.at_end());
}

TEST(RecordFile, ArraysRoundTrip) {
  // 1e300 is far outside the single-precision range, so an array narrowed on the way would not
  // come back equal.
  const double u[3] = {0.1, -2.5, 1e300};
  const std::int32_t nf[3] = {0, 6, -1};
  std::stringstream ss;
  RecordWriter w(ss, "restart.out");
  w.begin_record();
  w.r8_array(u, 3);
  w.end_record();
  w.begin_record();
  w.i4_array(nf, 3);
  w.end_record();

  RecordReader r(ss, "restart.out");
  double u2[3];
  std::int32_t nf2[3];
  r.next_record();
  r.expect_length(24);
  r.r8_array(u2, 3);
  r.next_record();
  r.i4_array(nf2, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(u2[i], u[i]);
    EXPECT_EQ(nf2[i], nf[i]);
  }
}

// Calls out of order are mistakes in the calling program, so they raise logic_error, whereas a bad
// file or stream raises IoError.
TEST(RecordFile, WriterRefusesValuesOutsideARecord) {
  std::ostringstream os;
  RecordWriter w(os, "x");
  EXPECT_THROW(w.r8(1.0), std::logic_error);
  EXPECT_THROW(w.end_record(), std::logic_error);
  w.begin_record();
  EXPECT_THROW(w.begin_record(), std::logic_error);
}

TEST(RecordFile, WriterReportsAFailedStream) {
  std::ostringstream os;
  // The stream has failed before the writer sees it. Even an empty record has markers to write, so
  // the failure must be reported.
  os.setstate(std::ios::badbit);
  RecordWriter w(os, "Restart/restart.out");
  EXPECT_THROW(w.write_record({}), IoError);
}

// The reader's message for a damaged file names the file and the record.
std::string read_error(const std::string& content, int records_before = 0) {
  std::istringstream is(content);
  RecordReader r(is, "dump.bin");
  try {
    // Reads one record more than records_before. A failure in an earlier record would be returned
    // too, which is why the expected texts include the record number where they can.
    for (int i = 0; i <= records_before; ++i) r.next_record();
  } catch (const IoError& e) {
    return e.what();
  }
  // A file wrongly accepted gives this text, which matches none of the expected messages.
  return "no error";
}

TEST(RecordFile, DamagedFilesAreRefused) {
  // One whole record of 12 bytes: marker, the integer 9, marker.
  const std::string good = le32(4) + le32(9) + le32(4);
  struct Bad {
    std::string content;
    int records_before;
    const char* says;
  };
  // The bytes left are counted after the leading marker and must also hold the trailing one. So
  // length 4 with 4 bytes left is refused, although the data alone would fit. Markers are signed,
  // which turns 0xFFFFFFFF into -1.
  const std::vector<Bad> cases = {
      {"", 0, "record 1: missing"},
      {good, 1, "record 2: missing, the file ends after 1 records"},
      {good + bytes({8, 0}), 1, "record 2: truncated length marker"},
      {le32(8) + le32(1), 0, "record 1: length 8 exceeds the 4 bytes left"},
      {le32(4) + le32(9), 0, "record 1: length 4 exceeds the 4 bytes left"},
      {le32(4) + le32(9) + le32(5), 0, "leading length 4 and trailing length 5 disagree"},
      {le32(0xFFFFFFFFu) + le32(0), 0, "record 1: negative record length -1"},
      // A hostile length is refused by the size check, not by allocating it.
      {le32(0x7FFFFFFFu) + good, 0, "length 2147483647 exceeds the 12 bytes left"},
  };
  for (const Bad& b : cases) {
    const std::string msg = read_error(b.content, b.records_before);
    EXPECT_NE(msg.find("\"dump.bin\""), std::string::npos) << msg;
    EXPECT_NE(msg.find(b.says), std::string::npos) << msg;
  }
}

// A stream without a size (a pipe): lengths cannot be checked in advance,
// so the data is read in chunks and a hostile length ends as a truncation.
class PipeBuf : public std::streambuf {
 public:
  explicit PipeBuf(std::string s) : s_(std::move(s)) {
    // Points the read area at the member, not at the moved-from argument. Seeking is not
    // overridden, and the base class reports failure for it, so the reader can't learn the size.
    setg(s_.data(), s_.data(), s_.data() + s_.size());
  }

 private:
  std::string s_;
};

TEST(RecordFile, UnsizedStreamWithHostileLength) {
  // 0x7FFFFFF0 is 2147483632, while only the two integers, 8 bytes, follow.
  PipeBuf buf(le32(0x7FFFFFF0u) + le32(1) + le32(2));
  std::istream is(&buf);
  RecordReader r(is, "pipe");
  try {
    r.next_record();
    FAIL() << "hostile length accepted";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("record 1: truncated: 2147483632 bytes announced, 8 "
                                         "present"),
              std::string::npos)
        << e.what();
  }
  // An intact record must still read normally without a known size, and the end must be found.
  PipeBuf ok(le32(4) + le32(9) + le32(4));
  std::istream is2(&ok);
  RecordReader r2(is2, "pipe");
  r2.next_record();
  EXPECT_EQ(r2.i4(), 9);
  EXPECT_TRUE(r2.at_end());
}

TEST(RecordFile, TakingPastTheRecordOrAWrongLengthIsRefused) {
  std::istringstream is(le32(12) + le32(1) + le32(2) + le32(3) + le32(12));
  RecordReader r(is, "dump.bin");
  r.next_record();
  try {
    r.expect_length(24, "U of row 1");
    FAIL() << "wrong length accepted";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("record 1: length 12 bytes, expected 24 for U of row 1"),
              std::string::npos)
        << e.what();
  }
  // The failed length check took nothing, so the first integer is still next.
  EXPECT_EQ(r.i4(), 1);
  double d[2];
  try {
    // Two reals need 16 bytes, but only 8 of the 12 remain after the integer.
    r.r8_array(d, 2);
    FAIL() << "read past the record";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("record 1: reading past the end of the record: 2 8-byte "
                                         "reals at byte offset 4 of a 12-byte record"),
              std::string::npos)
        << e.what();
  }
  // The refused array read must leave the position at byte 4, or this value would differ.
  EXPECT_EQ(r.r8(), [] {
    // Bytes 4..11 of the record: the integers 2 and 3 seen as one real.
    std::stringstream s;
    put_i4(s, 2);
    put_i4(s, 3);
    return get_r8(s, "");
  }());
  // All 12 bytes are used up. The trailing marker that follows in the file must not be handed out
  // as data.
  EXPECT_THROW(r.i4(), IoError);
}

}  // namespace
}  // namespace tessola
