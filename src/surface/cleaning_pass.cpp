// The clean-up after each sweep of the geometric advection: remnants handed on to the body
// of water beside them, near-empty and near-full cells settled, over- and undershoots clipped
// and counted, and the totals of the fluid volume summed in a fixed order.
#include <algorithm>
#include <iterator>
#include <type_traits>

#include "common/format.hpp"
#include "surface/vof_cells.hpp"
#include "surface/youngs.hpp"

namespace tessola {

namespace {

using namespace vof_cells;

// Single-precision thresholds of the cleaning rules.
constexpr double kRemnant = double(1.0e-3f);  // below it fluid away from full cells is a remnant
constexpr double kEmptied = double(1.0e-6f);
constexpr double kFilled = double(0.999999f);

// Fills the zero face velocities of a cell flagged empty that holds fluid,
// so that the next sweep can move it.
void fill_velocities(Model& m, int ij) {
  const int imax = m.g.imax;
  RField& U = m.f.U;
  RField& V = m.f.V;
  auto get = [&](RField& a, int c) { return in_mesh(m, c) ? a[c] : 0.0; };
  auto first = [&](RField& a, int c1, int c2, int c3) {
    const double v1 = get(a, c1);
    if (v1 != 0.0) return v1;
    const double v2 = get(a, c2);
    return v2 != 0.0 ? v2 : get(a, c3);
  };
  if (U[ij] == 0.0) U[ij] = first(U, ij - 1, ij + imax, ij - imax);
  if (in_mesh(m, ij - 1) && U[ij - 1] == 0.0)
    U[ij - 1] = first(U, ij, ij - 1 + imax, ij - 1 - imax);
  if (V[ij] == 0.0) V[ij] = first(V, ij - imax, ij + 1, ij - 1);
  if (in_mesh(m, ij - imax) && V[ij - imax] == 0.0)
    V[ij - imax] = first(V, ij, ij + 1 - imax, ij - 1 - imax);
}

// A remnant below the removal threshold that touches no full cell is spray
// the sweeps split off a surface, or the film a receding surface leaves
// behind. Its water belongs to the body of fluid beside it: a droplet falling
// back joins the surface it lands on, and a film left by a draining surface
// belongs to the cell it drained into. So, after the last sweep, the remnant's
// water goes to its fullest face neighbour that holds water of its own (more
// than the threshold, so it is no remnant itself and keeps what it receives)
// and has room for it, the first in the order right, left, above, below on a
// tie; the remnant is emptied. A remnant with no such neighbour (a droplet
// alone in the air, or beside other remnants only) is left to the clean-up,
// which deletes it, as it empties a trace below 1e-6. The cells are visited
// in a fixed order (a receiver's fill is read as it grows), so the result does
// not depend on the threads. Moving water between two pore volumes keeps the
// sum of F*w*V: the receiver's fraction grows by the water over its own pore
// volume. The flags stay as they are, a receiver being a surface cell already.
void hand_remnants_on(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const double emf = m.derived.emf;
  auto full_open = [&](int c) { return in_mesh(m, c) && f.nf[c] == kNfFull && g.AC[c] > emf; };
  auto interior = [&](int c) {
    const int i = (c - 1) % g.imax + 1, j = (c - 1) / g.imax + 1;
    return i >= 2 && i <= g.im1 && j >= 2 && j <= g.jm1;
  };
  // The bounds as locals (the loop writes flags, ints as the bounds are), and the fraction
  // tested first: nearly every cell is empty or holds more than a remnant.
  const int im1 = g.im1, jm1 = g.jm1;
  for (int j = 2; j <= jm1; ++j)
    for (int i = 2, ij = g.ij(2, j); i <= im1; ++i, ++ij) {
      const double F = f.F[ij];
      if (F > kRemnant || F <= kEmptied || !(g.AC[ij] >= emf) || f.nf[ij] == kNfFull ||
          f.nf[ij] == kNfEmpty)
        continue;
      const int nbrs[] = {ij + 1, ij - 1, ij + g.imax, ij - g.imax};
      if (std::any_of(std::begin(nbrs), std::end(nbrs), full_open)) continue;
      const double water = F * (g.pore_weight(ij) * m.vof.youngs_vol[ij]);
      int to = 0;
      double best = kRemnant, add = 0.0;
      for (int c : nbrs) {
        if (!interior(c) || !(g.AC[c] >= emf) || f.nf[c] == kNfEmpty || !(f.F[c] > best)) continue;
        const double dF = water / (g.pore_weight(c) * m.vof.youngs_vol[c]);
        if (!(f.F[c] + dF <= 1.0)) continue;
        to = c;
        best = f.F[c];
        add = dF;
      }
      if (to == 0) continue;
      f.F[to] = f.F[to] + add;
      f.F[ij] = 0.0;
      f.nf[ij] = kNfEmpty;
    }
}

}  // namespace

namespace {

// The pass after the last sweep (`last`) or after an earlier one, one instance each: the
// rules that differ between them are chosen when compiling, not at every cell.
template <bool last>
double clean_cells(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  VofState& v = m.vof;
  const double emf = m.derived.emf, tol = v.vof_tol;
  double total = 0.0;
  // The two running totals of the model are summed here in the same order, then stored: a
  // total in the model would be read back from memory after every write of F.
  double adv_error = v.adv_error, removed = v.cleanup_removed;
  // A neighbour that is full and open anchors a small remnant to the body of
  // fluid; one outside the mesh does not.
  auto full_open = [&](int c) { return in_mesh(m, c) && f.nf[c] == kNfFull && g.AC[c] > emf; };
  // Before anything is counted: a handed-on remnant is an empty cell below and
  // its receiver's total holds the water.
  if constexpr (last) hand_remnants_on(m);
  // The pass cleans the boundary ring too, but the total counts the interior
  // cells only, as the initial volume does, so that the two can be compared.
  const RField& AC = g.AC;
  const bool porous = g.porous_model != 0;
  auto held_in = [&](int ij) {
    // The pore weight of the model, with the porous switch read once.
    const double w = porous && g.matid[ij] != 1 ? g.Porosity[ij] : AC[ij];
    return w * v.youngs_vol[ij];
  };
  // One cell; `inside` says at compile time whether it is an interior cell, whose water the
  // totals count (the ring column i = 1 and row j = 1 are cleaned but not counted).
  auto clean = [&](int i, int j, auto inside) {
    constexpr bool interior = decltype(inside)::value;
    const int ij = g.ij(i, j);
    double& F = f.F[ij];
    const double F0 = F;
    bool settled = false;
    // A nearly empty or nearly full open cell is set empty or full. Only a fraction
    // between the thresholds can be a remnant: whether a small one is kept (a full
    // neighbour anchors it) matters only after the last sweep, and a remnant that is
    // not kept is emptied as a trace is, flag included.
    if (AC[ij] >= emf) {
      settled = true;
      if (F0 <= kEmptied) {
        F = 0.0;
        if (last) f.nf[ij] = kNfEmpty;
      } else if (F0 >= kFilled) {
        F = 1.0;
        if (interior) total = total + held_in(ij);
      } else if (last && !(F0 > kRemnant) && f.nf[ij] != kNfFull && f.nf[ij] != kNfEmpty &&
                 !full_open(ij + 1) && !full_open(ij - 1) && !full_open(ij + g.imax) &&
                 !full_open(ij - g.imax)) {
        F = 0.0;
        f.nf[ij] = kNfEmpty;
      } else {
        settled = false;
      }
    }
    if (!settled) {
      // The total counts the water of the pores (none in a closed cell); a
      // clipped excess is water made or lost in the cell's advected volume.
      const double excess = F0 > 1.0 ? F0 - 1.0 : F0 < 0.0 ? -F0 : 0.0;
      if (excess > tol) {
        if (F0 > 1.0)
          m.out.youngs_err << format_record(
                                  "(\" WARNING: VOF - 1 = \", 1PE13.5, \" in cell (\", I4, "
                                  "\",\", I4, \")\")",
                                  {F0 - 1.0, i, j})
                           << '\n';
        else
          m.out.youngs_err << format_record(
                                  "(\" WARNING: VOF = -\", 1PE13.5, \" in cell (\", I4, "
                                  "\",\", I4, \")\")",
                                  {-F0, i, j})
                           << '\n';
      }
      adv_error = adv_error + pore_volume(m, ij) * excess;
      F = std::min(std::max(F0, 0.0), 1.0);
      if (interior) total = total + F * held_in(ij);
    }
    // Only the last pass acts on the water of the step (the first cleans the
    // copy the second reconstruction reads). What the step delivered (fadv)
    // less what the cell keeps is counted, so the traces and undershoots the
    // flags have already set to zero count too, and the totals can be
    // balanced against the start. A cell that kept what it was delivered adds
    // +0 (the volume is finite and not negative), which leaves any sum but -0
    // as it is.
    if (last && interior) {
      const double kept = v.fadv[ij] - F;
      if (kept != 0.0 || removed == 0.0) removed = removed + kept * held_in(ij);
    }
    if (!last && f.nf[ij] == kNfEmpty && F > kEmptied) fill_velocities(m, ij);
  };
  // The bounds as locals: the flags written above are ints, which the mesh's could be.
  const int im1 = g.im1, jm1 = g.jm1;
  for (int i = 1; i <= im1; ++i) clean(i, 1, std::false_type{});
  for (int j = 2; j <= jm1; ++j) {
    clean(1, j, std::false_type{});
    for (int i = 2; i <= im1; ++i) clean(i, j, std::true_type{});
  }
  v.adv_error = adv_error;
  v.cleanup_removed = removed;
  return total;
}

}  // namespace

double cleaning_pass(Model& m, int k) {
  return k == m.vof.nsweep ? clean_cells<true>(m) : clean_cells<false>(m);
}

}  // namespace tessola
