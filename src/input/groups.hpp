// One entry per parameter group: its name, its message label and stage names,
// the binding of its keys, and its checks.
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
  void fail_keyword(std::string_view key, const std::string& value);
  bool failed() const { return failed_; }
  Model& model() { return m_; }

 private:
  void line(std::string_view key, const std::string& value_text, std::string_view why);
  Model& m_;
  std::string label_;
  bool failed_ = false;
};

struct GroupDef {
  const char* name;         // as found after '&' in the case file
  const char* label;        // in the check messages
  const char* read_stage;   // error_stop stage of a read failure
  const char* check_stage;  // error_stop stage of a failed check
  void (*defaults)(Params&);
  void (*bind)(Params&, nml::Group&);
  void (*check)(const Params&, GroupChecks&);
};

// The nineteen groups in reading order.
std::span<const GroupDef> case_groups();

// Explanations of the check lines.
inline constexpr const char* kMustBeNonNegative = " is invalid; must be >= 0.0!";
inline constexpr const char* kMustBeUnit = " is invalid; must be between 0.0 and 1.0!";
inline constexpr const char* kMustBeHalf = " is invalid; must be between 0.0 and 0.5!";
inline constexpr const char* kMustBePositiveReal = " is invalid; must be > 0.0!";
inline constexpr const char* kMustBePositiveInt = " is invalid; must be > 0!";
inline constexpr const char* kMustBeBeforeEnd = " is invalid; must be between 0.0 and twfin!";
inline constexpr const char* kMustBeBinary = " is invalid; must be betwenn 0 and 1!";

}  // namespace tessola
