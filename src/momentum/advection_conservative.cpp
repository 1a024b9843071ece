// Flux-form advection of momentum, d(uu)/dx + d(vu)/dy and d(uv)/dx + d(vv)/dy, by
// directional splitting: half steps X, Y, Y, X (symmetric, so the splitting error of the
// pair cancels to second order). Each sweep balances the momentum fluxes through the faces
// of the control volume around a velocity face, with the transporting velocities frozen at
// the start of the step and the transported ones updated in place. Where the free surface
// cuts the neighbourhood the control volumes are partly empty and the flux form is
// unreliable; those cells take the donor-cell non-conservative value instead.
#include <algorithm>

#include "boundary/boundary_conditions.hpp"
#include "momentum/momentum_step.hpp"

namespace tessola {

namespace {

// Guard against a closed face in the volume of a control volume.
constexpr double kTiny = 1e-25;
// A cell counts as touched by the free surface when F(1 - F) summed over its five-point
// neighbourhood exceeds this.
constexpr double kInterface = 1e-12;

// Momentum carried through a control-volume face: the transported velocity blended
// between the upstream (q_a for w >= 0) and the downstream value.
struct Upwind {
  double near, far;  // 0.5*(1 + ALPHA), 0.5*(1 - ALPHA)
  double operator()(double w, double q_a, double q_b) const {
    return w >= 0.0 ? near * q_a + far * q_b : near * q_b + far * q_a;
  }
};

void set_up(Model& m, MomentumWork& mw) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  const RLine& dx = g.delx;
  const RLine& dy = g.dely;
  const double rhof = m.p.RHOF;
  mw.iface_list.clear();
  for (int j = 1; j <= g.jmax; ++j) {
    // Neighbours beyond the mesh edge are the cell itself.
    const int jp = std::min(j + 1, g.jmax), jm = std::max(j - 1, 1);
    for (int i = 1; i <= g.imax; ++i) {
      const int ip = std::min(i + 1, g.imax), im = std::max(i - 1, 1);
      const int c = g.ij(i, j);
      const int e = g.ij(ip, j), w = g.ij(im, j), n = g.ij(i, jp), s = g.ij(i, jm);
      const int sw = g.ij(im, jm);
      mw.rhox[c] = (dx[ip] * f.F[c] + dx[i] * f.F[e]) * rhof / (dx[i] + dx[ip]);
      mw.rhoy[c] = (dy[jp] * f.F[c] + dy[j] * f.F[n]) * rhof / (dy[j] + dy[jp]);
      mw.ucen[c] = (f.U[c] + f.U[w]) / 2.0;
      mw.vcen[c] = (f.V[c] + f.V[s]) / 2.0;
      mw.vcor[c] = (dx[i] * f.V[sw] + dx[im] * f.V[s]) / (dx[i] + dx[im]);
      mw.ucor[c] = (dy[j] * f.U[sw] + dy[jm] * f.U[w]) / (dy[j] + dy[jm]);
      mw.uw[c] = f.U[c];
      mw.vw[c] = f.V[c];
      if (i == 1 || i == g.imax || j == 1 || j == g.jmax) continue;
      const double gsum = f.F[c] * (1.0 - f.F[c]) + f.F[w] * (1.0 - f.F[w]) +
                          f.F[e] * (1.0 - f.F[e]) + f.F[s] * (1.0 - f.F[s]) +
                          f.F[n] * (1.0 - f.F[n]);
      if (gsum > kInterface) mw.iface_list.push_back(c);
    }
  }
}

bool mask_x(const Model& m, const MomentumWork& mw, int c) {
  return face_carries_no_velocity(m.g.AR[c], mw.rhox[c], m.f.nf[c], m.f.nf[c + 1], m.derived);
}

bool mask_y(const Model& m, const MomentumWork& mw, int c) {
  return face_carries_no_velocity(m.g.AT[c], mw.rhoy[c], m.f.nf[c], m.f.nf[c + m.g.imax],
                                  m.derived);
}

// Half step of the x fluxes. U's control volume spans the centres of columns i and i+1;
// V's spans the corners (i-1/2, j+1/2) and (i+1/2, j+1/2).
void sweep_x(const Model& m, MomentumWork& mw, double h, const Upwind& Q) {
  const Geometry& g = m.g;
  const RLine& dx = g.delx;
  const RLine& dy = g.dely;
  const int imax = g.imax;
  const double emf = m.derived.emf;
  RField& uw = mw.uw;
  RField& vw = mw.vw;
  for (int j = 2; j <= g.jm1; ++j) {
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      const int e = c + 1, w = c - 1, n = c + imax;
      if (g.AR[c] >= emf) {
        const double w_r = mw.ucen[e];
        const double flux_r = g.AC[e] * g.ri[i + 1] * w_r * Q(w_r, uw[c], uw[e]);
        const double w_l = mw.ucen[c];
        const double flux_l = g.AC[c] * g.ri[i] * mw.ucen[c] * Q(w_l, uw[w], uw[c]);
        uw[c] += h * dy[j] * (flux_l - flux_r) /
                 (g.AR[c] * g.r[i] * dy[j] * (dx[i] + dx[i + 1]) / 2.0 + kTiny);
      }
      if (mask_x(m, mw, c)) uw[c] = 0.0;

      if (g.AT[c] >= emf) {
        const double ar_r = (dy[j + 1] * g.AR[c] + dy[j] * g.AR[n]) / (dy[j] + dy[j + 1]);
        const double ar_l = (dy[j + 1] * g.AR[w] + dy[j] * g.AR[w + imax]) / (dy[j] + dy[j + 1]);
        const double w_r = mw.ucor[e + imax];
        const double flux_r = ar_r * w_r * g.r[i] * Q(w_r, vw[c], vw[e]);
        const double w_l = mw.ucor[n];
        const double flux_l = ar_l * w_l * g.r[i - 1] * Q(w_l, vw[w], vw[c]);
        vw[c] += h * (flux_l - flux_r) * (dy[j] + dy[j + 1]) / 2.0 /
                 (g.AT[c] * g.ri[i] * dx[i] * (dy[j] + dy[j + 1]) / 2.0 + kTiny);
      }
      if (mask_y(m, mw, c)) vw[c] = 0.0;
    }
  }
}

