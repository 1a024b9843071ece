// Date stamps, premature termination and the error stop.
#pragma once

#include <string>
#include <string_view>

#include "model/model.hpp"

namespace tessola {

// A 32-character stamp "Www DD Mmm YY hh:mm:ss.mmm" followed by six blanks;
// all blanks when year is 0 (a clock that reports no date).
std::string stamp_from(int year, int month, int day, int hour, int minute, int second,
                       int millisecond);
// Fills `buffer` from the local wall clock.
void make_stamp(std::string& buffer);
// Characters 5-13 (date) and 15-22 (time) of a stamp.
std::string stamp_date(const std::string& stamp);
std::string stamp_time(const std::string& stamp);

// Writes one console line: the leading blank of free-format output, then text.
void say(Model& m, std::string_view text);

// Prints the premature-termination line and raises stop_run; the run goes on
// to the end of the cycle and then through the normal termination, and the
// process exits with status 3 (stopped_early is set).
void kill_run(Model& m, std::string_view stage);

// Prints the error lines and ends the run at once (throws StopExecution,
// which main turns into exit status 1).
[[noreturn]] void error_stop(Model& m, std::string_view stage);

// Processor time of the process (user plus system), in seconds.
double cpu_seconds();

}  // namespace tessola
