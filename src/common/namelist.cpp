#include "common/namelist.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <system_error>

namespace tessola::nml {
namespace {

using Traits = std::char_traits<char>;

// Group headers are compared on this many leading characters of their line.
constexpr std::size_t kLineLength = 256;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_name(std::string_view s) {
  if (s.empty() || !is_letter(s[0])) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
}

// Words that a text key takes without quotes: nothing that could be read as syntax.
bool is_plain_word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '+' || c == '-';
  });
}

// A fragment of the input quoted in a message: short and printable whatever the file holds.
std::string show(std::string_view s) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < std::min(s.size(), kShown); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (s.size() > kShown) out += "...";
  return out + "\"";
}

// Reads one line and keeps its first kLineLength characters; the rest of a longer line is
// consumed unseen. False at end of file when nothing was left to read.
bool read_line(std::streambuf& sb, std::string& line) {
  line.clear();
  bool any = false;
  for (auto c = sb.sbumpc(); !Traits::eq_int_type(c, Traits::eof()); c = sb.sbumpc()) {
    any = true;
    const char ch = Traits::to_char_type(c);
    if (ch == '\n') break;
    if (line.size() < kLineLength) line.push_back(ch);
  }
  return any;
}

bool is_header(std::string_view line, std::string_view name) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  if (line[first] != '&' && line[first] != '$') return false;
  std::string_view rest = line.substr(first + 1);
  const std::size_t last = rest.find_last_not_of(" \t\r");
  rest = (last == std::string_view::npos) ? std::string_view{} : rest.substr(0, last + 1);
  return same_ignoring_case(rest, name);
}

enum class ParseStatus { Ok, Syntax, Range };

// Optional sign and at least one digit, nothing else.
bool is_integer_literal(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  return i < s.size() && std::all_of(s.begin() + i, s.end(), is_digit);
}

ParseStatus parse_int(std::string_view s, int& out) {
  if (!is_integer_literal(s)) return ParseStatus::Syntax;
  if (s[0] == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec == std::errc::result_out_of_range) return ParseStatus::Range;
  if (ec != std::errc() || end != s.data() + s.size()) return ParseStatus::Syntax;
  return ParseStatus::Ok;
}

// Fortran real syntax: [sign] mantissa with at least one digit, optional exponent introduced by
// E or D. The text is checked here and rewritten for from_chars (no '+' sign, 'e' for 'D'), so
// the double is the correctly rounded value and words such as "inf" or "nan" are refused.
ParseStatus parse_real(std::string_view s, double& out) {
  std::string buf;
  buf.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') buf += '-';
    ++i;
  }
  std::size_t digits = 0;
  for (; i < n && is_digit(s[i]); ++i, ++digits) buf += s[i];
  if (i < n && s[i] == '.') {
    buf += s[i++];
    for (; i < n && is_digit(s[i]); ++i, ++digits) buf += s[i];
  }
  if (digits == 0) return ParseStatus::Syntax;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    buf += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) buf += s[i++];
    std::size_t exponent_digits = 0;
    for (; i < n && is_digit(s[i]); ++i, ++exponent_digits) buf += s[i];
    if (exponent_digits == 0) return ParseStatus::Syntax;
  }
  if (i != n) return ParseStatus::Syntax;
  const auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), out);
  if (ec == std::errc::result_out_of_range) return ParseStatus::Range;
  if (ec != std::errc() || end != buf.data() + buf.size()) return ParseStatus::Syntax;
  return ParseStatus::Ok;
}

bool parse_bool(std::string_view s, bool& out) {
  const bool dotted = s.size() >= 2 && s.front() == '.' && s.back() == '.';
  if (dotted) s = s.substr(1, s.size() - 2);
  if (same_ignoring_case(s, "T") || same_ignoring_case(s, "TRUE")) {
    out = true;
    return true;
  }
  if (same_ignoring_case(s, "F") || same_ignoring_case(s, "FALSE")) {
    out = false;
    return true;
  }
  return false;
}

enum class Tok { Word, Text, Equals, Comma, LParen, RParen, Star, Slash, End, Bad };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // the word, the unquoted text, or the message of a Bad token
  int line = 0;
  bool glued = false;  // no blank, comment or line end since the previous token
};

// Single characters that are tokens of their own, and the kinds they make.
constexpr std::string_view kPunctuation = "=,()*/";
constexpr Tok kPunctuationKinds[] = {Tok::Equals, Tok::Comma, Tok::LParen,
                                     Tok::RParen, Tok::Star,  Tok::Slash};

