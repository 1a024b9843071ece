// Fixed-width edit descriptors, format texts and free-format lines. The
// expected texts are those of the Fortran runtime the records are compared
// against (rounding ties to even on the binary value, kept minus sign of a
// value rounded to zero, asterisks for values too wide).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/format.hpp"

namespace tessola {
namespace {

struct Case {
  std::string got;
  const char* want;
};

void expect_all(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormatEdit, IntegerFields) {
  expect_all({
      {fmt_I(42, 5), "   42"},
      {fmt_I(-1234, 5), "-1234"},
      {fmt_I(123456, 5), "*****"},
      {fmt_I(-12345, 5), "*****"},
      {fmt_I(0, 1), "0"},
      {fmt_I(5, 3, 3), "005"},
      {fmt_I(-5, 5, 3), " -005"},
      {fmt_I(0, 5, 0), "     "},
      {fmt_I(-42, 0), "-42"},
      {fmt_I(std::numeric_limits<long long>::min(), 20), "-9223372036854775808"},
  });
}

TEST(FormatEdit, FixedPointFields) {
  expect_all({
      {fmt_F(1000000.0, 13, 6), "*************"},
      {fmt_F(-100000.0, 13, 6), "*************"},
      {fmt_F(999999.999999, 13, 6), "999999.999999"},
      {fmt_F(-99999.9999995, 13, 6), "-99999.999999"},  // binary value is below the tie
      {fmt_F(0.25, 12, 5), "     0.25000"},
      // The leading zero goes only when the field is otherwise too narrow.
      {fmt_F(0.25, 4, 2), "0.25"},
      {fmt_F(-0.25, 4, 2), "-.25"},
      {fmt_F(0.25, 3, 2), ".25"},
      {fmt_F(0.25, 2, 2), "**"},
      // Negative zero and negatives rounded to zero keep the sign.
      {fmt_F(-0.0, 6, 2), " -0.00"},
      {fmt_F(-0.001, 6, 2), " -0.00"},
      {fmt_F(-0.4, 6, 0), "   -0."},
      {fmt_F(-0.4, 2, 0), "**"},
      {fmt_F(0.3, 2, 0), "0."},
      {fmt_F(0.3, 1, 0), "*"},
      // Exact ties round to even; 0.125 and 0.25 are exact binary values.
      {fmt_F(0.125, 5, 2), " 0.12"},
      {fmt_F(0.375, 5, 2), " 0.38"},
      {fmt_F(0.25, 4, 1), " 0.2"},
      {fmt_F(0.5, 3, 0), " 0."},
      {fmt_F(1.5, 3, 0), " 2."},
      {fmt_F(2.5, 3, 0), " 2."},
      {fmt_F(9.6, 3, 0), "10."},
      {fmt_F(123456789.0, 10, 0), "123456789."},
      {fmt_F(1e-300, 10, 3), "     0.000"},
      {fmt_F(double(0.3f), 20, 17), " 0.30000001192092896"},
  });
}

TEST(FormatEdit, ExponentFields) {
  expect_all({
      {fmt_E(0.3, 12, 4), "  0.3000E+00"},
      {fmt_E(-0.3, 10, 4), "-.3000E+00"},
      {fmt_E(0.3, 9, 4), ".3000E+00"},
      {fmt_E(0.0, 12, 4), "  0.0000E+00"},
      {fmt_E(-0.0, 12, 4), " -0.0000E+00"},
      {fmt_E(12345.678, 12, 4), "  0.1235E+05"},
      {fmt_E(0.96, 8, 1), " 0.1E+01"},
      // Three-digit exponents drop the letter; rounding may carry into them.
      {fmt_E(1e-100, 11, 3), "  0.100E-99"},
      {fmt_E(1.5e-200, 12, 4), "  0.1500-199"},
      {fmt_E(9.99996e99, 12, 4), "  0.1000+101"},
      {fmt_E(1e100, 9, 3), "0.100+101"},
      {fmt_E(1e100, 8, 3), ".100+101"},
      {fmt_E(1e100, 7, 3), "*******"},
      {fmt_1PE(0.3, 10, 3), " 3.000E-01"},
      {fmt_1PE(0.0, 10, 3), " 0.000E+00"},
      {fmt_1PE(-9.999996, 12, 5), "-1.00000E+01"},
      {fmt_1PE(1e-100, 10, 3), " 1.000-100"},
      {fmt_1PE(std::numeric_limits<double>::denorm_min(), 12, 4), "  4.9407-324"},
      {fmt_1PE(-2.5e-3, 9, 3), "*********"},
      {fmt_1PE(-2.5e-3, 10, 3), "-2.500E-03"},
  });
}

TEST(FormatEdit, NonFiniteValues) {
  expect_all({
      {fmt_F(kInf, 12, 4), "    Infinity"},
      {fmt_F(-kInf, 12, 4), "   -Infinity"},
      {fmt_F(kInf, 8, 4), "Infinity"},
      {fmt_F(-kInf, 8, 4), "    -Inf"},
      {fmt_F(kInf, 7, 4), "    Inf"},
      {fmt_F(kInf, 3, 1), "Inf"},
      {fmt_F(-kInf, 3, 1), "***"},
      {fmt_F(-kInf, 9, 1), "-Infinity"},
      {fmt_F(kNaN, 12, 4), "         NaN"},
      {fmt_F(kNaN, 2, 1), "**"},
      {fmt_E(kNaN, 12, 4), "         NaN"},
      {fmt_1PE(-kInf, 12, 5), "   -Infinity"},
  });
}

TEST(FormatEdit, BlanksAndInvalidFields) {
  EXPECT_EQ(fmt_X(3), "   ");
  EXPECT_EQ(fmt_X(0), "");
  EXPECT_THROW(fmt_X(-1), std::invalid_argument);
  EXPECT_THROW(fmt_E(1.0, 10, 0), std::invalid_argument);
  EXPECT_THROW(fmt_F(1.0, 0, 2), std::invalid_argument);
  EXPECT_THROW(fmt_I(1, -1), std::invalid_argument);
}

TEST(FormatRecord, RepeatsGroupsTextAndBlanks) {
  expect_all({
      {format_record("(3I5)", {1, 22, 333}), "    1   22  333"},
      {format_record("(3(1X,F8.3))", {1.0, 2.0, 3.0}), "    1.000    2.000    3.000"},
      {format_record("(I4,' it''s ',\"q\"\"q\")", {1}), "   1 it's q\"q"},
      {format_record("(A5,A2,A)", {"ab", "xyz", "[]"}), "   abxy[]"},
      {format_record("(I3.3)", {7}), "007"},
      {format_record("(i2 , f 6 . 2)", {1, 2.5}), " 1  2.50"},  // blanks and lower case
      {format_record("(10000F13.6)", {1000000.0, -0.5}), "*************    -0.500000"},
      {format_record("('only text')", {}), "only text"},
      {format_record("()", {}), ""},
      // Blanks of nX appear only when something follows them.
      {format_record("(1X,I3,5X,A)", {7, "x"}), "   7     x"},
      {format_record("(A,I3,5X)", {"[", 7}), "[  7"},
      {format_record("(I2,1X,I2)", {1}), " 1"},
      // Texts are written up to the first data descriptor left without an item.
      {format_record("(I4,' end',I3,' more')", {1}), "   1 end"},
      {format_record("(I2,:,' a',I2,' b')", {1}), " 1"},
      {format_record("(I2,2/,I2)", {1, 2}), " 1\n\n 2"},
      {format_record("(I2/I2)", {1, 2}), " 1\n 2"},
      // Items of every integer width are accepted.
      {format_record("(2I4)", {std::size_t{7}, static_cast<short>(-3)}), "   7  -3"},
  });
}

TEST(FormatRecord, ScaleFactor) {
  expect_all({
      {format_record("(1PE10.3)", {0.3}), " 3.000E-01"},
      // After 1P an F field shows ten times the value, and the factor stays
      // in force for later descriptors and across reversion.
      {format_record("(1P2E11.3, F6.2)", {0.3, 5.0, 1.0}), "  3.000E-01  5.000E+00 10.00"},
      {format_record("(1PE12.4,(F8.3))", {0.3, 0.3, 0.4}), "  3.0000E-01   3.000\n   4.000"},
      {format_record("(-1PE12.4)", {0.3}), "  0.0300E+01"},
      {format_record("(2PE12.4)", {0.3}), "  30.000E-02"},
      {format_record("(1PE12.4,0PF8.3)", {0.3, 0.3}), "  3.0000E-01   0.300"},
  });
}

TEST(FormatRecord, ReversionStartsNewRecords) {
  expect_all({
      // No inner group: the whole format again.
      {format_record("(3I4)", {1, 2, 3, 4, 5, 6, 7}), "   1   2   3\n   4   5   6\n   7"},
      {format_record("(\" x\",I2, 1X)", {1, 2}), " x 1\n x 2"},
      // Back to the last top-level group, with its repeat count.
      {format_record("(I3,(I4,F6.2))", {1, 2, 3.0, 4, 5.0, 6}), "  1   2  3.00\n   4  5.00\n   6"},
      {format_record("(I2,2(I2,(I3)),I4)", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
       " 1 2  3 4  5   6\n 7  8 9"},
      {format_record("(2(I2,1X),I3)", {1, 2, 3, 4, 5, 6, 7}), " 1  2   3\n 4  5   6\n 7"},
      {format_record("(5(1X,2(I2,':')),'/')", {1, 2, 3, 4, 5}), "  1: 2:  3: 4:  5:"},
  });
}

TEST(FormatRecord, CycleLineOfTheRunLog) {
  const Format line(
      "(1X,' iter = ',I5,' time = ',1PE12.5,' dt',A2,'(',I4,',',I4,') = ',1PE12.5,"
      "' cycle = ',I6,' vchgt = ',1PE12.5)");
  EXPECT_EQ(line.write({12, 0.25, "cf", 3, 14, 1.2345678e-3, 100, -0.0}),
            "  iter =    12 time =  2.50000E-01 dtcf(   3,  14) =  1.23457E-03 cycle =    100"
            " vchgt = -0.00000E+00");
  // A parsed format is reusable and the span form takes a prepared list.
  const std::vector<FItem> items{1, 0.5, "x", 2, 3, 0.1, 4, 1e300};
  EXPECT_EQ(line.write(items),
            "  iter =     1 time =  5.00000E-01 dt x(   2,   3) =  1.00000E-01 cycle =      4"
            " vchgt =  1.00000+300");
}

TEST(FormatRecord, ItemOfTheWrongKindThrows) {
  struct Bad {
    const char* fmt;
    std::vector<FItem> items;
  };
  const std::vector<Bad> cases = {
      {"(I5)", {"text"}},    {"(I5)", {1.0}}, {"(F8.3)", {1}},
      {"(1PE12.4)", {"t"}},  {"(A)", {3}},    {"(2X,'a')", {1}},  // no data descriptor for the item
      {"(I2,(1X))", {1, 2}},                                      // reverted part has none
      {"(E10.0)", {1.0}},                                         // E without digits
      {"(3PE10.1)", {1.0}},                                       // scale factor too large for d
  };
  for (const Bad& b : cases)
    EXPECT_THROW(format_record(b.fmt, b.items), std::invalid_argument) << b.fmt;
}

TEST(FormatRecord, MalformedFormatThrowsNamingIt) {
  const char* const cases[] = {
      "I5",    "(I5",      "(I5))",     "(I5 I5)", "(I5,)", "(F8)",  "(F0.2)",
      "(E12)", "(Q5)",     "(5'x')",    "('abc)",  "(X)",   "(0I5)", "(P)",
      "(-I5)", "(ES12.4)", "(E12.4E3)", "(A0)",    "(,I5)", "(I)",   "(99999999999I5)",
  };
  for (const char* f : cases) {
    try {
      Format bad(f);
      ADD_FAILURE() << "accepted " << f;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
    }
  }
}

TEST(ListLine, SeparatesItemsLikeFreeFormat) {
  expect_all({
      {list_line({" Final Time: ", 0.25, " after ", 3, " steps"}),
       "  Final Time: 0.25 after 3 steps"},
      {list_line({1, 2.0, true, false, -7}), " 1 2.0 T F -7"},
      {list_line({"ncyc=", 5, "t=", 0.5, "iter=", 0}), " ncyc= 5 t= 0.5 iter= 0"},
      {list_line({"ab", "cd", 1, "ef"}), " abcd 1 ef"},  // texts join, numbers get blanks
      {list_line({"x", "", 1, "", 2}), " x 1 2"},        // empty texts vanish
      {list_line({}), " "},
      {list_line({"TESSOLA: Setting initial boundary conditions... "}),
       " TESSOLA: Setting initial boundary conditions... "},
  });
  const std::string name = "heig1";
  const std::vector<LItem> items{name, 3.5f, std::size_t{12}};
  EXPECT_EQ(list_line(items), " heig1 3.5 12");
}

TEST(ListLine, RealsAreShortestAndReadBack) {
  expect_all({
      {list_real(0.1), "0.1"},
      {list_real(1.0), "1.0"},
      {list_real(-0.0), "-0.0"},
      {list_real(100.0), "100.0"},
      {list_real(double(0.3f)), "0.30000001192092896"},
      {list_real(double(0.005f)), "0.004999999888241291"},
      {list_real(1e-6), "1e-06"},
      {list_real(1e300), "1e+300"},
      {list_real(kInf), "Infinity"},
      {list_real(-kInf), "-Infinity"},
      {list_real(kNaN), "NaN"},
  });
  for (double v : {1.0 / 3.0, 9.8100004196167, -123456.789e-200, 5e-324, 1.7976931348623157e308,
                   123456789012345680000.0}) {
    const std::string s = list_real(v);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
    EXPECT_NE(s.find_first_of(".e"), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace tessola
