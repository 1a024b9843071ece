#include "common/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tessola {

namespace {

[[noreturn]] void bad(const std::string& what) {
  throw std::invalid_argument(what);
}

std::string stars(int w) {
  return std::string(static_cast<std::size_t>(w), '*');
}

std::string right_justify(const std::string& s, int w) {
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// to_chars of a non-negative finite value with a fixed precision; the
// result is exact decimal rounding of the binary value, ties to even.
std::string digits_of(double a, std::chars_format how, int precision) {
  // 1.8e308 in fixed notation with up to a few hundred decimals fits easily.
  char buf[1200];
  auto r = std::to_chars(buf, buf + sizeof buf, a, how, precision);
  if (r.ec != std::errc())
    bad("real editing: precision " + std::to_string(precision) + " too large");
  return std::string(buf, r.ptr);
}

// NaN and infinities, laid out as the gfortran runtime does for F and E.
std::string non_finite(double v, int w) {
  if (w < 3) return stars(w);
  if (std::isnan(v)) return right_justify("NaN", w);
  if (std::signbit(v)) {
    if (w == 3) return stars(w);
    return right_justify(w > 8 ? "-Infinity" : "-Inf", w);
  }
  return right_justify(w > 7 ? "Infinity" : "Inf", w);
}

// Common tail of F and E editing: sign, optional leading zero, width check.
// `before` holds the digits before the point (empty when there are none).
std::string assemble(bool negative, const std::string& before, const std::string& after,
                     const std::string& exponent, int w) {
  const bool sign = negative;  // no plus sign: the processor's default
  int len = static_cast<int>(before.size() + 1 + after.size() + exponent.size()) + (sign ? 1 : 0);
  const bool lead_zero = before.empty() && len < w;
  if (lead_zero) ++len;
  if (len > w || w == 1 || (w == 2 && sign)) return stars(w);
  std::string s;
  s.reserve(static_cast<std::size_t>(w));
  s.append(static_cast<std::size_t>(w - len), ' ');
  if (sign) s += '-';
  if (lead_zero) s += '0';
  s += before;
  s += '.';
  s += after;
  s += exponent;
  return s;
}

std::string edit_F(double v, int w, int d, int k) {
  if (w < 1 || d < 0) bad("F" + std::to_string(w) + "." + std::to_string(d) + ": invalid field");
  if (!std::isfinite(v)) return non_finite(v, w);
  const int precision = d + k;
  if (precision < 0)
    bad("F" + std::to_string(w) + "." + std::to_string(d) + " after scale factor " +
        std::to_string(k) + "P: rounds left of the point");
  // The scale factor multiplies by 10^k: round |v| to d+k decimals, then
  // move the point k places to the right (exact, it is decimal).
  const std::string txt = digits_of(std::fabs(v), std::chars_format::fixed, precision);
  const std::size_t dot = txt.find('.');
  std::string ip = txt.substr(0, dot);
  std::string fp = dot == std::string::npos ? std::string() : txt.substr(dot + 1);
  if (k > 0) {
    ip += fp.substr(0, static_cast<std::size_t>(k));
    fp.erase(0, static_cast<std::size_t>(k));
  } else if (k < 0) {
    const std::size_t n = static_cast<std::size_t>(-k);
    if (ip.size() < n) ip.insert(0, n - ip.size(), '0');
    fp.insert(0, ip.substr(ip.size() - n));
    ip.erase(ip.size() - n);
  }
  const std::size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? std::string() : ip.substr(nz);
  return assemble(std::signbit(v), ip, fp, "", w);
}

std::string edit_E(double v, int w, int d, int k) {
  if (w < 1 || d < 0) bad("E" + std::to_string(w) + "." + std::to_string(d) + ": invalid field");
  if (!(-d < k && k < d + 2))
    bad("E" + std::to_string(w) + "." + std::to_string(d) + " cannot take scale factor " +
        std::to_string(k) + "P");
  if (!std::isfinite(v)) return non_finite(v, w);
  const int sig = k <= 0 ? d + k : d + 1;
  std::string digits;
  int exp10 = 0;  // value = 0.digits * 10^exp10
  if (v == 0.0) {
    digits.assign(static_cast<std::size_t>(sig), '0');
    exp10 = k;  // printed exponent 0 whatever the scale factor
  } else {
    const std::string txt = digits_of(std::fabs(v), std::chars_format::scientific, sig - 1);
    const std::size_t e = txt.find('e');
    for (std::size_t i = 0; i < e; ++i)
      if (txt[i] != '.') digits += txt[i];
    exp10 = std::atoi(txt.c_str() + e + 1) + 1;
  }
  std::string before, after;
  if (k <= 0) {
    after.assign(static_cast<std::size_t>(-k), '0');
    after += digits;
  } else {
    before = digits.substr(0, static_cast<std::size_t>(k));
    after = digits.substr(static_cast<std::size_t>(k));
  }
  const int e = exp10 - k;
  const int ae = std::abs(e);
  if (ae > 999) return stars(w);
  std::string exponent;
  if (ae <= 99) exponent = "E";
  exponent += e < 0 ? '-' : '+';
  const std::string num = std::to_string(ae);
  exponent.append((ae <= 99 ? 2 : 3) - num.size(), '0');
  exponent += num;
  return assemble(std::signbit(v), before, after, exponent, w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Primitive edit descriptors

std::string fmt_I(long long v, int w, int m) {
  if (w < 0) bad("I" + std::to_string(w) + ": invalid width");
  const unsigned long long mag =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = std::to_string(mag);
  if (m == 0 && v == 0) digits.clear();
  if (m > 0 && static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  if (v < 0) digits.insert(0, 1, '-');
  if (w == 0) return digits;
  if (static_cast<int>(digits.size()) > w) return stars(w);
  return right_justify(digits, w);
}

std::string fmt_F(double v, int w, int d) {
  return edit_F(v, w, d, 0);
}

std::string fmt_E(double v, int w, int d) {
  if (d < 1) bad("E" + std::to_string(w) + "." + std::to_string(d) + ": needs at least one digit");
  return edit_E(v, w, d, 0);
}

std::string fmt_1PE(double v, int w, int d) {
  return edit_E(v, w, d, 1);
}

std::string fmt_X(int n) {
  if (n < 0) bad(std::to_string(n) + "X: negative count");
  return std::string(static_cast<std::size_t>(n), ' ');
}

// ---------------------------------------------------------------------------
// Format texts: parser

namespace {

using Node = Format::Node;
using Kind = Node::Kind;

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::vector<Node> parse() {
    skip();
    if (!eat('(')) fail("must begin with '('");
    std::vector<Node> nodes = list();
    if (!eat(')')) fail("missing ')'");
    skip();
    if (pos_ != s_.size()) fail("text after the closing ')'");
    return nodes;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;

  [[noreturn]] void fail(const std::string& what) const {
    bad("format \"" + std::string(s_) + "\": " + what + " (at column " + std::to_string(pos_ + 1) +
        ")");
  }
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip();
    if (pos_ >= s_.size()) return '\0';
    const char c = s_[pos_];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  bool digit_next() {
    const char c = peek();
    return c >= '0' && c <= '9';
  }
  // Unsigned number, blanks inside it ignored as Fortran does; -1 if absent.
  int number() {
    if (!digit_next()) return -1;
    long long n = 0;
    while (digit_next()) {
      n = n * 10 + (s_[pos_++] - '0');
      if (n > 100000000) fail("number too large");
    }
    return static_cast<int>(n);
  }
  int required(const char* what) {
    const int n = number();
    if (n < 0) fail(std::string("expected ") + what);
    return n;
  }

  std::vector<Node> list() {
    std::vector<Node> nodes;
    if (peek() == ')') return nodes;  // "()" is an empty record
    for (;;) {
      nodes.push_back(item());
      const Kind last = nodes.back().kind;
      const char c = peek();
      if (c == ')') return nodes;
      if (c == ',') {
        ++pos_;
        if (peek() == ')') fail("',' before ')'");
        continue;
      }
      // Fortran lets the comma go after kP and around slashes and colons.
      if (last == Kind::P || last == Kind::Slash || last == Kind::Colon || c == '/' || c == ':')
        continue;
      if (c == '\0') fail("missing ')'");
      fail(std::string("expected ',' or ')' but found '") + s_[pos_] + "'");
    }
  }

  Node item() {
    Node n;
    const bool has_sign = peek() == '-' || peek() == '+';
    const bool minus = has_sign && s_[pos_++] == '-';
    const int count = number();
    if (has_sign && count < 0) fail("sign without a number");
    const char c = peek();
    if (c == '\0') fail("unexpected end");
    if (has_sign && c != 'P') fail("a sign is allowed only before P");
    if (c == 'P') {
      ++pos_;
      if (count < 0) fail("P needs a scale factor before it");
      n.kind = Kind::P;
      n.w = minus ? -count : count;
      return n;
    }
    if (c == 'X') {
      ++pos_;
      if (count < 0) fail("X needs a count before it");
      n.kind = Kind::X;
      n.w = count;
      return n;
    }
    if (c == '\'' || c == '"') {
      if (count >= 0) fail("a repeat count cannot precede quoted text");
      n.kind = Kind::Text;
      n.text = quoted(c);
      return n;
    }
    if (c == ':') {
      if (count >= 0) fail("a repeat count cannot precede ':'");
      ++pos_;
      n.kind = Kind::Colon;
      return n;
    }
    if (count == 0) fail("repeat count 0");
    n.repeat = count < 0 ? 1 : count;
    ++pos_;
    switch (c) {
      case '/':
        n.kind = Kind::Slash;
        return n;
      case '(':
        n.kind = Kind::Group;
        n.group = list();
        if (!eat(')')) fail("missing ')'");
        return n;
      case 'I':
        n.kind = Kind::I;
        n.w = required("a width after I");
        if (eat('.')) n.d = required("a digit count after '.'");
        return n;
      case 'F':
      case 'E':
        n.kind = c == 'F' ? Kind::F : Kind::E;
        if (peek() == 'S' || peek() == 'N') fail(std::string("E") + peek() + " is not supported");
        n.w = required("a width");
        if (n.w == 0) fail("zero width");
        if (!eat('.')) fail("expected '.' and a digit count");
        n.d = required("a digit count after '.'");
        if (c == 'E' && peek() == 'E') fail("exponent widths (Ew.dEe) are not supported");
        return n;
      case 'A':
        n.kind = Kind::A;
        n.w = number();
        if (n.w == 0) fail("A0: zero width");
        return n;
      default:
        --pos_;
        fail(std::string("unknown edit descriptor '") + s_[pos_] + "'");
    }
  }

  std::string quoted(char q) {
    std::string t;
    ++pos_;  // opening quote; blanks inside are kept
    for (;;) {
      if (pos_ >= s_.size()) fail("unterminated quoted text");
      const char c = s_[pos_++];
      if (c == q) {
        if (pos_ < s_.size() && s_[pos_] == q) {
          t += q;
          ++pos_;
          continue;
        }
        return t;
      }
      t += c;
    }
  }
};

bool has_data(const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    if (n.kind == Kind::I || n.kind == Kind::F || n.kind == Kind::E || n.kind == Kind::A)
      return true;
    if (n.kind == Kind::Group && has_data(n.group)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Format texts: writer

const char* kind_name(const FItem& it) {
  switch (it.value.index()) {
    case 0:
      return "an integer";
    case 1:
      return "a real";
    default:
      return "a text";
  }
}

class Writer {
 public:
  Writer(const Format& f, std::span<const FItem> items) : f_(f), items_(items) {}

  bool items_left() const { return next_ < items_.size(); }
  std::size_t consumed() const { return next_; }
  void new_record() {
    out_ += '\n';
    pending_ = 0;
  }
  std::string take() { return std::move(out_); }

  // false: stop, a data descriptor (or colon) found no item left.
  bool run(const std::vector<Node>& nodes, std::size_t from) {
    for (std::size_t i = from; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      switch (n.kind) {
        case Kind::X:
          pending_ += static_cast<std::size_t>(n.w);
          break;
        case Kind::P:
          scale_ = n.w;
          break;
        case Kind::Text:
          put(n.text);
          break;
        case Kind::Colon:
          if (!items_left()) return false;
          break;
        case Kind::Slash:
          for (int r = 0; r < n.repeat; ++r) new_record();
          break;
        case Kind::Group:
          for (int r = 0; r < n.repeat; ++r)
            if (!run(n.group, 0)) return false;
          break;
        default:
          for (int r = 0; r < n.repeat; ++r) {
            if (!items_left()) return false;
            put(edit(n, items_[next_]));
            ++next_;
          }
      }
    }
    return true;
  }

 private:
  const Format& f_;
  std::span<const FItem> items_;
  std::size_t next_ = 0;
  std::size_t pending_ = 0;  // blanks of nX not yet written
  int scale_ = 0;
  std::string out_;

  void put(std::string_view s) {
    out_.append(pending_, ' ');
    pending_ = 0;
    out_ += s;
  }

  [[noreturn]] void mismatch(const char* desc, const char* wants, const FItem& it) const {
    bad("format \"" + f_.text() + "\": " + desc + " needs " + wants + ", item " +
        std::to_string(next_ + 1) + " is " + kind_name(it));
  }

  std::string edit(const Node& n, const FItem& it) const {
    switch (n.kind) {
      case Kind::I:
        if (const auto* v = std::get_if<long long>(&it.value)) return fmt_I(*v, n.w, n.d);
        mismatch("I", "an integer", it);
      case Kind::F:
        if (const auto* v = std::get_if<double>(&it.value)) return edit_F(*v, n.w, n.d, scale_);
        mismatch("F", "a real", it);
      case Kind::E:
        if (const auto* v = std::get_if<double>(&it.value)) return edit_E(*v, n.w, n.d, scale_);
        mismatch("E", "a real", it);
      default: {
        const auto* v = std::get_if<std::string_view>(&it.value);
        if (!v) mismatch("A", "a text", it);
        if (n.w < 0) return std::string(*v);
        const std::size_t w = static_cast<std::size_t>(n.w);
        // Aw keeps the leftmost w characters, or right-justifies a shorter text.
        if (v->size() >= w) return std::string(v->substr(0, w));
        return std::string(w - v->size(), ' ') + std::string(*v);
      }
    }
  }
};

}  // namespace

Format::Format(std::string_view text) : text_(text) {
  nodes_ = Parser(text).parse();
  revert_ = 0;
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].kind == Kind::Group) revert_ = i;
  has_data_ = has_data(nodes_);
}

std::string Format::write(std::span<const FItem> items) const {
  Writer wr(*this, items);
  if (wr.run(nodes_, 0)) {
    if (wr.items_left() && !has_data_)
      bad("format \"" + text_ + "\" has no data edit descriptor for its " +
          std::to_string(items.size()) + " items");
    while (wr.items_left()) {
      const std::size_t before = wr.consumed();
      wr.new_record();
      if (!wr.run(nodes_, revert_)) break;
      if (wr.consumed() == before)
        bad("format \"" + text_ + "\": the part reused for further records has no data edit " +
            "descriptor");
    }
  }
  return wr.take();
}

std::string format_record(std::string_view fmt, std::span<const FItem> items) {
  return Format(fmt).write(items);
}

std::string format_record(std::string_view fmt, std::initializer_list<FItem> items) {
  return Format(fmt).write(items);
}

// ---------------------------------------------------------------------------
// Free-format lines

std::string list_real(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string list_line(std::span<const LItem> items) {
  std::string line = " ";
  bool first = true;
  bool prev_text = false;
  for (const LItem& it : items) {
    std::string piece;
    const auto* text = std::get_if<std::string_view>(&it.value);
    if (text) {
      if (text->empty()) continue;
      piece = *text;
    } else if (const auto* i = std::get_if<long long>(&it.value)) {
      piece = std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&it.value)) {
      piece = list_real(*d);
    } else {
      piece = std::get<bool>(it.value) ? "T" : "F";
    }
    if (!first && !(prev_text && text) && line.back() != ' ' && piece.front() != ' ') line += ' ';
    line += piece;
    first = false;
    prev_text = text != nullptr;
  }
  return line;
}

std::string list_line(std::initializer_list<LItem> items) {
  return list_line(std::span<const LItem>(items.begin(), items.size()));
}

}  // namespace tessola
