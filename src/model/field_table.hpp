// One list of the per-cell fields of Fields. Allocation and release walk it,
// and so do the two ends of a cycle: the new-cycle step keeps the start-of-
// cycle copy of every field that has one, and a cycle undone by the time-step
// control restores the fields from those copies. A new field is added here
// once.
#pragma once

#include <array>

#include "model/model.hpp"

namespace tessola {

// When a field is sized.
enum class FieldSize {
  WithFields,    // by allocate_fields, unwritten
  MovingPaddle,  // by allocate_fields, only in a run with a moving paddle
  ByMeshReader,  // with the geometry (F is read from the mesh file)
};

template <class Field>
struct FieldEntry {
  Field Fields::*field;
  FieldSize size = FieldSize::WithFields;
  // Its start-of-cycle copy, or nullptr. A velocity is not restored from
  // its copy but cleared: the momentum step sets every face from the
  // start-of-cycle velocities itself.
  Field Fields::*start = nullptr;
  bool velocity = false;
};

using RealEntry = FieldEntry<RField>;
using IntEntry = FieldEntry<IField>;

inline constexpr FieldSize kPaddle = FieldSize::MovingPaddle;

inline constexpr std::array kRealFields{
    RealEntry{&Fields::F, FieldSize::ByMeshReader, &Fields::Fn},
    RealEntry{&Fields::Fn},
    RealEntry{&Fields::Fnn},
    RealEntry{&Fields::tauxx},
    RealEntry{&Fields::tauxy},
    RealEntry{&Fields::tauyy},
    RealEntry{&Fields::tauxxturb},
    RealEntry{&Fields::tauxyturb},
    RealEntry{&Fields::tauyyturb},
    RealEntry{&Fields::tempU},
    RealEntry{&Fields::tempV},
    RealEntry{&Fields::U, FieldSize::WithFields, &Fields::Un, true},
    RealEntry{&Fields::V, FieldSize::WithFields, &Fields::Vn, true},
    RealEntry{&Fields::Un},
    RealEntry{&Fields::Vn},
    RealEntry{&Fields::p, FieldSize::WithFields, &Fields::pn},
    RealEntry{&Fields::pn},
    RealEntry{&Fields::k, FieldSize::WithFields, &Fields::kn},
    RealEntry{&Fields::Ep, FieldSize::WithFields, &Fields::Epn},
    RealEntry{&Fields::NuT, FieldSize::WithFields, &Fields::NuTn},
    RealEntry{&Fields::kn},
    RealEntry{&Fields::Epn},
    RealEntry{&Fields::NuTn},
    RealEntry{&Fields::uu, FieldSize::WithFields, &Fields::uun},
    RealEntry{&Fields::vv, FieldSize::WithFields, &Fields::vvn},
    RealEntry{&Fields::ww, FieldSize::WithFields, &Fields::wwn},
    RealEntry{&Fields::uv, FieldSize::WithFields, &Fields::uvn},
    RealEntry{&Fields::uun},
    RealEntry{&Fields::vvn},
    RealEntry{&Fields::wwn},
    RealEntry{&Fields::uvn},
    RealEntry{&Fields::ACn, kPaddle},
    RealEntry{&Fields::ARn, kPaddle},
    RealEntry{&Fields::ATn, kPaddle},
    RealEntry{&Fields::ACnn, kPaddle},
    RealEntry{&Fields::ARnn, kPaddle},
    RealEntry{&Fields::ATnn, kPaddle},
};

inline constexpr std::array kIntFields{
    IntEntry{&Fields::face_materials},
    IntEntry{&Fields::sensorcol},
    IntEntry{&Fields::nf, FieldSize::WithFields, &Fields::nfn},
    IntEntry{&Fields::nfn},
    IntEntry{&Fields::nfnn},
    IntEntry{&Fields::nfside},
};

// A moving paddle changes the open fractions every cycle, and a repeated cycle must put the
// paddle back where it was: the open fractions keep their values of the last two cycle starts,
// and F and the flags a start-of-cycle copy one cycle older.
struct GeometryHistory {
  RField Geometry::*now;
  RField Fields::*n;   // at the start of this cycle, before the paddle moved
  RField Fields::*nn;  // at the start of the cycle before
};
inline constexpr std::array kPaddleGeometry{
    GeometryHistory{&Geometry::AC, &Fields::ACn, &Fields::ACnn},
    GeometryHistory{&Geometry::AR, &Fields::ARn, &Fields::ARnn},
    GeometryHistory{&Geometry::AT, &Fields::ATn, &Fields::ATnn},
};
template <class Field>
struct OlderCopy {
  Field Fields::*n;
  Field Fields::*nn;
};
inline constexpr OlderCopy<RField> kPaddleOlderF{&Fields::Fn, &Fields::Fnn};
inline constexpr OlderCopy<IField> kPaddleOlderNf{&Fields::nfn, &Fields::nfnn};

// Before the paddle moves: every history moves one cycle back (nn <- n, and n <- the geometry
// now).
void keep_paddle_history(Geometry& g, Fields& f);

// A repeated cycle: the geometry and the start-of-cycle copies of F and the flags go back one
// cycle (now <- n <- nn; Fn <- Fnn, nfn <- nfnn).
void restore_paddle_history(Geometry& g, Fields& f);

// Keeps the start-of-cycle copy of every field that has one. The velocities
// keep their values: the momentum step sets every face from Un, Vn before
// anything reads U or V again, so clearing them here would be a wasted pass.
void take_start_of_cycle_copies(Fields& f, int ncells, int light_pass_cells);

// Restores every field from its start-of-cycle copy (velocities to zero).
void restore_start_of_cycle(Fields& f, int ncells, int light_pass_cells);

}  // namespace tessola
