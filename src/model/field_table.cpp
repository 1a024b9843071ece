#include "model/field_table.hpp"

namespace tessola {

namespace {

template <class Field, std::size_t N>
void copy_to_start(Fields& f, int ncells, const std::array<FieldEntry<Field>, N>& table) {
  for (const auto& e : table) {
    if (e.start == nullptr) continue;
    Field& q = f.*e.field;
    Field& qn = f.*e.start;
    for (int ij = 1; ij <= ncells; ++ij) qn[ij] = q[ij];
    if (e.velocity)
      for (int ij = 1; ij <= ncells; ++ij) q[ij] = 0;
  }
}

template <class Field, std::size_t N>
void restore_from_start(Fields& f, int ncells, const std::array<FieldEntry<Field>, N>& table) {
  for (const auto& e : table) {
    if (e.start == nullptr) continue;
    Field& q = f.*e.field;
    const Field& qn = f.*e.start;
    if (e.velocity)
      for (int ij = 1; ij <= ncells; ++ij) q[ij] = 0;
    else
      for (int ij = 1; ij <= ncells; ++ij) q[ij] = qn[ij];
  }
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
