// The number of threads a run uses. A run is reproducible everywhere with one thread, and the
// threaded passes give the same bits with any number, so the count is only a matter of speed:
// TESSOLA_THREADS, else OMP_NUM_THREADS, else 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Grids smaller than this run their passes on one thread: a pass over them is shorter than the
// cost of waking the others. (Which passes are shared never changes a result.)
inline constexpr int kThreadedCells = 8192;

// Light passes, a few operations per cell (copies, vector updates, the multigrid's sweeps and
// transfers), take about a nanosecond a cell; a thread that sleeps between passes takes
// some ten microseconds to wake and meet the others at the end. They are shared only on
// grids this large, where half the pass outlasts that.
inline constexpr int kThreadedLightCells = 65536;

// The size asked for by TESSOLA_LIGHT_PASS_CELLS (null or blank: kThreadedLightCells), a
// whole number from 1 to kMaxLightPassCells; anything else gives nullopt. A machine whose
// threads wake fast (spinning waits, idle cores) may share light passes on smaller grids.
inline constexpr int kMaxLightPassCells = 1 << 30;
std::optional<int> light_pass_cells_from(const char* value);

// How many consecutive row blocks a pass over `rows` rows of a grid of `cells` cells is cut
// into: one per thread on a grid of at least `min_cells`, else one.
inline int row_blocks(int rows, std::size_t cells, int min_cells = kThreadedCells) {
  if (cells < static_cast<std::size_t>(min_cells) || rows < 2) return 1;
  return std::max(1, std::min(threads_in_use(), rows));
}

// Runs body(jlo, jhi) over the rows jbeg..jend cut into consecutive blocks, one block per
// thread on a large grid. For passes whose rows are independent: each row writes only its
// own cells from values no row of the same pass writes, so the cut changes no bit. An
// exception thrown in a block is thrown again after the pass (the first block's first).
template <class Body>
void for_row_blocks(int jbeg, int jend, std::size_t cells, Body&& body,
                    int min_cells = kThreadedCells) {
  const int rows = jend - jbeg + 1;
  const int blocks = row_blocks(rows, cells, min_cells);
  if (blocks == 1) {
    if (rows > 0) body(jbeg, jend);
    return;
  }
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(blocks));
#pragma omp parallel for schedule(static, 1) num_threads(blocks)
  for (int b = 0; b < blocks; ++b) {
    try {
      body(jbeg + rows * b / blocks, jbeg + rows * (b + 1) / blocks - 1);
    } catch (...) {
      failed[static_cast<std::size_t>(b)] = std::current_exception();
    }
  }
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

// As for_row_blocks, for a pass that may write messages: body(jlo, jhi, out). Each block
// writes to a buffer of its own, and the buffers reach `out` in row order, so the messages
// come in the order of a walk on one thread. A block that fails passes on its messages and
// those of the blocks before it.
template <class Body>
void for_row_blocks(int jbeg, int jend, std::size_t cells, std::ostream& out, Body&& body) {
  const int rows = jend - jbeg + 1;
  const int blocks = row_blocks(rows, cells);
  if (blocks == 1) {
    if (rows > 0) body(jbeg, jend, out);
    return;
  }
  std::vector<std::ostringstream> text(static_cast<std::size_t>(blocks));
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(blocks));
#pragma omp parallel for schedule(static, 1) num_threads(blocks)
  for (int b = 0; b < blocks; ++b) {
    const std::size_t k = static_cast<std::size_t>(b);
    try {
      body(jbeg + rows * b / blocks, jbeg + rows * (b + 1) / blocks - 1, text[k]);
    } catch (...) {
      failed[k] = std::current_exception();
    }
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::string s = text[k].str();
    if (!s.empty()) out << s;
    if (failed[k]) std::rethrow_exception(failed[k]);
  }
}

}  // namespace tessola