// Half step of the y fluxes. U's control volume spans the corners (i+1/2, j-1/2) and
// (i+1/2, j+1/2); V's spans the centres of rows j and j+1.
void sweep_y(const Model& m, MomentumWork& mw, double h, const Upwind& Q) {
  const Geometry& g = m.g;
  const RLine& dx = g.delx;
  const RLine& dy = g.dely;
  const int imax = g.imax;
  const double emf = m.derived.emf;
  RField& uw = mw.uw;
  RField& vw = mw.vw;
  for (int j = 2; j <= g.jm1; ++j) {
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      const int e = c + 1, n = c + imax, s = c - imax;
      if (g.AR[c] >= emf) {
        const double at_t = (dx[i + 1] * g.AT[c] + dx[i] * g.AT[e]) / (dx[i] + dx[i + 1]);
        const double at_b = (dx[i + 1] * g.AT[s] + dx[i] * g.AT[s + 1]) / (dx[i] + dx[i + 1]);
        const double w_t = mw.vcor[e + imax];
        const double flux_t = at_t * w_t * Q(w_t, uw[c], uw[n]);
        const double w_b = mw.vcor[e];
        const double flux_b = at_b * w_b * Q(w_b, uw[s], uw[c]);
        uw[c] += h * (flux_b - flux_t) * g.r[i] * (dx[i] + dx[i + 1]) / 2.0 /
                 (g.AR[c] * g.r[i] * dy[j] * (dx[i] + dx[i + 1]) / 2.0 + kTiny);
      }
      if (mask_x(m, mw, c)) uw[c] = 0.0;

      if (g.AT[c] >= emf) {
        const double w_t = mw.vcen[n];
        const double flux_t = g.AC[n] * w_t * Q(w_t, vw[c], vw[n]);
        const double w_b = mw.vcen[c];
        const double flux_b = g.AC[c] * w_b * Q(w_b, vw[s], vw[c]);
        vw[c] += h * (flux_b - flux_t) * g.ri[i] * dx[i] /
                 (g.AT[c] * g.ri[i] * dx[i] * (dy[j] + dy[j + 1]) / 2.0 + kTiny);
      }
      if (mask_y(m, mw, c)) vw[c] = 0.0;
    }
  }
}

// Donor-cell non-conservative values from the start-of-cycle velocities in the cells the
// free surface touches. The derivatives are weighted by the plain open fractions here, and
// dividing by the face's own fraction makes the increment one per unit of open face, as in
// the flux form.
void interface_fix_up(Model& m, const MomentumWork& mw) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const double delt = m.run.delt;
  const double emf = m.derived.emf;
  for (const int c : mw.iface_list) {
    const int j = (c - 1) / g.imax + 1;
    const int i = c - (j - 1) * g.imax;
    const NcTerms t = nc_advection_terms(m, f.Un, f.Vn, i, j, 1.0, false);
    if (g.AR[c] >= emf) f.U[c] = f.Un[c] - delt * t.fu / (g.AR[c] + kTiny);
    if (mask_x(m, mw, c)) f.U[c] = 0.0;
    if (g.AT[c] >= emf) f.V[c] = f.Vn[c] - delt * t.fv / (g.AT[c] + kTiny);
    if (mask_y(m, mw, c)) f.V[c] = 0.0;
  }
}

}  // namespace

