// Boundary conditions of the four mesh sides. The fictitious ring of cells
// takes its values from the interior according to each side's type (walls,
// outflow, periodic, pressure, inflow or generation), so that the interior
// stencils see the physical condition of the side. The generating side is
// filled to its target surface level, and a moving paddle drives the faces it
// has just uncovered.
#include "boundary/boundary_conditions.hpp"

#include <cmath>

#include "boundary/free_surface_bc.hpp"
#include "turbulence/wall_law.hpp"
#include "waves/wave_generation.hpp"

namespace tessola {

namespace {

constexpr double kInflowK = double(0.05f);  // turbulence of a fixed turbulent inflow
constexpr double kInflowEp = double(0.045f);

// Lower face of row j. Row 1 has no face below it in the mesh; it is taken
// as deep as its own height, so the level rule stays defined there.
double row_bottom(const Geometry& g, int j) {
  return j > 1 ? g.y[j - 1] : g.y[1] - g.dely[1];
}

bool gen_side_right(const Model& m) {
  return m.p.generation_side == GenerationSide::Right;
}

// Water heights of the first and last interior columns, and at t = 0 the
// reference heights against which generation and absorption measure the
// surface. They are taken in every run: an absorbing right side of a flume
// that generates nothing must still compare with its still-water height, or
// it would drain the flume.
void column_states(Model& m) {
  const Geometry& g = m.g;
  const RField& F = m.f.F;
  BoundaryState& b = m.boundary;
  double hl = 0.0, hr = 0.0;
  for (int j = 2; j <= g.jm1; ++j) {
    hl = hl + F(2, j) * (g.y[j] - g.y[j - 1]);
    hr = hr + F(g.im1, j) * (g.y[j] - g.y[j - 1]);
  }
  b.hl = hl;
  b.hr = hr;
  if (m.run.t != 0.0) return;
  double vl0 = 0.0, vr0 = 0.0;
  for (int j = 2; j <= g.jm1; ++j) {
    vl0 = vl0 + g.AC(2, j) * F(2, j) * (g.y[j] - g.y[j - 1]);
    vr0 = vr0 + g.AC(g.im1, j) * F(g.im1, j) * (g.y[j] - g.y[j - 1]);
  }
  b.vl0 = vl0;
  b.vr0 = vr0;
  // A side generating on the right measures against its own still water.
  const bool right_reference = gen_side_right(m) && m.p.KL != kSideInflow;
  b.hl0 = b.hgen0 = right_reference ? b.hr : b.hl;
  b.hr0 = b.hr;
  // The generating column's measured volume replaces the nominal still-water
  // depth, so that the generated level matches the water actually in place.
  if (m.p.KL == kSideInflow) b.H0 = b.vl0;
}

// Surface elevation of column i at the start of the cycle: the first row
// holding fluid under an empty one. A column without such a row (dry, or
// filled to the top) has no crossing; its water height stands for the level.
double start_elevation(const Model& m, int i) {
  const Geometry& g = m.g;
  const RField& Fn = m.f.Fn;
  for (int j = 2; j <= g.jm1; ++j)
    if (Fn(i, j) > 0.0 && Fn(i, j + 1) == 0.0)
      return g.y[j - 1] + Fn(i, j) * g.dely[j] - m.boundary.H0;
  double h = 0.0;
  for (int j = 2; j <= g.jm1; ++j) h = h + Fn(i, j) * g.dely[j];
  return h - m.boundary.H0;
}

// Long-wave radiation through the left side: the level of the boundary column
// is carried towards the first interior column at the local celerity.
void left_radiation(Model& m, double eta_t) {
  const Geometry& g = m.g;
  BoundaryState& b = m.boundary;
  const double eta1 = start_elevation(m, 1);
  const double eta2 = start_elevation(m, 2);
  const double gravity = downward_gravity(m.p);
  b.c_rad1 = std::sqrt(gravity * (b.H0 + (eta1 + eta2) / 2.0));
  b.c_rad2 = std::sqrt(gravity * (b.H0 + eta2));
  b.eta_b = eta1 + b.c_rad1 * m.run.delt / ((g.delx[1] + g.delx[2]) / 2.0) * (eta2 - eta1) + eta_t;
}

void boundary_cell_state(Model& m, int ij_bc, int ij_in, bool emptied) {
  Fields& f = m.f;
  if (emptied) {
    f.F[ij_bc] = 0.0;
    f.p[ij_bc] = 0.0;
    f.nf[ij_bc] = kNfEmpty;
  } else {
    f.F[ij_bc] = f.F[ij_in];
    f.p[ij_bc] = f.p[ij_in];
    f.nf[ij_bc] = f.nf[ij_in];
  }
}

// Outflow and periodic sides follow the interior before the pressure
// solution of a cycle, and after a VOF step; in between they keep theirs.
bool open_side_update(const Model& m, BcMode mode) {
  return m.run.iter < 1 || mode.after_vof;
}

void left_side(Model& m, int j, BcMode mode) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  switch (m.p.KL) {
    case kSideFreeSlip:
      f.U(1, j) = 0.0;
      f.V(1, j) = f.V(2, j);
      break;
    case kSideNoSlip:
      f.U(1, j) = 0.0;
      f.V(1, j) = -f.V(2, j) * g.delx[1] / g.delx[2];
      break;
    case kSideOutflow: {
      if (!open_side_update(m, mode)) break;
      const double cyl = m.derived.cyl;
      f.U(1, j) = f.U(2, j) * (cyl * g.x[2] * g.xcyl[1] + 1.0 - cyl);
      f.V(1, j) = f.V(2, j);
      if (m.p.sommerfield == Radiation::Varesko && m.run.ncyc > 0) {
        const BoundaryState& b = m.boundary;
        const double delt = m.run.delt;
        f.U(1, j) = f.Un(1, j) + b.c_rad2 * delt / g.delx[2] * (f.Un(2, j) - f.Un(1, j));
        const double dxm = (g.delx[1] + g.delx[2]) / 2.0;
        f.V(1, j) = f.Vn(1, j) + b.c_rad1 * delt / dxm * (f.Vn(2, j) - f.Vn(1, j));
        if (m.kepsilon_on() && f.F(1, j) != 0.0) {
          f.k(1, j) = f.kn(1, j) + b.c_rad1 * delt / dxm * (f.kn(2, j) - f.kn(1, j));
          f.Ep(1, j) = f.Epn(1, j) + b.c_rad1 * delt / dxm * (f.Epn(2, j) - f.Epn(1, j));
          f.NuT(1, j) = f.NuTn(1, j) + b.c_rad1 * delt / dxm * (f.NuTn(2, j) - f.NuTn(1, j));
        }
        f.F(1, j) = level_fraction(g, j, b.eta_b + b.H0);
      }
      break;
    }
    case kSidePeriodic:
      f.F(1, j) = f.F(g.im2, j);
      f.U(1, j) = f.U(g.im2, j);
      f.V(1, j) = f.V(g.im2, j);
      f.p(1, j) = f.p(g.im2, j);
      break;
    case kSideInflow:
      break;  // generation, after the right side of the row
    case kSideSpecial:
      f.U(1, j) = 1.0;
      f.k(1, j) = kInflowK;
      f.Ep(1, j) = kInflowEp;
      f.V(1, j) = 0.0;
      break;
    default:  // 5 and unknown types: prescribed pressure
      f.p(1, j) = 0.0;
      break;
  }
}

// Above the generated level the boundary cell (column ib) carries no flow: no
// vertical velocity, the pressure of the empty space, and no flow through the
// generating face (iu, the face between ib and the first interior column)
// while the interior cell beside it is empty. The series holds its surface
// velocity in the rows above the crest; on an empty row that velocity would
// drive the interior faces next to the generator through the momentum
// step's neighbour stencils. Either side, the same rule.
void above_generated_level(Model& m, int ib, int iu, int j, double level) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  if (row_bottom(g, j) < level) return;
  const int interior = ib == 1 ? 2 : g.im1;
  f.V(ib, j) = 0.0;
  f.p(ib, j) = 0.0;
  if (f.F(interior, j) == 0.0) f.U(iu, j) = 0.0;
}

