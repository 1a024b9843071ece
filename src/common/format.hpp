// Text output in the layouts the program's records use: Fortran edit
// descriptors (fixed-width fields, a small interpreter of format texts) and
// the free-format list lines of the console and the run log.
//
// The rendering follows the gfortran runtime, so that the files this program
// writes can be compared byte for byte with records written by Fortran codes:
// rounding is exact on the binary value with ties to even (as printf), a
// negative value that rounds to zero keeps its minus sign, and a value too
// wide for its field fills the field with asterisks.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessola {

// ---------------------------------------------------------------------------
// Primitive edit descriptors. Each returns exactly w characters (except Iw
// with w = 0, which has the minimal width). Invalid widths or digit counts
// throw std::invalid_argument.

// Iw / Iw.m: right-justified integer. m >= 0 asks for at least m digits with
// leading zeros (I3.3 of 5 is "005"; Iw.0 of 0 is all blanks); m < 0 means no
// minimum. w = 0 (I0) gives the shortest text, never asterisks.
std::string fmt_I(long long v, int w, int m = -1);

// Fw.d: fixed point with d decimals. A value below 1 in magnitude prints "0."
// before the decimals when the field has room for the zero and drops it
// otherwise (F4.2 of -0.25 is "-.25"). NaN and infinities print as "NaN",
// "Inf"/"Infinity" right-justified ("-Inf"/"-Infinity" when negative).
std::string fmt_F(double v, int w, int d);

// Ew.d: 0.ddddE+xx with d significant digits; the exponent takes the form
// "E+xx" up to 99 and "+xxx" (no letter) from 100 on. Needs d >= 1.
std::string fmt_E(double v, int w, int d);

// 1PEw.d: the same with one non-zero digit before the point and d after it:
// fmt_1PE(0.3, 10, 3) is " 3.000E-01".
std::string fmt_1PE(double v, int w, int d);

// nX: n blanks.
std::string fmt_X(int n);

// ---------------------------------------------------------------------------
// Items of a formatted record and of a list line. Texts are held as views:
// an item list is meant to be built in the call that formats it (a braced
// list or a vector filled just before), so the texts it points to outlive it.

template <class T>
concept IntegerItem = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                      !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                      !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

struct FItem {
  std::variant<long long, double, std::string_view> value;

  template <IntegerItem T>
  FItem(T v) : value(static_cast<long long>(v)) {}
  template <std::floating_point T>
  FItem(T v) : value(static_cast<double>(v)) {}
  FItem(const char* s) : value(std::string_view(s)) {}
  FItem(std::string_view s) : value(s) {}
  FItem(const std::string& s) : value(std::string_view(s)) {}
};

struct LItem {
  std::variant<long long, double, bool, std::string_view> value;

  template <IntegerItem T>
  LItem(T v) : value(static_cast<long long>(v)) {}
  template <std::floating_point T>
  LItem(T v) : value(static_cast<double>(v)) {}
  LItem(bool b) : value(b) {}
  LItem(const char* s) : value(std::string_view(s)) {}
  LItem(std::string_view s) : value(s) {}
  LItem(const std::string& s) : value(std::string_view(s)) {}
};

// ---------------------------------------------------------------------------
// Format texts.
//
// Accepted: the enclosing parentheses; items separated by commas (the comma
// may be left out after kP and around / and :); blanks anywhere outside
// quotes; Iw, Iw.m, Fw.d, Ew.d, Aw and A, each with an optional repeat count
// (3I5); nX; kP (scale factor, also negative, in force until the next kP, kept
// across reversion: after 1P an E field shows one digit before the point and
// an F field shows the value times ten); quoted text in '...' or "..." with
// the quote doubled inside; r(...) groups, nested; r/ (new record) and :
// (stop here when no item is left).
//
// Writing runs the usual Fortran format control: texts and blanks are written
// as they are met; output stops at the first data descriptor (or colon) for
// which no item is left; when the format ends with items left, a new record
// begins and control reverts to the last top-level group (with its repeat
// count), or to the start when there is none. Blanks of nX are written only
// when something follows them in the same record, as in Fortran.
//
// Records are separated by '\n'; the result carries no line end after the
// last record: the caller ends the line.
//
// A malformed format, an item of the wrong kind for its descriptor (text for
// I, integer for F, ...) or items left over by a format without data
// descriptors throw std::invalid_argument: these are faults of the calling
// code, not of the input files.
class Format {
 public:
  explicit Format(std::string_view text);

  std::string write(std::span<const FItem> items) const;
  std::string write(std::initializer_list<FItem> items) const {
    return write(std::span<const FItem>(items.begin(), items.size()));
  }
  const std::string& text() const { return text_; }

  struct Node {
    enum class Kind : unsigned char { I, F, E, A, X, P, Text, Slash, Colon, Group };
    Kind kind = Kind::Group;
    int repeat = 1;
    int w = -1;  // width; the count of X; the factor of P
    int d = -1;  // decimals of F and E; minimum digits of I
    std::string text;
    std::vector<Node> group;
  };

 private:
  std::string text_;
  std::vector<Node> nodes_;
  std::size_t revert_ = 0;  // top-level node where a reverting record starts
  bool has_data_ = false;
};

// One-shot form: parses fmt and writes the items (see Format).
std::string format_record(std::string_view fmt, std::span<const FItem> items);
std::string format_record(std::string_view fmt, std::initializer_list<FItem> items);

// ---------------------------------------------------------------------------
// Free-format (list-directed) lines for the console and the run log.
//
// The line begins with one space. Integers print in plain decimal, reals as
// list_real, booleans as "T"/"F", texts as they are. One blank separates two
// neighbouring items, except that two texts are joined as they are and no
// blank is added where the text on either side of the boundary already has
// one there: list_line({" Final Time: ", 0.25, " after ", 3, " steps"}) is
// "  Final Time: 0.25 after 3 steps". Empty texts are left out altogether.
// No line end is appended.
std::string list_line(std::span<const LItem> items);
std::string list_line(std::initializer_list<LItem> items);

// The shortest text that reads back to exactly v, always recognisable as a
// real: "1.0", "0.1", "0.30000001192092896", "1e-06", "-0.0"; "NaN",
// "Infinity" and "-Infinity" for the non-finite values.
std::string list_real(double v);

}  // namespace tessola
