#include "model/field_table.hpp"

#include "common/threads.hpp"

namespace tessola {

namespace {

// The copies are element by element, so on a large mesh the cells are cut into one range per
// thread, each range copying every field of the table.
template <class Field, std::size_t N>
void copy_to_start(Fields& f, int ncells, const std::array<FieldEntry<Field>, N>& table) {
  for_light_row_blocks(1, ncells, static_cast<std::size_t>(ncells), [&](int lo, int hi) {
    for (const auto& e : table) {
      if (e.start == nullptr) continue;
      Field& q = f.*e.field;
      Field& qn = f.*e.start;
      for (int ij = lo; ij <= hi; ++ij) qn[ij] = q[ij];
      if (e.velocity)
        for (int ij = lo; ij <= hi; ++ij) q[ij] = 0;
    }
  });
}

template <class Field, std::size_t N>
void restore_from_start(Fields& f, int ncells, const std::array<FieldEntry<Field>, N>& table) {
  for_light_row_blocks(1, ncells, static_cast<std::size_t>(ncells), [&](int lo, int hi) {
    for (const auto& e : table) {
      if (e.start == nullptr) continue;
      Field& q = f.*e.field;
      const Field& qn = f.*e.start;
      if (e.velocity)
        for (int ij = lo; ij <= hi; ++ij) q[ij] = 0;
      else
        for (int ij = lo; ij <= hi; ++ij) q[ij] = qn[ij];
    }
  });
}

}  // namespace

void take_start_of_cycle_copies(Fields& f, int ncells) {
  copy_to_start(f, ncells, kRealFields);
  copy_to_start(f, ncells, kIntFields);
}

void restore_start_of_cycle(Fields& f, int ncells) {
  restore_from_start(f, ncells, kRealFields);
  restore_from_start(f, ncells, kIntFields);
}

}  // namespace tessola
