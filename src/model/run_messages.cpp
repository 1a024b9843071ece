#include "model/run_messages.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/errors.hpp"

namespace tessola {

std::string stamp_from(int year, int month, int day, int hour, int minute, int second,
                       int millisecond) {
  std::string s(32, ' ');
  if (year == 0) return s;
  // Weekday by the congruence that counts January and February as months 13
  // and 14 of the previous year; 0 is Sunday.
  const int y = month < 3 ? year - 1 : year;
  const int w = ((month < 3 ? 156 : 0) + 13 * month - 27) / 5 + day + y + y / 4 - y / 100 + y / 400;
  static const char* kDays = "SunMonTueWedThuFriSat";
  static const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int yy = year - 2000;
  if (year < 2000) yy += 100;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3s %02d %.3s %02d %02d:%02d:%02d.%03d", kDays + 3 * (w % 7),
                day, kMonths + 3 * (month - 1), yy, hour, minute, second, millisecond);
  s.replace(0, 26, buf, 26);
  return s;
}

void make_stamp(std::string& buffer) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  const int ms =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) {
    buffer = stamp_from(0, 0, 0, 0, 0, 0, 0);
    return;
  }
  buffer = stamp_from(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                      tm.tm_sec, ms);
}

std::string stamp_date(const std::string& stamp) {
  return stamp.substr(4, 9);
}
std::string stamp_time(const std::string& stamp) {
  return stamp.substr(14, 8);
}

void say(Model& m, std::string_view text) {
  m.con() << ' ' << text << '\n';
}

void kill_run(Model& m, std::string_view stage) {
  std::string stamp(32, ' ');
  make_stamp(stamp);
  say(m, std::string(" Kill TESSOLA terminated prematurely in ") + std::string(stage) + " on " +
             stamp_date(stamp) + " at " + stamp_time(stamp));
  say(m, "");
  m.run.stop_run = true;
  m.run.stopped_early = true;
}

void error_stop(Model& m, std::string_view stage) {
  std::string name(stage);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  say(m, " TESSOLA: ERROR in " + name);
  std::string stamp(32, ' ');
  make_stamp(stamp);
  say(m, " Stop_execution: TESSOLA terminated prematurely in " + std::string(stage) + " on " +
             stamp_date(stamp) + " at " + stamp_time(stamp));
  say(m, "");
  m.con().flush();
  throw StopExecution(name);
}

double cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1.0e-6;
}

}  // namespace tessola