std::string describe(const Token& t) {
  if (t.kind == Tok::Word) return show(t.text);
  if (t.kind == Tok::Text) return "quoted text " + show(t.text);
  if (t.kind == Tok::End) return "the end of the file";
  if (t.kind == Tok::Bad) return t.text;
  return "'" + t.text + "'";
}

bool ends_word(char c) {
  return is_blank(c) || c == '!' || c == '\'' || c == '"' ||
         kPunctuation.find(c) != std::string_view::npos;
}

// Splits the body of a group into tokens, reading the stream one character at a time so that
// neither a long line nor a missing '/' makes it hold more than one item. It stops at the '/'
// that ends the group and never reads past it.
class Lexer {
 public:
  Lexer(std::streambuf& sb, int line) : sb_(sb), line_(line) {}

  Token next() {
    Token t;
    t.line = line_;
    if (finished_) return t;  // nothing is read past the closing '/'
    bool spaced = false;
    for (;;) {
      const auto c = sb_.sgetc();
      if (Traits::eq_int_type(c, Traits::eof())) {
        t.line = line_;
        return t;
      }
      const char ch = Traits::to_char_type(c);
      if (ch == '!') {
        skip_to_line_end();
      } else if (is_blank(ch)) {
        sb_.sbumpc();
        if (ch == '\n') ++line_;
      } else {
        break;
      }
      spaced = true;
    }
    t.line = line_;
    t.glued = !spaced;
    const char ch = Traits::to_char_type(sb_.sbumpc());
    if (const auto p = kPunctuation.find(ch); p != std::string_view::npos) {
      t.kind = kPunctuationKinds[p];
      t.text.assign(1, ch);
      finished_ = t.kind == Tok::Slash;
      return t;
    }
    if (ch == '\'' || ch == '"') return quoted(t, ch);
    t.kind = Tok::Word;
    t.text.push_back(ch);
    for (auto c = sb_.sgetc(); !Traits::eq_int_type(c, Traits::eof()); c = sb_.sgetc()) {
      const char next = Traits::to_char_type(c);
      if (ends_word(next)) break;
      if (t.text.size() == kMaxItemLength) return bad(t, "an item longer than the limit");
      t.text.push_back(next);
      sb_.sbumpc();
    }
    return t;
  }

  // Text after the closing '/' is commentary; the next reader starts on the following line.
  void skip_to_line_end_inclusive() {
    skip_to_line_end();
    if (Traits::eq_int_type(sb_.sgetc(), Traits::to_int_type('\n'))) sb_.sbumpc();
  }

 private:
  void skip_to_line_end() {
    for (auto c = sb_.sgetc(); !Traits::eq_int_type(c, Traits::eof()); c = sb_.sgetc()) {
      if (Traits::to_char_type(c) == '\n') return;
      sb_.sbumpc();
    }
  }

  static Token bad(Token& t, const std::string& what) {
    t.kind = Tok::Bad;
    t.text = what + " (at most " + std::to_string(kMaxItemLength) + " characters)";
    return std::move(t);
  }

  // A quoted text ends on its own line, so that a lost quote is reported where it happened
  // instead of swallowing the rest of the file.
  Token quoted(Token& t, char quote) {
    t.kind = Tok::Text;
    for (;;) {
      const auto c = sb_.sgetc();
      if (Traits::eq_int_type(c, Traits::eof()) || Traits::to_char_type(c) == '\n') {
        t.kind = Tok::Bad;
        t.text = "unterminated quoted text " + show(t.text);
        return std::move(t);
      }
      sb_.sbumpc();
      const char ch = Traits::to_char_type(c);
      if (ch == quote) {
        if (!Traits::eq_int_type(sb_.sgetc(), Traits::to_int_type(quote))) return std::move(t);
        sb_.sbumpc();  // a doubled quote stands for one
      }
      if (t.text.size() == kMaxItemLength) return bad(t, "a quoted text longer than the limit");
      t.text.push_back(ch);
    }
  }

  std::streambuf& sb_;
  int line_;
  bool finished_ = false;
};

}  // namespace

namespace detail {

// Recursive-descent reader of one group: assignments KEY [(index)] = value-list until '/'.
class GroupParser {
 public:
  GroupParser(std::streambuf& sb, std::string_view name, Group& g)
      : sb_(sb), lex_(sb, 2), name_(name), g_(g) {}