void work_array_boundaries(Model& m, RField& uw, RField& vw) {
  const Geometry& g = m.g;
  const Params& p = m.p;
  const int imax = g.imax, jmax = g.jmax, im1 = g.im1, jm1 = g.jm1, im2 = g.im2, jm2 = g.jm2;
  const double cyl = m.derived.cyl;
  // Outflow sides copy the interior only before the pressure iterations start.
  const bool outflow_copy = m.run.iter <= 0;

  for (int j = 1; j <= jmax; ++j) {
    switch (p.KL) {
      case kSideFreeSlip:
        uw(1, j) = 0.0;
        vw(1, j) = vw(2, j);
        break;
      case kSideNoSlip:
        uw(1, j) = 0.0;
        vw(1, j) = -vw(2, j) * g.delx[1] / g.delx[2];
        break;
      case kSideOutflow:
      case kSidePressure:
        if (outflow_copy) {
          // On an axisymmetric mesh r*U, not U, is continuous through the side.
          uw(1, j) = uw(2, j) * (cyl * g.x[2] * g.xcyl[1] + 1.0 - cyl);
          vw(1, j) = vw(2, j);
        }
        break;
      case kSidePeriodic:
        uw(1, j) = uw(im2, j);
        vw(1, j) = vw(im2, j);
        break;
      default:
        uw(1, j) = p.UINF[3];
        vw(1, j) = vw(2, j);
        break;
    }
    switch (p.KR) {
      case kSideFreeSlip:
        uw(im1, j) = 0.0;
        vw(imax, j) = vw(im1, j);
        break;
      case kSideNoSlip:
        uw(im1, j) = 0.0;
        vw(imax, j) = -vw(im1, j) * g.delx[imax] / g.delx[im1];
        break;
      case kSideOutflow:
      case kSidePressure:
        if (outflow_copy) {
          uw(im1, j) = uw(im2, j) * (cyl * g.x[im2] * g.xcyl[im1] + 1.0 - cyl);
          vw(imax, j) = vw(im1, j);
        }
        break;
      case kSidePeriodic:
        uw(im1, j) = uw(2, j);
        vw(im1, j) = vw(2, j);
        vw(imax, j) = vw(3, j);
        break;
      default:
        uw(im1, j) = p.UINF[4];
        vw(imax, j) = vw(im1, j);
        break;
    }
  }

  for (int i = 1; i <= imax; ++i) {
    switch (m.run.KT) {
      case kSideFreeSlip:
        vw(i, jm1) = 0.0;
        uw(i, jmax) = uw(i, jm1);
        break;
      case kSideNoSlip:
        vw(i, jm1) = 0.0;
        uw(i, jmax) = -uw(i, jm1) * g.dely[jmax] / g.dely[jm1];
        break;
      case kSideOutflow:
      case kSidePressure:
        if (outflow_copy) {
          vw(i, jm1) = vw(i, jm2);
          uw(i, jmax) = uw(i, jm1);
        }
        break;
      case kSidePeriodic:
        vw(i, jm1) = vw(i, 2);
        uw(i, jm1) = uw(i, 2);
        uw(i, jmax) = uw(i, 3);
        break;
      default:
        vw(i, jm1) = p.VINF[2];
        uw(i, jmax) = uw(i, jm1);
        break;
    }
    switch (p.KB) {
      case kSideFreeSlip:
        vw(i, 1) = 0.0;
        uw(i, 1) = uw(i, 2);
        break;
      case kSideNoSlip:
        vw(i, 1) = 0.0;
        uw(i, 1) = -uw(i, 2) * g.dely[1] / g.dely[2];
        break;
      case kSideOutflow:
      case kSidePressure:
        if (outflow_copy) {
          vw(i, 1) = vw(i, 2);
          uw(i, 1) = uw(i, 2);
        }
        break;
      case kSidePeriodic:
        vw(i, 1) = vw(i, jm2);
        uw(i, 1) = uw(i, jm2);
        break;
      default:
        vw(i, 1) = p.VINF[1];
        uw(i, 1) = uw(i, 2);
        break;
    }
  }
}

void advect_momentum_conservative(Model& m, MomentumWork& mw) {
  if (!mw.fits(m.g.imax, m.g.jmax)) mw.allocate(m.g.imax, m.g.jmax);
  const Geometry& g = m.g;
  const double h = m.run.delt / 2.0;
  const Upwind Q{0.5 * m.derived.blend_near, 0.5 * m.derived.blend_far};

  set_up(m, mw);
  work_array_boundaries(m, mw.uw, mw.vw);
  sweep_x(m, mw, h, Q);
  work_array_boundaries(m, mw.uw, mw.vw);
  sweep_y(m, mw, h, Q);
  work_array_boundaries(m, mw.uw, mw.vw);
  sweep_y(m, mw, h, Q);
  work_array_boundaries(m, mw.uw, mw.vw);
  sweep_x(m, mw, h, Q);

  Fields& f = m.f;
  for (int j = 2; j <= g.jm1; ++j) {
    for (int i = 2; i <= g.im1; ++i) {
      const int c = g.ij(i, j);
      f.U[c] = mw.uw[c];
      f.V[c] = mw.vw[c];
    }
  }
  interface_fix_up(m, mw);

  apply_boundary_conditions(m, kBcAfterAdvection);
}

}  // namespace tessola
