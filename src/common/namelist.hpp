// Reader of named parameter groups ("namelists"), shared by the case file and the
// generator tools:
//
//   &NAME
//     KEY = value, ARR = 1.5, 2.0   ! comment
//     ARR(4) = 3*0.0, TEXT = 'a b'
//   /
//
// Syntax accepted inside a group:
//  - assignments KEY = values or KEY(index) = values, separated by commas, blanks or line ends;
//    keys are matched without regard to case;
//  - reals in decimal or exponent notation (1, 1., .5, 1e-3, 1.5D0, -2.E+3), converted to the
//    correctly rounded double; inf, nan and magnitudes beyond a double (overflow or underflow to
//    zero, e.g. 1e-400) are refused;
//  - integers in 32 bits; booleans T, F, TRUE, FALSE with or without enclosing dots, any case;
//    a number for a boolean key is refused;
//  - texts in single or double quotes, a doubled quote standing for one; a quoted text ends on
//    its own line. A text key also takes an unquoted plain word made only of letters, digits and
//    "_ . + -" (k-epsilon, Mesh.mes); anything else must be quoted;
//  - r*value repeats a value r times; a null value ("r*" alone, two commas in a row) is refused;
//  - "!" starts a comment to the end of the line, outside quotes;
//  - "/" outside quotes ends the group; the rest of its line is ignored.
// A key given twice in one group keeps the last assignment.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessola::nml {

namespace detail {
class GroupParser;
}

// Longest word or quoted text accepted in a group; a longer one is a read error, so that a
// hostile file cannot make the reader hold an unbounded item.
inline constexpr std::size_t kMaxItemLength = 4096;

// Default cap on the entries of a growable list.
inline constexpr std::size_t kMaxListSize = 1000000;

// Keys of one group bound to the variables that receive them. Keys are matched without regard to
// case. Binding the same key twice, or an array with hi < lo, throws std::invalid_argument (a
// programming error, not an input error).
class Group {
 public:
  void real(std::string_view key, double& v);
  void integer(std::string_view key, int& v);
  void boolean(std::string_view key, bool& v);
  void text(std::string_view key, std::string& v);
  // Fixed array with index range lo..hi: KEY = a, b, c fills lo, lo+1, ...; KEY(5) = x sets entry
  // 5; `first` points at the storage of entry lo.
  void real_array(std::string_view key, double* first, int lo, int hi);
  void integer_array(std::string_view key, int* first, int lo, int hi);
  // Growable 1-based list, entry k stored at v[k-1]: KEY = a, b, c sets entries 1..3; KEY(7) = x
  // grows the vector to 7 (new entries 0). Entries the group does not set keep their values, so
  // clear the vector before each group when it should hold only what that group gives.
  void real_list(std::string_view key, std::vector<double>& v, std::size_t max_size = kMaxListSize);

  // True when the group read last assigned the key.
  bool given(std::string_view key) const;

 private:
  friend class detail::GroupParser;

  enum class Kind { Real, Integer, Boolean, Text, RealArray, IntegerArray, RealList };
  struct Binding {
    std::string key;  // upper case
    Kind kind;
    void* target;
    int lo = 1;
    int hi = 1;
    std::size_t max_size = 0;
    bool given = false;
  };

  Binding* find(std::string_view key);
  const Binding* find(std::string_view key) const;
  void bind(std::string_view key, Kind kind, void* target, int lo, int hi, std::size_t max_size);
  std::vector<Binding> bindings_;
};

// Reads lines from the stream's current position. A group starts on a line whose first non-blank
// character is '&' or '$' followed at once by the name, with nothing but blanks after the name
// (letters compared without regard to case, any other character exactly). On a match the stream
// is positioned back at the start of that line and true is returned, so read_group sees the
// header; calling find_group again without read_group finds the same line. At end of file false
// is returned and the stream's state flags are cleared so it can be rewound. Lines are compared
// on their first 256 characters. The stream must be seekable (a file or a string stream).
bool find_group(std::istream& in, std::string_view name);

// A line whose first non-blank character is '&' or '$': where a group starts, or a mistake.
struct GroupLine {
  long long line = 0;  // line number, counting the stream's first line as `first_line`
  std::string word;    // what follows '&' up to the first blank (empty when a blank follows)
  bool alone = true;   // nothing but blanks follows the word
};

// Every group line from the stream's position to its end, lines read as find_group reads them
// (their first 256 characters). The stream is left at its end with its state flags cleared.
std::vector<GroupLine> group_lines(std::istream& in, long long first_line);

// Reads one group whose header line is at the stream position (as left by find_group), then its
// assignments up to the terminating "/". Returns std::nullopt on success, with the stream after
// the "/" line, or a one-line error text naming the key and what is wrong and the line counted
// from the group header; after an error the stream stands where the fault was found, and keys
// assigned before the fault keep their new values.
std::optional<std::string> read_group(std::istream& in, std::string_view name, Group& g);

}  // namespace tessola::nml
