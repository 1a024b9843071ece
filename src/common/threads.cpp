#include "common/threads.hpp"

#include <string_view>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace tessola {

namespace {

std::optional<int> parse_count(std::string_view v, int most = kMaxThreads) {
  // Surrounding blanks are allowed, as a shell-set value may carry them.
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (v.empty()) return std::nullopt;
  long long n = 0;  // at most 10 times `most` before the check below
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = 10 * n + (c - '0');
    if (n > most) return std::nullopt;
  }
  if (n < 1) return std::nullopt;
  return static_cast<int>(n);
}

bool blank(const char* v) {
  if (!v) return true;
  for (; *v; ++v)
    if (*v != ' ' && *v != '\t') return false;
  return true;
}

}  // namespace

std::optional<int> thread_count_from(const char* tessola_threads, const char* omp_num_threads) {
  if (!blank(tessola_threads)) return parse_count(tessola_threads);
  if (!blank(omp_num_threads)) {
    std::string_view v(omp_num_threads);
    return parse_count(v.substr(0, v.find(',')));
  }
  return 1;
}

void use_threads([[maybe_unused]] int count) {
#ifdef _OPENMP
  omp_set_num_threads(count);
#endif
}

int threads_in_use() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

std::optional<int> light_pass_cells_from(const char* value) {
  if (blank(value)) return kThreadedLightCells;
  return parse_count(value, kMaxLightPassCells);
}

}  // namespace tessola
