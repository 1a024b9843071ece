// The donor-acceptor free surface ("vof") and the single-valued surface
// elevation ("vof-eta"), with the clean-up of the donor-acceptor fractions.
//
// F is the filled fraction of a cell's pore volume w*V (w the open fraction,
// or the porosity in porous material); every move of fluid between cells
// keeps the water F*w*V it carries.
#pragma once

#include "model/model.hpp"

namespace tessola {

// The free-surface step of "vof" and "vof-eta": moves F, then the cell flags
// and the boundary conditions in their after-donor mode.
void donor_acceptor_step(Model& m);

// "vof-eta": advances the elevation of every interior column by the
// depth-integrated continuity equation and rebuilds F from it.
void advance_eta(Model& m);

// The elevation of every interior column from the F of its cells, as the
// elevation path lays it (full below the surface, one part-filled cell): the
// inverse of the rebuild. A resumed run finds its surface again from the F of
// the restart dump, which does not hold the elevation itself.
void eta_from_f(Model& m);

// "vof": one in-place sweep of the donor-acceptor fluxes through the right and
// top faces of cells 1..im1 x 1..jm1, with the convection-limit checks that
// set repeat_cycle and the margin the time-step control reads.
void donor_acceptor(Model& m);

// Stacks the water of each column i = ilo..ihi from row jlo up to row jhi
// without gaps.
void pack_columns(Model& m, int ilo, int ihi, int jlo, int jhi);

// Adds F times the velocity divergence of the step to the cells of
// ilo..ihi x jlo..jhi that hold fluid, so that fluid which the flux form
// lets pile up (or thin out) where the discrete velocity is not
// divergence-free is put back.
void divergence_correction(Model& m, int ilo, int ihi, int jlo, int jhi);

// Repairs what the donor-acceptor sweep leaves: fast droplets against
// obstacles, small remnants, nearly full interior cells and fractions within
// emf1 of 0 or 1; the volume the snapping makes or removes is added to vchgt.
void vof_cleanup(Model& m);

}  // namespace tessola