  std::optional<std::string> run() {
    for (auto& b : g_.bindings_) b.given = false;
    std::string line;
    if (!read_line(sb_, line) || !is_header(line, name_)) {
      return "group &" + name_ + ": the line at the read position, " + show(line) +
             ", is not the header &" + name_;
    }
    for (;;) {
      const Token t = take();
      switch (t.kind) {
        case Tok::Slash:
          lex_.skip_to_line_end_inclusive();
          return std::nullopt;
        case Tok::End:
          return fail(t.line, "missing '/' at the end of the group");
        case Tok::Bad:
          return fail(t.line, t.text);
        case Tok::Word:
          if (is_name(t.text)) {
            if (auto error = assignment(t)) return error;
            continue;
          }
          if (t.text[0] == '&' || t.text[0] == '$') {
            return fail(t.line, "missing '/' before " + show(t.text));
          }
          [[fallthrough]];
        default:
          return fail(t.line, "expected a key, found " + describe(t));
      }
    }
  }

 private:
  struct Value {
    double real = 0.0;
    int integer = 0;
    bool boolean = false;
    std::int64_t repeat = 1;
  };

  const Token& peek(std::size_t k) {
    while (ahead_.size() <= k) ahead_.push_back(lex_.next());
    return ahead_[k];
  }

  Token take() {
    peek(0);
    Token t = std::move(ahead_.front());
    ahead_.pop_front();
    return t;
  }

  std::string fail(int line, const std::string& what) const {
    return what + " (line " + std::to_string(line) + " of group &" + name_ + ")";
  }

  std::optional<std::string> assignment(const Token& key_token) {
    Group::Binding* b = g_.find(key_token.text);
    if (b == nullptr) return fail(key_token.line, "unknown key " + show(key_token.text));
    const std::string& key = b->key;

    bool has_index = false;
    int index = 0;
    if (peek(0).kind == Tok::LParen) {
      take();
      const Token idx = take();
      const ParseStatus status =
          idx.kind == Tok::Word ? parse_int(idx.text, index) : ParseStatus::Syntax;
      if (status != ParseStatus::Ok) {
        return fail(idx.line, key + ": " + describe(idx) + " is not a valid index");
      }
      const Token close = take();
      if (close.kind != Tok::RParen) {
        return fail(close.line, key + ": expected ')' after the index, found " + describe(close));
      }
      has_index = true;
    }
    const Token eq = take();
    if (eq.kind != Tok::Equals) {
      return fail(eq.line, key + ": expected '=' after the key, found " + describe(eq));
    }

    // Entry where the values start and how many the key can hold from there.
    std::int64_t first = 1;
    std::int64_t capacity = 1;
    switch (b->kind) {
      case Group::Kind::RealArray:
      case Group::Kind::IntegerArray:
        first = has_index ? index : b->lo;
        if (first < b->lo || first > b->hi) {
          return fail(eq.line, key + ": index " + std::to_string(first) + " is outside " +
                                   range_text(b->lo, b->hi));
        }
        capacity = std::int64_t{b->hi} - first + 1;
        break;
      case Group::Kind::RealList:
        first = has_index ? index : 1;
        if (first < 1 || first > static_cast<std::int64_t>(b->max_size)) {
          return fail(eq.line, key + ": index " + std::to_string(first) + " is outside " +
                                   range_text(1, static_cast<std::int64_t>(b->max_size)));
        }
        capacity = static_cast<std::int64_t>(b->max_size) - first + 1;
        break;
      default:
        if (has_index) return fail(eq.line, key + " is not an array and takes no index");
        break;
    }

    std::vector<Value> values;
    std::string text;
    std::int64_t count = 0;
    bool after_separator = true;  // right after '=' or a comma: a comma now is a null value
    for (;;) {
      const Token& t = peek(0);
      if (t.kind == Tok::Comma) {
        if (after_separator) return fail(t.line, key + ": empty value between separators");
        take();
        after_separator = true;
        continue;
      }
      if (t.kind == Tok::Slash || t.kind == Tok::End) break;
      if (t.kind == Tok::Bad) return fail(t.line, key + ": " + t.text);
      if (t.kind == Tok::Word && (t.text[0] == '&' || t.text[0] == '$')) break;  // lost '/'
      if (t.kind == Tok::Word && is_name(t.text)) {
        const Tok following = peek(1).kind;
        if (following == Tok::Equals || following == Tok::LParen) break;  // the next key
      }
      if (t.kind != Tok::Word && t.kind != Tok::Text) {
        return fail(t.line, key + ": unexpected " + describe(t));
      }

      Token v = take();
      std::int64_t repeat = 1;
      if (v.kind == Tok::Word && peek(0).kind == Tok::Star && peek(0).glued) {
        int r = 0;
        const bool digits_only = std::all_of(v.text.begin(), v.text.end(), is_digit);
        if (!digits_only || parse_int(v.text, r) != ParseStatus::Ok || r < 1) {
          return fail(v.line,
                      key + ": repeat count " + show(v.text) + " is not a positive 32-bit integer");
        }
        take();
        const Token& after = peek(0);
        if (!after.glued || (after.kind != Tok::Word && after.kind != Tok::Text)) {
          return fail(v.line, key + ": null values (" + v.text + "*) are not supported");
        }
        repeat = r;
        v = take();
      }

      Value value;
      value.repeat = repeat;
      if (auto error = convert(*b, v, value, text)) return fail(v.line, key + ": " + *error);
      count += repeat;
      if (count > capacity) return fail(v.line, key + ": " + overflow_text(*b, first));
      values.push_back(value);
      after_separator = false;
    }
    if (values.empty()) return fail(eq.line, key + ": no value given");
    store(*b, first, values, text);
    b->given = true;
    return std::nullopt;
  }

