// The key reference printed from the group table: docs/case-file.md is this
// text, and a test compares the two.
#include <charconv>
#include <string>

#include "input/groups.hpp"

namespace tessola {

namespace {

std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string shortest(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A default that is a single-precision constant widened to double shows both.
std::string real_text(double v) {
  const float f = static_cast<float>(v);
  const std::string d = shortest(v);
  if (static_cast<double>(f) == v && shortest(f) != d)
    return shortest(f) + " (single precision: " + d + ")";
  return d;
}

const char* type_text(KeyType t) {
  switch (t) {
    case KeyType::Real:
      return "real";
    case KeyType::Integer:
      return "integer";
    case KeyType::Logical:
      return "logical";
    case KeyType::Text:
      return "text";
    case KeyType::SideReals:
      return "real(1:4)";
    case KeyType::SensorReals:
      return "real(1:300)";
  }
  return "";
}

std::string default_text(const KeyDef& k, const Params& p) {
  switch (k.type) {
    case KeyType::Real:
      return real_text(p.*k.real);
    case KeyType::Integer:
      return std::to_string(p.*k.integer);
    case KeyType::Logical:
      return p.*k.logical ? "T" : "F";
    case KeyType::Text:
      return "'" + p.*k.text + "'";
    case KeyType::SideReals: {
      std::string s;
      for (int e = 1; e <= 4; ++e) s += (e > 1 ? ", " : "") + real_text((p.*k.sides)[e]);
      return s;
    }
    case KeyType::SensorReals: {
      const SensorTable& t = p.*k.sensors;
      for (int e = 2; e <= kMaxSensors; ++e)
        if (t[e] != t[1]) return "see the source";
      return "all " + real_text(t[1]);
    }
  }
  return "";
}

std::string accepted_text(const KeyDef& k) {
  const Rule& r = k.rule;
  std::string s;
  switch (r.check) {
    case Check::None:
      s = k.type == KeyType::Logical ? "T or F" : "any";
      break;
    case Check::NonNegative:
      s = "≥ 0";
      break;
    case Check::Positive:
      s = "> 0";
      break;
    case Check::Unit:
      s = "0 to 1";
      break;
    case Check::PositiveUnit:
      s = "above 0, at most 1";
      break;
    case Check::Half:
      s = "0 to 0.5";
      break;
    case Check::PositiveHalf:
      s = "above 0, at most 0.5";
      break;
    case Check::BeforeEnd:
      s = "0 to `TWFIN`";
      break;
    case Check::Binary:
      s = "0 or 1";
      break;
    case Check::AtLeastOne:
      s = "≥ 1";
      break;
    case Check::SensorCount:
      s = "0 to 300";
      break;
    case Check::Codes:
      for (int c : r.codes) s += (s.empty() ? "" : ", ") + std::to_string(c);
      break;
    case Check::Words:
      for (const char* w : r.words) s += (s.empty() ? "'" : ", '") + std::string(w) + "'";
      break;
  }
  if (k.note) s += "; " + std::string(k.note);
  return s;
}

}  // namespace

std::string case_file_reference() {
  const Params defaults;
  std::string out;
  out +=
      "# Case-file keys\n"
      "\n"
      "<!-- Printed by tessola-case-reference from the key table that the case-file reader "
      "and its checks use (src/input/groups.cpp); a test fails when this file differs. "
      "Regenerate with: build/tessola-case-reference > docs/case-file.md -->\n"
      "\n"
      "A case file starts with a title line (its first word is kept). Parameter groups follow "
      "in any order, with free text between them. A group starts on a line holding only `&` "
      "(or `$`) and its name, letter case ignored, and ends at the next `/`. Inside a group, "
      "`KEY = value` assignments are separated by commas, blanks or line ends; `!` starts a "
      "comment. Values: integers; reals (`1.5`, `1e-3`, `2.5D0`); logicals `T`, `F`, `.TRUE.`, "
      "`.FALSE.`; texts in quotes (a plain word needs none); lists for array keys "
      "(`XOUT_FS = 0.1, 0.2` or `XOUT_FS(3) = 0.3`) with `r*value` repeats. Keyword texts are "
      "compared exactly, letter case included.\n"
      "\n"
      "A group that is absent keeps its defaults (the run says so); a key that is not given "
      "keeps its default. The run refuses, before it starts: a group name that is none of "
      "the nineteen below, a group given twice, text after the group name on its line, an "
      "unknown key, a value of the wrong type, and any value outside the accepted range, "
      "with a line naming the key (`FATAL ERROR in <group> namelist: <key>= <value> ...`).\n";
  for (const GroupDef& g : case_groups()) {
    out += "\n## " + std::string(g.name) + "\n\n";
    std::string about = g.about;
    if (!about.empty() && about[0] >= 'a' && about[0] <= 'z')
      about[0] = static_cast<char>(about[0] - 'a' + 'A');
    out += about + ". Messages name the group `" + g.label + "`.\n\n";
    out += "| Key | Type | Default | Accepted | Meaning |\n";
    out += "|---|---|---|---|---|\n";
    for (const KeyDef& k : g.keys) {
      out += "| `" + std::string(k.name) + "` | " + type_text(k.type) + " | " +
             default_text(k, defaults) + " | " + accepted_text(k) + " | " + k.meaning + " |\n";
    }
  }
  return out;
}

}  // namespace tessola
