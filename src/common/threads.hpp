// The number of threads a run uses. A run is reproducible everywhere with one thread, and the
// threaded passes give the same bits with any number, so the count is only a matter of speed:
// TESSOLA_THREADS, else OMP_NUM_THREADS, else 1.
#pragma once

#include <optional>

namespace tessola {

// The count asked for by the two environment values (null: not set). An empty value counts as
// not set; a value that is not a whole number from 1 to kMaxThreads gives nullopt. For
// OMP_NUM_THREADS only its first entry counts (it may list one count per nesting level).
inline constexpr int kMaxThreads = 1024;
std::optional<int> thread_count_from(const char* tessola_threads, const char* omp_num_threads);

// Sets the count for the threaded passes (nothing without OpenMP).
void use_threads(int count);

// The count the threaded passes will use.
int threads_in_use();

}  // namespace tessola
