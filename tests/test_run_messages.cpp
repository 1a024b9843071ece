/*
 * Checks the fixed-width time stamp and the console text of a run cut short: kill_run sets a stop
 * flag and returns, while error_stop prints and then throws StopExecution.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/errors.hpp"
#include "model/run_messages.hpp"

namespace tessola {
namespace {

TEST(Stamp, FieldsAndWeekday) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
    const char* expected;
  };
  // The weekday is not an input, so it must follow from the date; two rows sit on and just after a
  // leap day.
  const Case cases[] = {
      {2026, 12, 13, 23, 45, 38, 123, "Sun 13 Dec 26 23:45:38.123"},
      {2000, 3, 1, 0, 0, 0, 0, "Wed 01 Mar 00 00:00:00.000"},
      {2024, 2, 29, 7, 5, 9, 7, "Thu 29 Feb 24 07:05:09.007"},
      {1999, 1, 1, 12, 0, 0, 0, "Fri 01 Jan 99 12:00:00.000"},
  };
  for (const Case& c : cases) {
    const std::string s = stamp_from(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    EXPECT_EQ(s.size(), 32u);
    // 26 characters of text plus 6 blanks fill the 32.
    EXPECT_EQ(s, std::string(c.expected) + std::string(6, ' '));
  }
  const std::string s = stamp_from(2026, 12, 13, 23, 45, 38, 123);
  EXPECT_EQ(stamp_date(s), "13 Dec 26");
  EXPECT_EQ(stamp_time(s), "23:45:38");
  // All-zero input gives a blank stamp of unchanged width.
  EXPECT_EQ(stamp_from(0, 0, 0, 0, 0, 0, 0), std::string(32, ' '));
}

TEST(RunMessages, KillRunRaisesStopAndPrintsOneLine) {
  Model m;
  std::ostringstream out;
  m.console = &out;
  kill_run(m, "IMPLCTP");
  EXPECT_TRUE(m.run.stop_run);
  const std::string text = out.str();
  // Searching back from position 0 can match only at the start, making this a prefix test.
  EXPECT_EQ(text.rfind("  Kill TESSOLA terminated prematurely in IMPLCTP on ", 0), 0u) << text;
  EXPECT_NE(text.find(" at "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "\n \n");
}

TEST(RunMessages, ErrorStopPrintsTrimmedStageAndThrows) {
  Model m;
  std::ostringstream out;
  m.console = &out;
  EXPECT_THROW(error_stop(m, "MESH Namelist   "), StopExecution);
  const std::string text = out.str();
  // The newline directly after the name proves the three trailing blanks were dropped.
  EXPECT_EQ(text.rfind("  TESSOLA: ERROR in MESH Namelist\n", 0), 0u) << text;
  EXPECT_NE(text.find("  Stop_execution: TESSOLA terminated prematurely in MESH Namelist"),
            std::string::npos);
}

}  // namespace
}  // namespace tessola
