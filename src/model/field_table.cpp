#include "model/field_table.hpp"

#include <algorithm>

#include "common/threads.hpp"

namespace tessola {

namespace {

// On a large mesh the cells are cut into one range per thread, each range copying every field
// of the table. A range of a field is one contiguous block of memory, copied (or zeroed) as a
// block at the speed of the memory rather than element by element.
template <class Field, std::size_t N>
void copy_to_start(Fields& f, int ncells, int light,
                   const std::array<FieldEntry<Field>, N>& table) {
  for_row_blocks(
      1, ncells, static_cast<std::size_t>(ncells),
      [&](int lo, int hi) {
        for (const auto& e : table) {
          if (e.start == nullptr) continue;
          Field& q = f.*e.field;
          Field& qn = f.*e.start;
          const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
          std::copy_n(&q[lo], n, &qn[lo]);
        }
      },
      light);
}

template <class Field, std::size_t N>
void restore_from_start(Fields& f, int ncells, int light,
                        const std::array<FieldEntry<Field>, N>& table) {
  for_row_blocks(
      1, ncells, static_cast<std::size_t>(ncells),
      [&](int lo, int hi) {
        for (const auto& e : table) {
          if (e.start == nullptr) continue;
          Field& q = f.*e.field;
          const Field& qn = f.*e.start;
          const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
          if (e.velocity)
            std::fill_n(&q[lo], n, 0);
          else
            std::copy_n(&qn[lo], n, &q[lo]);
        }
      },
      light);
}

}  // namespace

void take_start_of_cycle_copies(Fields& f, int ncells, int light_pass_cells) {
  copy_to_start(f, ncells, light_pass_cells, kRealFields);
  copy_to_start(f, ncells, light_pass_cells, kIntFields);
}

void restore_start_of_cycle(Fields& f, int ncells, int light_pass_cells) {
  restore_from_start(f, ncells, light_pass_cells, kRealFields);
  restore_from_start(f, ncells, light_pass_cells, kIntFields);
}

void keep_paddle_history(Geometry& g, Fields& f) {
  const std::size_t n = static_cast<std::size_t>(g.ncells);
  auto older = [&](const auto& e) { std::copy_n(&(f.*e.n)[1], n, &(f.*e.nn)[1]); };
  older(kPaddleOlderF);
  older(kPaddleOlderNf);
  for (const GeometryHistory& e : kPaddleGeometry) {
    std::copy_n(&(f.*e.n)[1], n, &(f.*e.nn)[1]);
    std::copy_n(&(g.*e.now)[1], n, &(f.*e.n)[1]);
  }
}

void restore_paddle_history(Geometry& g, Fields& f) {
  const std::size_t n = static_cast<std::size_t>(g.ncells);
  auto back = [&](const auto& e) { std::copy_n(&(f.*e.nn)[1], n, &(f.*e.n)[1]); };
  back(kPaddleOlderF);
  back(kPaddleOlderNf);
  for (const GeometryHistory& e : kPaddleGeometry) {
    std::copy_n(&(f.*e.n)[1], n, &(g.*e.now)[1]);
    std::copy_n(&(f.*e.nn)[1], n, &(f.*e.n)[1]);
  }
}

}  // namespace tessola
