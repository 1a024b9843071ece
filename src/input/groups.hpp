// The nineteen parameter groups of the case file as one table: each group's
// name, message label and stage names, and each key with its type, the rule
// its value must satisfy and what it means. The reader binds the keys from
// this table, the validators apply its rules, and the key reference
// (docs/case-file.md) is printed from it, so the three cannot drift apart.
// Defaults live in the group structs of params.hpp; the reference reads them
// from a default-constructed Params through the same member pointers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/namelist.hpp"
#include "model/model.hpp"

namespace tessola {

// Collects the failed checks of one group; each failure prints one line.
class GroupChecks {
 public:
  GroupChecks(Model& m, std::string_view label) : m_(m), label_(label) {}
  // Prints " FATAL ERROR in <label> namelist: <key>= <value><explanation>".
  void fail(std::string_view key, double value, std::string_view why);
  void fail(std::string_view key, int value, std::string_view why);
  void fail(std::string_view key, bool value, std::string_view why);
  void fail_keyword(std::string_view key, const std::string& value);
  bool failed() const { return failed_; }
  Model& model() { return m_; }

 private:
  void line(std::string_view key, const std::string& value_text, std::string_view why);
  Model& m_;
  std::string label_;
  bool failed_ = false;
};

enum class KeyType { Real, Integer, Logical, Text, SideReals, SensorReals };

// What a value must satisfy. Each kind has its message explanation and its
// wording in the reference.
enum class Check {
  None,
  NonNegative,   // >= 0
  Positive,      // > 0
  Unit,          // 0 ... 1
  PositiveUnit,  // above 0, at most 1
  Half,          // 0 ... 0.5
  PositiveHalf,  // above 0, at most 0.5
  BeforeEnd,     // 0 ... TWFIN
  Binary,        // 0 or 1
  AtLeastOne,    // integer >= 1
  Codes,         // one of the listed integer codes
  Words,         // one of the listed keywords, letter case included
  SensorCount,   // 0 ... 300
};

struct Rule {
  Check check = Check::None;
  const char* text = nullptr;  // the key as its message line names it
  std::span<const int> codes{};
  std::span<const char* const> words{};
  const char* why = nullptr;  // explanation, when not the kind's usual one
};

struct KeyDef {
  const char* name;  // as written in the case file
  KeyType type;
  double Params::*real = nullptr;
  int Params::*integer = nullptr;
  bool Params::*logical = nullptr;
  std::string Params::*text = nullptr;
  SideTable Params::*sides = nullptr;
  SensorTable Params::*sensors = nullptr;
  Rule rule{};
  const char* meaning = "";
  const char* note = nullptr;  // a condition checked with other keys (see GroupDef::extra)
};

struct GroupDef {
  const char* name;         // as found after '&' in the case file
  const char* label;        // in the check messages
  const char* read_stage;   // error_stop stage of a read failure
  const char* check_stage;  // error_stop stage of a failed check
  void (*defaults)(Params&);
  std::span<const KeyDef> keys;
  // Checks that involve several keys (described by the keys' notes).
  void (*extra)(const Params&, GroupChecks&) = nullptr;
  const char* about = "";  // one line for the reference
};

// The nineteen groups in reading order.
std::span<const GroupDef> case_groups();

// Binds every key of the group to its variable in p.
void bind_keys(const GroupDef& group, Params& p, nml::Group& g);

// Runs every rule of the group and its extra checks; each failure prints its
// line through `checks`.
void check_keys(const GroupDef& group, const Params& p, GroupChecks& checks);

// The key reference in Markdown: every group and key with its type, default,
// accepted values and meaning.
std::string case_file_reference();

// Explanations of the check lines.
inline constexpr const char* kMustBeNonNegative = " is invalid; must be >= 0.0!";
inline constexpr const char* kMustBeUnit = " is invalid; must be between 0.0 and 1.0!";
inline constexpr const char* kMustBeHalf = " is invalid; must be between 0.0 and 0.5!";
inline constexpr const char* kMustBePositiveReal = " is invalid; must be > 0.0!";
inline constexpr const char* kMustBePositiveInt = " is invalid; must be > 0!";
inline constexpr const char* kMustBeBeforeEnd = " is invalid; must be between 0.0 and twfin!";
inline constexpr const char* kMustBeBinary = " is invalid; must be betwenn 0 and 1!";

}  // namespace tessola