  static std::string range_text(std::int64_t lo, std::int64_t hi) {
    return std::to_string(lo) + ":" + std::to_string(hi);
  }

  static std::string overflow_text(const Group::Binding& b, std::int64_t first) {
    switch (b.kind) {
      case Group::Kind::RealArray:
      case Group::Kind::IntegerArray:
        return "the values from entry " + std::to_string(first) +
               " run past the end of the array (" + range_text(b.lo, b.hi) + ")";
      case Group::Kind::RealList:
        return "the values from entry " + std::to_string(first) +
               " run past the largest list size " + std::to_string(b.max_size);
      default:
        return "takes a single value but several are given";
    }
  }

  // Checks one value against its key's type; a text lands in `text` (only scalars take texts).
  static std::optional<std::string> convert(const Group::Binding& b, const Token& t, Value& v,
                                            std::string& text) {
    switch (b.kind) {
      case Group::Kind::Real:
      case Group::Kind::RealArray:
      case Group::Kind::RealList: {
        if (t.kind != Tok::Word) return describe(t) + " is not a real number";
        const ParseStatus status = parse_real(t.text, v.real);
        if (status == ParseStatus::Range) return show(t.text) + " is out of the range of a double";
        if (status != ParseStatus::Ok) return show(t.text) + " is not a real number";
        return std::nullopt;
      }
      case Group::Kind::Integer:
      case Group::Kind::IntegerArray: {
        if (t.kind != Tok::Word) return describe(t) + " is not an integer";
        const ParseStatus status = parse_int(t.text, v.integer);
        if (status == ParseStatus::Range) return show(t.text) + " does not fit a 32-bit integer";
        if (status != ParseStatus::Ok) return show(t.text) + " is not an integer";
        return std::nullopt;
      }
      case Group::Kind::Boolean:
        if (t.kind != Tok::Word || !parse_bool(t.text, v.boolean)) {
          return describe(t) + " is not a logical value (T, F, .TRUE. or .FALSE.)";
        }
        return std::nullopt;
      case Group::Kind::Text:
        if (t.kind == Tok::Word && !is_plain_word(t.text)) {
          return "unquoted text " + show(t.text) + " must be put in quotes";
        }
        text = t.text;
        return std::nullopt;
    }
    return std::nullopt;
  }

  static void store(Group::Binding& b, std::int64_t first, const std::vector<Value>& values,
                    const std::string& text) {
    const Value& v0 = values.front();
    switch (b.kind) {
      case Group::Kind::Real:
        *static_cast<double*>(b.target) = v0.real;
        return;
      case Group::Kind::Integer:
        *static_cast<int*>(b.target) = v0.integer;
        return;
      case Group::Kind::Boolean:
        *static_cast<bool*>(b.target) = v0.boolean;
        return;
      case Group::Kind::Text:
        *static_cast<std::string*>(b.target) = text;
        return;
      case Group::Kind::RealArray: {
        double* at = static_cast<double*>(b.target) + (first - b.lo);
        for (const Value& v : values) at = std::fill_n(at, v.repeat, v.real);
        return;
      }
      case Group::Kind::IntegerArray: {
        int* at = static_cast<int*>(b.target) + (first - b.lo);
        for (const Value& v : values) at = std::fill_n(at, v.repeat, v.integer);
        return;
      }
      case Group::Kind::RealList: {
        auto& list = *static_cast<std::vector<double>*>(b.target);
        std::int64_t total = 0;
        for (const Value& v : values) total += v.repeat;
        const auto needed = static_cast<std::size_t>(first - 1 + total);
        if (list.size() < needed) list.resize(needed, 0.0);
        auto at = list.begin() + (first - 1);
        for (const Value& v : values) at = std::fill_n(at, v.repeat, v.real);
        return;
      }
    }
  }

