// The free-surface step of the two simpler surface methods.
//
// "vof-eta" keeps one surface elevation per column and moves it with the
// depth-integrated continuity equation: what the faces of a column let in
// minus what they let out raises or lowers its surface. F is then rebuilt
// from the elevation, so the surface stays single-valued (no overturning, no
// droplets) and the columns never hold gaps.
//
// "vof" moves F itself with donor-acceptor fluxes (donor_acceptor.cpp),
// followed either by packing every column from the bottom, or by the optional
// divergence correction and the clean-up of what the fluxes leave behind.
#include "surface/donor_acceptor_step.hpp"

#include <algorithm>

#include "boundary/boundary_conditions.hpp"
#include "surface/surface_flags.hpp"

namespace tessola {

namespace {

constexpr double kOpen = double(1.0e-6f);  // a column cell narrower than this is packed as full

// The face velocities the surface is moved with: a blend of the new and the
// start-of-cycle velocities (BETA = 1 uses the new ones alone).
void blend_velocities(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const double beta = m.p.BETA;
  for (int j = 1; j <= g.jm1; ++j)
    for (int i = 1; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      f.tempU[ij] = beta * f.U[ij] + (1.0 - beta) * f.Un[ij];
      f.tempV[ij] = beta * f.V[ij] + (1.0 - beta) * f.Vn[ij];
    }
}

// The new F sets the flags; the boundary cells and the faces between fluid
// and empty cells follow it.
void finish(Model& m) {
  set_surface_flags(m);
  apply_boundary_conditions(m, kBcAfterDonor);
}

}  // namespace

void advance_eta(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  RLine& eta = m.boundary.eta;
  const double beta = m.p.BETA, delt = m.run.delt;
  // Discharge through the left and right side of each column, the face
  // fraction interpolated between the two cells the face divides.
  for (int i = 2; i <= g.im1; ++i) {
    double qR = 0.0, qL = 0.0;
    for (int j = 2; j <= g.jm1; ++j) {
      const int ij = g.ij(i, j);
      const double FR =
          (f.F[ij] * g.delx[i] + f.F[ij + 1] * g.delx[i + 1]) / (g.delx[i] + g.delx[i + 1]);
      const double FL =
          (f.F[ij] * g.delx[i] + f.F[ij - 1] * g.delx[i - 1]) / (g.delx[i] + g.delx[i - 1]);
      qR += (beta * f.U[ij] + (1.0 - beta) * f.Un[ij]) * g.dely[j] * g.AR[ij] * FR;
      qL += (beta * f.U[ij - 1] + (1.0 - beta) * f.Un[ij - 1]) * g.dely[j] * g.AR[ij - 1] * FL;
    }
    eta[i] += ((qL - qR) / g.delx[i]) * delt;
  }
  // Each column full up to its surface; a cell whose top face lies exactly on
  // the surface is full.
  for (int i = 2; i <= g.im1; ++i) {
    const double h = eta[i] + m.boundary.H0;
    for (int j = 2; j <= g.jm1; ++j) {
      double& F = f.F(i, j);
      if (h >= g.y[j])
        F = 1.0;
      else if (g.y[j - 1] < h)
        F = (h - g.y[j - 1]) / g.dely[j];
      else
        F = 0.0;
    }
  }
}

void eta_from_f(Model& m) {
  const Geometry& g = m.g;
  for (int i = 2; i <= g.im1; ++i) {
    double h = g.y[1];
    for (int j = 2; j <= g.jm1; ++j) h += m.f.F(i, j) * g.dely[j];
    m.boundary.eta[i] = h - m.boundary.H0;
  }
}

void pack_columns(Model& m, int ilo, int ihi, int jlo, int jhi) {
  const Geometry& g = m.g;
  RField& F = m.f.F;
  // The water of a column, F*w*dy, is laid down again from the bottom: each
  // cell filled as far as the water left over reaches.
  for (int i = ilo; i <= ihi; ++i) {
    double H = 0.0;
    for (int j = jlo; j <= jhi; ++j) {
      const int ij = g.ij(i, j);
      H += g.pore_weight(ij) * F[ij] * g.dely[j];
    }
    for (int j = jlo; j <= jhi; ++j) {
      const int ij = g.ij(i, j);
      const double w = g.pore_weight(ij);
      if (w >= kOpen)
        F[ij] = std::min(1.0, std::max(0.0, H / g.dely[j] / w));
      else
        F[ij] = 1.0;
      H -= F[ij] * w * g.dely[j];
    }
  }
}

void divergence_correction(Model& m, int ilo, int ihi, int jlo, int jhi) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const int imax = g.imax;
  const double delt = m.run.delt;
  for (int j = jlo; j <= jhi; ++j)
    for (int i = ilo; i <= ihi; ++i) {
      const int ij = g.ij(i, j);
      if (!(g.AC[ij] > 0.0 && f.F[ij] > 0.0)) continue;
      const double div =
          g.rdx[i] *
              (g.AR[ij] * g.r[i] * f.tempU[ij] - g.AR[ij - 1] * g.r[i - 1] * f.tempU[ij - 1]) +
          g.rdy[j] *
              (g.AT[ij] * g.ri[i] * f.tempV[ij] - g.AT[ij - imax] * g.ri[i] * f.tempV[ij - imax]);
      f.F[ij] += delt * f.Fn[ij] * div / (g.pore_weight(ij) * g.ri[i]);
    }
}

void donor_acceptor_step(Model& m) {
  const Geometry& g = m.g;
  if (m.p.freesurface_method != SurfaceMethod::Vof) {
    advance_eta(m);
    finish(m);
    return;
  }
  blend_velocities(m);
  // The first call only tidies the initial fractions.
  if (m.run.ncyc == 0) {
    vof_cleanup(m);
    finish(m);
    return;
  }
  donor_acceptor(m);
  if (m.p.NPACK != 0) {
    // From the first interior row: the bottom ring row only mirrors the row
    // above it, and packing water into it would take that water out of the
    // flume (or add its mirror image to it).
    pack_columns(m, 1, g.im1, 2, g.jm2);
    finish(m);
    return;
  }
  // The first column and row have no left or lower face of their own.
  if (m.p.IDIV != 0) divergence_correction(m, 2, g.im1, 2, g.jm1);
  vof_cleanup(m);
  finish(m);
}

}  // namespace tessola