void right_side(Model& m, int j, BcMode mode) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const BoundaryState& b = m.boundary;
  const int imax = g.imax, im1 = g.im1;
  switch (m.p.KR) {
    case kSideFreeSlip:
      f.U(im1, j) = 0.0;
      f.V(imax, j) = f.V(im1, j);
      break;
    case kSideNoSlip:
      f.U(im1, j) = 0.0;
      f.V(imax, j) = -f.V(im1, j) * g.delx[imax] / g.delx[im1];
      break;
    case kSideOutflow:
      // Linear long-wave absorption: the outflow velocity follows the rise of
      // the last column above its still-water height.
      if (!open_side_update(m, mode)) break;
      f.V(imax, j) = 0.0;
      f.U(im1, j) = (b.hr - b.hr0) / b.vr0 * std::sqrt(downward_gravity(m.p) * b.vr0);
      f.F(imax, j) = level_fraction(g, j, b.hr);
      break;
    case kSidePeriodic:
      f.F(im1, j) = f.F(2, j);
      f.F(imax, j) = f.F(3, j);
      f.U(im1, j) = f.U(2, j);
      f.V(im1, j) = f.V(2, j);
      f.p(im1, j) = f.p(2, j);
      f.U(imax, j) = f.U(3, j);
      f.V(imax, j) = f.V(3, j);
      f.p(imax, j) = f.p(3, j);
      break;
    case kSideInflow:
      if (!gen_side_right(m)) {
        f.U(im1, j) = m.p.UINF[4];
        f.V(imax, j) = f.V(im1, j);
      } else {
        const double level = b.eta_b + b.vr0;
        f.F(imax, j) = level_fraction(g, j, level);
        f.U(im1, j) = series_u(m, j) + absorption_gain(m.p) * (b.hr - b.hl0) / b.vr0 *
                                           std::sqrt(downward_gravity(m.p) * b.vr0);
        f.V(imax, j) = series_v(m, j);
        above_generated_level(m, imax, im1, j, level);
        f.U(imax, j) = f.U(im1, j);
      }
      break;
    default:  // 5 and unknown types: prescribed pressure
      f.p(imax, j) = 0.0;
      break;
  }
}