  std::streambuf& sb_;
  Lexer lex_;
  std::deque<Token> ahead_;  // deque: references from peek stay valid while more is read
  std::string name_;
  Group& g_;
};

}  // namespace detail

void Group::bind(std::string_view key, Kind kind, void* target, int lo, int hi,
                 std::size_t max_size) {
  if (find(key) != nullptr) {
    throw std::invalid_argument("namelist key bound twice: " + std::string(key));
  }
  if (hi < lo) throw std::invalid_argument("namelist array with hi < lo: " + std::string(key));
  bindings_.push_back(Binding{to_upper(key), kind, target, lo, hi, max_size, false});
}

void Group::real(std::string_view key, double& v) {
  bind(key, Kind::Real, &v, 1, 1, 0);
}
void Group::integer(std::string_view key, int& v) {
  bind(key, Kind::Integer, &v, 1, 1, 0);
}
void Group::boolean(std::string_view key, bool& v) {
  bind(key, Kind::Boolean, &v, 1, 1, 0);
}
void Group::text(std::string_view key, std::string& v) {
  bind(key, Kind::Text, &v, 1, 1, 0);
}

void Group::real_array(std::string_view key, double* first, int lo, int hi) {
  bind(key, Kind::RealArray, first, lo, hi, 0);
}

void Group::integer_array(std::string_view key, int* first, int lo, int hi) {
  bind(key, Kind::IntegerArray, first, lo, hi, 0);
}

void Group::real_list(std::string_view key, std::vector<double>& v, std::size_t max_size) {
  // List indices are read as 32-bit integers.
  bind(key, Kind::RealList, &v, 1, 1, std::min<std::size_t>(max_size, INT_MAX));
}

Group::Binding* Group::find(std::string_view key) {
  for (Binding& b : bindings_) {
    if (same_ignoring_case(b.key, key)) return &b;
  }
  return nullptr;
}

const Group::Binding* Group::find(std::string_view key) const {
  return const_cast<Group*>(this)->find(key);
}

bool Group::given(std::string_view key) const {
  const Binding* b = find(key);
  return b != nullptr && b->given;
}

bool find_group(std::istream& in, std::string_view name) {
  std::streambuf* sb = in.rdbuf();
  if (sb == nullptr) {
    in.setstate(std::ios_base::failbit);
    return false;
  }
  const std::streampos unknown(std::streamoff(-1));
  std::string line;
  line.reserve(kLineLength);
  for (;;) {
    const std::streampos start = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (!read_line(*sb, line)) {
      in.clear();
      return false;
    }
    if (!is_header(line, name)) continue;
    if (start == unknown || sb->pubseekpos(start, std::ios_base::in) != start) {
      in.setstate(std::ios_base::failbit);  // a stream that cannot step back cannot be read
      return false;
    }
    in.clear();
    return true;
  }
}

std::vector<GroupLine> group_lines(std::istream& in, long long first_line) {
  std::vector<GroupLine> out;
  std::streambuf* sb = in.rdbuf();
  if (sb == nullptr) return out;
  std::string line;
  line.reserve(kLineLength);
  for (long long n = first_line; read_line(*sb, line); ++n) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || (line[first] != '&' && line[first] != '$')) continue;
    const std::string_view rest = std::string_view(line).substr(first + 1);
    const std::size_t end = rest.find_first_of(" \t\r");
    GroupLine g;
    g.line = n;
    g.word = std::string(rest.substr(0, end));
    g.alone = end == std::string_view::npos ||
              rest.find_first_not_of(" \t\r", end) == std::string_view::npos;
    out.push_back(std::move(g));
  }
  in.clear();
  return out;
}

std::optional<std::string> read_group(std::istream& in, std::string_view name, Group& g) {
  std::streambuf* sb = in.rdbuf();
  if (sb == nullptr) return "group &" + std::string(name) + ": no stream to read";
  detail::GroupParser parser(*sb, name, g);
  return parser.run();
}

}  // namespace tessola::nml