// Left generating side, row j: static-paddle velocities or the constant-mass
// discharge, then the boundary cell filled to the target level; above that
// level the boundary cell carries no flow.
void left_generation(Model& m, int j) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const BoundaryState& b = m.boundary;
  if (m.p.wave_type == WaveType::StaticPaddle) paddle_row(m, j);
  if (m.p.wave_type == WaveType::ConstantMass) {
    const double qconst = m.derived.qconst;
    f.U(1, j) = qconst / b.hl;
    f.V(1, j) = 0.0;
    f.F(1, j) = f.F(2, j);
    f.U(g.im1, j) = qconst / b.hr;
    f.V(g.im1, j) = f.V(g.im2, j);
    f.F(g.im1, j) = f.F(g.im2, j);
  }
  const double level = b.eta_b + b.hgen0;
  f.F(1, j) = level_fraction(g, j, level);
  above_generated_level(m, 1, 1, j, level);
  if (m.kepsilon_on()) {
    const double uturb = m.derived.uturb;
    f.k(1, j) = uturb * uturb / 2.0;
    f.NuT(1, j) = 5.0 * m.run.XNU * (m.p.TICF * m.p.TICF);
    f.Ep(1, j) = wall_law::cmu * (f.k(1, j) * f.k(1, j)) / f.NuT(1, j);
  }
}

void top_side(Model& m, int i, BcMode mode) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  const int jmax = g.jmax, jm1 = g.jm1;
  switch (m.run.KT) {
    case kSideFreeSlip:
      f.V(i, jm1) = 0.0;
      f.U(i, jmax) = f.U(i, jm1);
      break;
    case kSideNoSlip:
      f.V(i, jm1) = 0.0;
      f.U(i, jmax) = -f.U(i, jm1) * g.dely[jmax] / g.dely[jm1];
      break;
    case kSideOutflow:
      if (!open_side_update(m, mode)) break;
      f.V(i, jm1) = f.V(i, g.jm2);
      f.U(i, jmax) = f.U(i, jm1);
      break;
    case kSidePeriodic:
      f.F(i, jm1) = f.F(i, 2);
      f.F(i, jmax) = f.F(i, 3);
      if (!open_side_update(m, mode)) break;
      f.V(i, jm1) = f.V(i, 2);
      f.U(i, jm1) = f.U(i, 2);
      f.p(i, jm1) = f.p(i, 2);
      f.U(i, jmax) = f.U(i, 3);
      break;
    case kSideInflow:
      f.V(i, jm1) = m.p.VINF[2];
      f.U(i, jmax) = f.U(i, jm1);
      break;
    default:  // 5 and unknown types: prescribed pressure
      f.p(i, jmax) = 0.0;
      break;
  }
}

void bottom_side(Model& m, int i, BcMode mode) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  switch (m.p.KB) {
    case kSideFreeSlip:
      f.V(i, 1) = 0.0;
      f.U(i, 1) = f.U(i, 2);
      break;
    case kSideNoSlip:
      f.V(i, 1) = 0.0;
      f.U(i, 1) = -f.U(i, 2) * g.dely[1] / g.dely[2];
      break;
    case kSideOutflow:
      if (!open_side_update(m, mode)) break;
      f.V(i, 1) = f.V(i, 2);
      f.U(i, 1) = f.U(i, 2);
      break;
    case kSidePeriodic:
      f.F(i, 1) = f.F(i, g.jm2);
      if (!open_side_update(m, mode)) break;
      f.V(i, 1) = f.V(i, g.jm2);
      f.U(i, 1) = f.U(i, g.jm2);
      break;
    case kSideInflow:
      // Suction under one half of the bed, blowing under the other.
      f.V(i, 1) = g.x[i] <= 16.5 ? -m.p.VINF[1] : m.p.VINF[1];
      f.U(i, 1) = f.U(i, 2);
      break;
    case kSideSpecial:
      // A wall row: the first interior row carries no horizontal flow.
      f.U(i, 2) = 0.0;
      f.V(i, 1) = 0.0;
      break;
    default:  // 5 and unknown types: prescribed pressure
      f.p(i, 1) = 0.0;
      break;
  }
}

// The paddle front has just moved into a cell: the faces of the cell behind
// it are the paddle face and move with the paddle.
void paddle_faces(Model& m) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  for (int j = 2; j <= g.jm1; ++j)
    for (int i = 2; i <= g.im1; ++i) {
      const int ij = g.ij(i, j);
      if (g.AC[ij] < 1.0 && g.AC[ij] != f.ACn[ij] && g.AC[ij + 1] == 1.0 && g.AC[ij - 1] == 0.0) {
        f.U[ij - 1] = m.run.upaddle;
        f.V[ij - 1] = m.run.vpaddle;
      }
    }
}

}  // namespace

double level_fraction(const Geometry& g, int j, double level) {
  const double bottom = row_bottom(g, j);
  if (g.y[j] <= level) return 1.0;
  if (bottom < level) return (level - bottom) / g.dely[j];
  return 0.0;
}

void apply_boundary_conditions(Model& m, BcMode mode) {
  const Geometry& g = m.g;
  Fields& f = m.f;
  column_states(m);

  // eta_t counts in the radiated level only when this call has set it.
  double eta_t = 0.0;
  if (m.p.wave_type == WaveType::StaticPaddle || gen_side_right(m)) {
    eta_target(m);
    eta_t = m.boundary.eta_t;
  }

  // The radiated level is renewed from the start-of-cycle fluid only before
  // the pressure solution; later calls of the cycle reuse it.
  if (mode.renew_radiation && ((m.p.sommerfield == Radiation::Varesko && m.p.KL == kSideOutflow) ||
                               m.p.weak_reflexion == Reflexion::Reflexion))
    left_radiation(m, eta_t);

  for (int j = 1; j <= g.jmax; ++j) {
    // A surface cell whose fluid lies away from the side leaves the boundary
    // cell dry.
    boundary_cell_state(m, g.ij(1, j), g.ij(2, j), f.nf(2, j) == kNfEmptyLeft);
    boundary_cell_state(m, g.ij(g.imax, j), g.ij(g.im1, j), f.nf(g.im1, j) == kNfEmptyRight);
    left_side(m, j, mode);
    right_side(m, j, mode);
    if (m.p.KL == kSideInflow) left_generation(m, j);
  }

  for (int i = 1; i <= g.imax; ++i) {
    boundary_cell_state(m, g.ij(i, 1), g.ij(i, 2), f.nf(i, 2) == kNfEmptyBelow);
    boundary_cell_state(m, g.ij(i, g.jmax), g.ij(i, g.jm1), f.nf(i, g.jm1) == kNfEmptyAbove);
    top_side(m, i, mode);
    bottom_side(m, i, mode);
  }

  if (m.moving_paddle()) paddle_faces(m);

  if (mode.surface) apply_free_surface_rules(m, mode);
}

}  // namespace tessola
