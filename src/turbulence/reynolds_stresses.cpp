// Second-moment closure of the turbulence: the Reynolds stresses u'u', v'v', w'w', u'v' of
// the plane flow (with its out-of-plane normal stress) and the dissipation eps are advanced
// explicitly from their start-of-cycle values,
//   d(uiuj)/dt + U.grad(uiuj) = diffusion + Pij - C1 eps/k (uiuj - 2/3 k dij)
//                               - isotropisation of production - 2/3 eps dij,
//   d(eps)/dt + U.grad(eps)   = div(De grad eps) + C1e eps/k P - C2e eps^2/k,
// the destruction of eps taken implicitly. k is half the trace and the eddy viscosity
// cmu k^2/eps. Production is clipped at zero in the normal stresses, which are held above a
// small floor so that the stress tensor stays positive.
//
// Cells against walls and obstacles do not resolve the wall layer: they take the log-law
// friction velocity of the tangential flow and the equilibrium-layer stresses. Surface cells
// copy from a full neighbour on their fluid side (their own gradients would reach into the
// void), the boundary ring from the cells next to it.
#include "turbulence/reynolds_stresses.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/threads.hpp"
#include "model/codes.hpp"
#include "turbulence/wall_law.hpp"

namespace tessola {

namespace {

constexpr double kDampingLength = 26.0;  // wall units over which eps leaves its wall value

// The six transported quantities of one cell.
struct Turb {
  double uu, vv, ww, uv, k, Ep;
};

Turb turb_of(const Fields& f, int c) {
  return {f.uu[c], f.vv[c], f.ww[c], f.uv[c], f.k[c], f.Ep[c]};
}
Turb start_turb_of(const Fields& f, int c) {
  return {f.uun[c], f.vvn[c], f.wwn[c], f.uvn[c], f.kn[c], f.Epn[c]};
}
inline void set_turb(Fields& f, int c, const Turb& q) {
  f.uu[c] = q.uu, f.vv[c] = q.vv, f.ww[c] = q.ww, f.uv[c] = q.uv, f.k[c] = q.k, f.Ep[c] = q.Ep;
}

enum class Treatment { kSideWall, kBottomTopWall, kTransport };

class Step {
 public:
  explicit Step(Model& m)
      : g_(m.g),
        f_(m.f),
        nu_(m.run.XNU),
        cmu_(m.derived.cmu),
        C1e_(m.derived.C1e),
        C2e_(m.derived.C2e),
        emf_(m.derived.emf),
        delt_(m.run.delt),
        imax_(m.g.imax),
        KL_(m.p.KL),
        KR_(m.p.KR),
        KB_(m.p.KB),
        KT_(m.run.KT) {
    periodic_ = KL_ == kSidePeriodic && KR_ == kSidePeriodic;
    // Sides that are no wall for the choice of the wall function. A periodic side joins
    // the channel to itself: there is no wall there either.
    left_open_ = KL_ == kSideOutflow || KL_ == kSideInflow || KL_ == kSideSpecial || periodic_;
    right_open_ = KR_ == kSideOutflow || KR_ == kSideSpecial || periodic_;
    bottom_open_ = KB_ == kSideOutflow;
    top_open_ = KT_ == kSideOutflow;
    // The central gradients of the transported fields, x and y per field, kept for the step:
    // each enters the faces of its own cell and of its four neighbours.
    const std::size_t cells = static_cast<std::size_t>(m.g.ncells) + 1;
    std::vector<double>& work = m.kernels.rsm_gradients;
    if (work.size() != 2 * kGradFields * cells) work.resize(2 * kGradFields * cells);
    const RField* const fields[kGradFields] = {&f_.Epn, &f_.uun, &f_.vvn, &f_.wwn, &f_.uvn};
    for (int n = 0; n < kGradFields; ++n) {
      q_[n] = fields[n];
      gx_[n] = work.data() + (2 * n) * cells;
      gy_[n] = work.data() + (2 * n + 1) * cells;
    }
  }

  void cells();
  void cells(int jlo, int jhi);
  void central_gradients(int jlo, int jhi);
  void surface_cells();
  void ring();
  double stable_step() const;
  void set_step(double dt) { delt_ = dt; }

 private:
  Treatment treatment(int i, int j, int c) const;
  void wall_function(int i, int j, int c, bool side);
  void transport(int i, int j, int c);

  // A face whose neighbour is empty or solid carries no gradient: nothing diffuses into
  // the void or into an obstacle.
  bool passes(int nb) const { return f_.nf[nb] <= kNfIsolated && g_.AC[nb] > emf_; }
  // A neighbour whose diffusivity can enter the face mean: it has a dissipation to divide by.
  bool has_diffusivity(int nb) const { return passes(nb) && f_.Epn[nb] > 0.0; }

  double dxm(int i) const { return (g_.delx[i] + g_.delx[i - 1]) / 2.0; }
  double dxp(int i) const { return (g_.delx[i] + g_.delx[i + 1]) / 2.0; }
  double dym(int j) const { return (g_.dely[j] + g_.dely[j - 1]) / 2.0; }
  double dyp(int j) const { return (g_.dely[j] + g_.dely[j + 1]) / 2.0; }

  // Linear interpolation to the face between column i and i+1 (row j and j+1).
  double mean_x(double qi, double qi1, int i) const {
    return (qi * g_.delx[i + 1] + qi1 * g_.delx[i]) / (g_.delx[i] + g_.delx[i + 1]);
  }
  double mean_y(double qj, double qj1, int j) const {
    return (qj * g_.dely[j + 1] + qj1 * g_.dely[j]) / (g_.dely[j] + g_.dely[j + 1]);
  }

  // Central gradients of a cell from its two one-sided ones (m the side towards lower i or
  // j, p the other). A side whose neighbour is empty or solid has no value to difference with
  // (an emptied cell holds zeros): the gradient is then the one-sided one of the other side,
  // or none. These gradients feed the tangential (cross) terms of the diffusion, read one cell
  // beyond the face: taken across the surface, the zeros of the void acted as a source
  // proportional to the stresses themselves, and in a drop one cell big, whose surface
  // neighbours copy its values, the stresses grew by a fixed fraction per explicit sub-step
  // however short the step became.
  static double central(double q, double qm, double qp, bool m, bool p, double dm, double dp) {
    const double gm = m ? (q - qm) / dm : 0.0, gp = p ? (qp - q) / dp : 0.0;
    if (m && p) return (gm * dp + gp * dm) / (dm + dp);
    return m ? gm : gp;
  }

  // Gradients of a start-of-cycle field on the four faces of cell (i, j): normal (x on the
  // right and left faces, y on the top and bottom ones) and tangential.
  struct FaceGradients {
    double xR, xL, yT, yB;  // normal
    double yR, yL, xT, xB;  // tangential
  };
  // The transported start-of-cycle fields whose gradients the diffusion takes.
  enum GradField { kGradEp, kGradUU, kGradVV, kGradWW, kGradUV, kGradFields };
  // Which of the four faces of a cell pass (have a neighbour that is neither empty nor solid).
  struct OpenFaces {
    bool e, w, n, s;
  };
  // Taken inline: five calls per cell share the cell's spacings and open faces.
  [[gnu::always_inline]] inline FaceGradients face_gradients(int field, int i, int j,
                                                             OpenFaces open) const;

  // Upwind convection uc dq/dx + vc dq/dy; inline for the same reason as face_gradients.
  [[gnu::always_inline]] double convection(const RField& q, int i, int j, double uc,
                                           double vc) const {
    const int c = g_.ij(i, j);
    const double cx = uc >= 0.0 ? uc * (q[c] - q[c - 1]) / dxm(i) : uc * (q[c + 1] - q[c]) / dxp(i);
    const double cy =
        vc >= 0.0 ? vc * (q[c] - q[c - imax_]) / dym(j) : vc * (q[c + imax_] - q[c]) / dyp(j);
    return cx + cy;
  }

  const Geometry& g_;
  Fields& f_;
  const double nu_, cmu_, C1e_, C2e_, emf_;
  double delt_;
  const int imax_, KL_, KR_, KB_, KT_;
  bool periodic_ = false;
  bool left_open_ = false, right_open_ = false, bottom_open_ = false, top_open_ = false;
  const RField* q_[kGradFields];
  double* gx_[kGradFields];  // central x gradient of field n, per cell (where the cell passes)
  double* gy_[kGradFields];
};

Treatment Step::treatment(int i, int j, int c) const {
  const RField& AC = g_.AC;
  const double H = AC[c + 1] + AC[c - 1];
  const double W = AC[c + imax_] + AC[c - imax_];
  const double maxAR = std::max(g_.AR[c], g_.AR[c - 1]);
  const double maxAT = std::max(g_.AT[c], g_.AT[c - imax_]);
  const double ac = AC[c];
  if ((i == 2 && !left_open_) || (i == g_.im1 && !right_open_) || (ac < 1.0 && maxAT < maxAR) ||
      (ac == 1.0 && H < W && H < 2.0))
    return Treatment::kSideWall;
  // A cut cell whose faces do not lean towards a side wall lies on a bottom or a roof.
  if ((j == 2 && !bottom_open_) || (j == g_.jm1 && !top_open_) || ac < 1.0 ||
      (ac == 1.0 && W < H && W < 2.0))
    return Treatment::kBottomTopWall;
  return Treatment::kTransport;
}

void Step::wall_function(int i, int j, int c, bool side) {
  const double ut = side ? (f_.V[c] * g_.AT[c] + f_.V[c - imax_] * g_.AT[c - imax_]) / 2.0
                         : (f_.U[c] * g_.AR[c] + f_.U[c - 1] * g_.AR[c - 1]) / 2.0;
  const double d = side ? g_.delx[i] / 2.0 : g_.dely[j] / 2.0;
  double k, ep;
  if (std::fabs(ut) > 1.0e-6) {
    const double us = rsm_friction_velocity(ut, d, nu_);
    k = us * us / std::sqrt(cmu_);
    ep = us * us * us / (wall_law::kappa * d * (1.0 - std::exp(-(us * d / kDampingLength) / nu_)));
  } else {
    k = rsm::k_still_wall;
    ep = cmu_ * (k * k) / 10.0 / nu_;
  }
  const double tangential = rsm::wall_tangential * k, normal = rsm::wall_normal * k;
  f_.uu[c] = side ? normal : tangential;
  f_.vv[c] = side ? tangential : normal;
  f_.ww[c] = rsm::wall_ww * k;
  f_.uv[c] = rsm::wall_uv * k;
  f_.k[c] = k;
  f_.Ep[c] = ep;
}

// Filled for the cells that pass, the only ones whose gradients a face reads: the
// transported cell itself and its neighbours beyond faces that pass. x gradients need a
// column on either side (columns 2..im1), y gradients a row (rows 2..jm1).
void Step::central_gradients(int jlo, int jhi) {
  for (int j = jlo; j <= jhi; ++j) {
    const bool inner_row = j >= 2 && j <= g_.jm1;
    for (int i = 1; i <= imax_; ++i) {
      const int c = g_.ij(i, j);
      if (!passes(c)) continue;
      if (i >= 2 && i <= g_.im1) {
        const bool m = passes(c - 1), p = passes(c + 1);
        const double dm = dxm(i), dp = dxp(i);
        for (int n = 0; n < kGradFields; ++n) {
          const RField& q = *q_[n];
          gx_[n][c] = central(q[c], q[c - 1], q[c + 1], m, p, dm, dp);
        }
      }
      if (inner_row) {
        const bool m = passes(c - imax_), p = passes(c + imax_);
        const double dm = dym(j), dp = dyp(j);
        for (int n = 0; n < kGradFields; ++n) {
          const RField& q = *q_[n];
          gy_[n][c] = central(q[c], q[c - imax_], q[c + imax_], m, p, dm, dp);
        }
      }
    }
  }
}

inline Step::FaceGradients Step::face_gradients(int field, int i, int j, OpenFaces open) const {
  const RField& q = *q_[field];
  const double *gx = gx_[field], *gy = gy_[field];
  const int c = g_.ij(i, j);
  const int E = c + 1, W = c - 1, N = c + imax_, S = c - imax_;
  FaceGradients fg{};
  const bool e = open.e, w = open.w, n = open.n, s = open.s;
  // The cell's own central gradients serve both faces across which they are interpolated.
  const double cy = e || w ? gy[c] : 0.0;
  const double cx = n || s ? gx[c] : 0.0;
  if (e) {
    fg.xR = (q[E] - q[c]) / dxp(i);
    fg.yR = mean_x(cy, gy[E], i);
  }
  if (w) {
    fg.xL = (q[c] - q[W]) / dxm(i);
    fg.yL = mean_x(gy[W], cy, i - 1);
  }
  if (n) {
    fg.yT = (q[N] - q[c]) / dyp(j);
    fg.xT = mean_y(cx, gx[N], j);
  }
  if (s) {
    fg.yB = (q[c] - q[S]) / dym(j);
    fg.xB = mean_y(gx[S], cx, j - 1);
  }
  return fg;
}

void Step::transport(int i, int j, int c) {
  Fields& f = f_;
  const double kn = f.kn[c], epn = f.Epn[c];
  const double t = rsm::two_thirds;
  if (kn < rsm::tiny || epn < rsm::tiny) {
    // Nothing to transport yet (the first cycle, or fluid that has just arrived): the
    // stress equations divide by k and the dissipation. Isotropic floor values instead.
    const double k = rsm::k_floor;
    f.k[c] = k;
    f.Ep[c] = cmu_ * (k * k) / nu_;
    f.uu[c] = f.vv[c] = f.ww[c] = t * k;
    f.uv[c] = 0.0;
    f.NuT[c] = cmu_ * (k * k) / f.Ep[c] / g_.Porosity[c];
    return;
  }
  const int E = c + 1, W = c - 1, N = c + imax_, S = c - imax_;
  const RField &U = f.U, &V = f.V;
  const double dx = g_.delx[i], dy = g_.dely[j];

  // Advecting velocities at the centre.
  const double uc = (U[c] * g_.AR[c] + U[W] * g_.AR[W]) / 2.0;
  const double vc = (V[c] * g_.AT[c] + V[S] * g_.AT[S]) / 2.0;

  // Face diffusivities: the interpolated cell values, or the cell's own where the face
  // opens onto an outflow side or a neighbour that has none.
  auto Ds_of = [&](int q) { return rsm::c_stress * (f.kn[q] * f.kn[q]) / f.Epn[q] + nu_; };
  auto De_of = [&](int q, const RField& s) {
    return rsm::c_eps * (f.kn[q] / f.Epn[q]) * s[q] + nu_;
  };
  const bool openR = i == g_.im1 && (KR_ == kSideOutflow || KR_ == kSideSpecial);
  const bool openL = i == 2 && (KL_ == kSideOutflow || KL_ == kSideSpecial);
  const bool openT = j == g_.jm1 && (KT_ == kSideOutflow || KT_ == kSideSpecial);
  const bool openB = j == 2 && (KB_ == kSideOutflow || KB_ == kSideSpecial);
  const bool ownR = openR || !has_diffusivity(E), ownL = openL || !has_diffusivity(W);
  const bool ownT = openT || !has_diffusivity(N), ownB = openB || !has_diffusivity(S);
  auto faces = [&](auto of) {
    struct {
      double R, L, T, B;
    } v;
    const double own = of(c);
    v.R = ownR ? own : mean_x(own, of(E), i);
    v.L = ownL ? own : mean_x(of(W), own, i - 1);
    v.T = ownT ? own : mean_y(own, of(N), j);
    v.B = ownB ? own : mean_y(of(S), own, j - 1);
    return v;
  };
  const auto Ds = faces(Ds_of);
  const auto De11 = faces([&](int q) { return De_of(q, f.uun); });
  const auto De12 = faces([&](int q) { return De_of(q, f.uvn); });
  const auto De22 = faces([&](int q) { return De_of(q, f.vvn); });

  // Mean-velocity gradients; the shear ones from cell-centred velocities interpolated to
  // the faces (the cell's own across a face to the void).
  const double Ux = (U[c] - U[W]) / dx;
  const double Vy = (V[c] - V[S]) / dy;
  auto ucell = [&](int q) { return (U[q] + U[q - 1]) / 2.0; };
  auto vcell = [&](int q) { return (V[q] + V[q - imax_]) / 2.0; };
  const double uT = f.nf[N] > kNfIsolated ? ucell(c) : mean_y(ucell(c), ucell(N), j);
  const double uB = f.nf[S] > kNfIsolated ? ucell(c) : mean_y(ucell(S), ucell(c), j - 1);
  const double vR = f.nf[E] > kNfIsolated ? vcell(c) : mean_x(vcell(c), vcell(E), i);
  const double vL = f.nf[W] > kNfIsolated ? vcell(c) : mean_x(vcell(W), vcell(c), i - 1);
  const double Uy = (uT - uB) / dy;
  const double Vx = (vR - vL) / dx;

  const double uun = f.uun[c], vvn = f.vvn[c], wwn = f.wwn[c], uvn = f.uvn[c];
  const double P11 = std::max(-2.0 * (uun * Ux + uvn * Uy), 0.0);
  const double P22 = std::max(-2.0 * (vvn * Vy + uvn * Vx), 0.0);
  const double P12 = -uun * Vx - uvn * (Ux + Vy) - vvn * Uy;
  const double P = (P11 + P22) / 2.0;
  const double D11 = -2.0 * (uun * Ux + uvn * Vx);
  const double D22 = -2.0 * (uvn * Uy + vvn * Vy);

  // Dissipation, destruction implicit.
  const OpenFaces open{passes(E), passes(W), passes(N), passes(S)};
  const FaceGradients ge = face_gradients(kGradEp, i, j, open);
  const double diff_e =
      ((De11.R * ge.xR + De12.R * ge.yR) - (De11.L * ge.xL + De12.L * ge.yL)) / dx +
      ((De12.T * ge.xT + De22.T * ge.yT) - (De12.B * ge.xB + De22.B * ge.yB)) / dy;
  // Diffusion only spreads eps among the cells it joins: it may take the cell neither below
  // the least nor above the greatest value around it. The cross terms (De12 with the
  // tangential gradients, read from the diagonal cells) break that wherever eps is rough, as
  // in a splash beside emptied cells whose zero enters those gradients. At a local minimum
  // they drained eps towards zero while k stayed, and since De grows as k/eps the drain sped
  // itself up until the eddy viscosity, thousands of m^2/s, stopped the run through the
  // diffusive limit of the time step. Where the diffusion keeps within those values (nearly
  // everywhere) this changes nothing.
  double e_lo = epn, e_hi = epn;
  for (int dj = -1; dj <= 1; ++dj)
    for (int di = -1; di <= 1; ++di) {
      const int q = c + di + dj * imax_;
      if (q == c || !passes(q)) continue;
      e_lo = std::min(e_lo, f.Epn[q]);
      e_hi = std::max(e_hi, f.Epn[q]);
    }
  const double diff_lim = std::min(std::max(diff_e, (e_lo - epn) / delt_), (e_hi - epn) / delt_);
  double ep = (epn / delt_ - convection(f.Epn, i, j, uc, vc) + diff_lim + (C1e_ * epn / kn) * P) /
              (1.0 / delt_ + C2e_ * epn / kn);
  if (!(ep >= rsm::tiny && ep <= rsm::huge)) ep = f.Ep[c];  // keeps its value

  // Stresses.
  const FaceGradients guu = face_gradients(kGradUU, i, j, open);
  const FaceGradients gvv = face_gradients(kGradVV, i, j, open);
  const FaceGradients gww = face_gradients(kGradWW, i, j, open);
  const FaceGradients guv = face_gradients(kGradUV, i, j, open);
  const double r = rsm::C1 * epn / kn;
  using rsm::a2, rsm::a3, rsm::a4, rsm::a5;
  const double uu = uun + delt_ * (-convection(f.uun, i, j, uc, vc) +
                                   (3.0 * (Ds.R * guu.xR) - 3.0 * (Ds.L * guu.xL)) / dx +
                                   (Ds.T * guu.yT - Ds.B * guu.yB) / dy +
                                   (2.0 * (Ds.T * guv.xT) - 2.0 * (Ds.B * guv.xB)) / dy + P11 -
                                   r * (uun - t * kn) - a2 * (P11 - t * P) - a3 * kn * Ux -
                                   a4 * (D11 - t * P) - t * ep);
  const double vv = vvn + delt_ * (-convection(f.vvn, i, j, uc, vc) +
                                   (3.0 * (Ds.T * gvv.yT) - 3.0 * (Ds.B * gvv.yB)) / dy +
                                   (Ds.R * gvv.xR - Ds.L * gvv.xL) / dx +
                                   (2.0 * (Ds.R * guv.yR) - 2.0 * (Ds.L * guv.yL)) / dx + P22 -
                                   r * (vvn - t * kn) - a2 * (P22 - t * P) - a3 * kn * Vy -
                                   a4 * (D22 - t * P) - t * ep);
  const double ww =
      wwn + delt_ * (-convection(f.wwn, i, j, uc, vc) + (Ds.R * gww.xR - Ds.L * gww.xL) / dx +
                     (Ds.T * gww.yT - Ds.B * gww.yB) / dy - r * (wwn - t * kn) + a2 * t * P +
                     a4 * t * P - t * ep);
  const double uv =
      uvn + delt_ * (-convection(f.uvn, i, j, uc, vc) +
                     (2.0 * (Ds.R * guv.xR) - 2.0 * (Ds.L * guv.xL)) / dx +
                     (2.0 * (Ds.T * guv.yT) - 2.0 * (Ds.B * guv.yB)) / dy +
                     (Ds.R * guv.yR - Ds.L * guv.yL) / dx + (Ds.T * guv.xT - Ds.B * guv.xB) / dy +
                     P12 - r * uvn - a2 * P12 - a5 * kn * (Uy + Vx));

  // Floors: the normal stresses stay positive. A k that still vanishes keeps the cell's
  // previous state; one without dissipation takes the floor values.
  const Turb before = turb_of(f, c);
  Turb q{std::max(uu, rsm::stress_floor),
         std::max(vv, rsm::stress_floor),
         std::max(ww, rsm::stress_floor),
         uv,
         0.0,
         ep};
  // A covariance is bounded by its variances: uv^2 <= uu vv. The explicit update can
  // break that, most where a normal stress sits at its floor next to a strong shear
  // (the collapsing front of a dam break), so the shear stress is held to the bound.
  const double uv_bound = std::sqrt(q.uu * q.vv);
  q.uv = std::max(-uv_bound, std::min(q.uv, uv_bound));
  q.k = (q.uu + q.vv + q.ww) / 2.0;
  if (q.k < rsm::tiny) {
    q.uu = before.uu, q.vv = before.vv, q.ww = before.ww, q.uv = before.uv, q.k = before.k;
  }
  if (q.k <= rsm::tiny || q.Ep <= rsm::tiny) {
    q.k = rsm::k_floor;
    q.Ep = cmu_ * (q.k * q.k) / nu_;
  }
  set_turb(f, c, q);
  f.NuT[c] = cmu_ * (q.k * q.k) / q.Ep / g_.Porosity[c];
}

// Every cell writes only its own turbulence, from start-of-cycle values and velocities the
// pass does not write: blocks of rows may run side by side.
void Step::cells() {
  const std::size_t ncells = static_cast<std::size_t>(g_.ncells);
  for_row_blocks(1, g_.jmax, ncells, [this](int jlo, int jhi) { central_gradients(jlo, jhi); });
  for_row_blocks(2, g_.jm1, ncells, [this](int jlo, int jhi) { cells(jlo, jhi); });
}

void Step::cells(int jlo, int jhi) {
  for (int j = jlo; j <= jhi; ++j)
    for (int i = 2; i <= g_.im1; ++i) {
      const int c = g_.ij(i, j);
      if (g_.AC[c] <= emf_) continue;  // solid: keeps what it has
      if (f_.nf[c] >= kNfEmpty) {
        // The eddy viscosity goes with the rest: left behind in a cell the water has left,
        // it would hold the diffusive limit of the time step at the value of the spray's last
        // cycle (k and eps both near their floors give any ratio) for as long as the cell
        // stays empty.
        set_turb(f_, c, Turb{0, 0, 0, 0, 0, 0});
        f_.NuT[c] = 0.0;
        continue;
      }
      switch (treatment(i, j, c)) {
        case Treatment::kSideWall:
          wall_function(i, j, c, true);
          break;
        case Treatment::kBottomTopWall:
          wall_function(i, j, c, false);
          break;
        case Treatment::kTransport:
          transport(i, j, c);
          break;
      }
    }
}

// A surface cell's own gradients reach into the void: it takes the turbulence of the first
// full cell on its fluid side, searching the sides in the order -x, +x, +y, -y from the one
// its flag names, or the largest start-of-cycle values of its neighbours when none is full.
// An isolated cell keeps the start of the cycle.
void Step::surface_cells() {
  for (int j = 2; j <= g_.jm1; ++j)
    for (int i = 2; i <= g_.im1; ++i) {
      const int c = g_.ij(i, j);
      const int flag = f_.nf[c];
      if (g_.AC[c] <= emf_ || flag < kNfEmptyRight || flag > kNfIsolated) continue;
      const Turb before = turb_of(f_, c);
      if (flag == kNfIsolated) {
        set_turb(f_, c, start_turb_of(f_, c));
      } else {
        int side = flag;
        for (;;) {
          int nb = 0, next = 0;
          switch (side) {
            case kNfEmptyRight:  // fluid towards -x
              nb = c - 1, next = kNfEmptyLeft;
              break;
            case kNfEmptyLeft:  // fluid towards +x
              nb = c + 1, next = kNfEmptyBelow;
              break;
            case kNfEmptyBelow:  // fluid towards +y
              nb = c + imax_, next = kNfEmptyAbove;
              break;
            default:  // fluid towards -y, the end of the search
              nb = c - imax_, next = 0;
              break;
          }
          if (g_.AC[nb] <= emf_) break;  // a solid ends the search: the cell keeps its values
          if (f_.nf[nb] == kNfFull) {
            set_turb(f_, c, turb_of(f_, nb));
            break;
          }
          if (next == 0) {
            // No full cell on the fluid side (spray, a thin sheet): the largest start-of-
            // cycle values around. The values this cycle's transport gave neighbouring
            // surface cells would carry their production against the void from cycle to
            // cycle: two drops of a splash copying each other grew k without bound.
            const int nbs[4] = {c + 1, c - 1, c + imax_, c - imax_};
            Turb mx = start_turb_of(f_, nbs[0]);
            for (int n = 1; n < 4; ++n) {
              const Turb o = start_turb_of(f_, nbs[n]);
              mx.uu = std::max(mx.uu, o.uu), mx.vv = std::max(mx.vv, o.vv);
              mx.ww = std::max(mx.ww, o.ww), mx.uv = std::max(mx.uv, o.uv);
              mx.k = std::max(mx.k, o.k), mx.Ep = std::max(mx.Ep, o.Ep);
            }
            set_turb(f_, c, mx);
            break;
          }
          side = next;
        }
      }
      if (f_.Ep[c] < rsm::tiny || f_.k[c] < rsm::tiny) set_turb(f_, c, before);
    }
}

void Step::ring() {
  const int imax = g_.imax, jmax = g_.jmax, im1 = g_.im1, jm1 = g_.jm1;
  auto copy = [&](int to, int from) { set_turb(f_, to, turb_of(f_, from)); };
  if (periodic_ && imax >= 4) {
    // The channel joins onto itself as its velocities do: column im1 repeats column 2, the
    // ring columns 1 and imax repeat im2 and 3. Copies of the neighbours would break the
    // seam.
    for (int j = 1; j <= jmax; ++j) {
      auto wrap = [&](int to, int from) {
        copy(g_.ij(to, j), g_.ij(from, j));
        f_.NuT(to, j) = f_.NuT(from, j);
      };
      wrap(im1, 2);
      wrap(1, g_.im2);
      wrap(imax, 3);
    }
  } else {
    for (int j = 2; j <= jm1; ++j) {
      if (KL_ != kSideInflow) copy(g_.ij(1, j), g_.ij(2, j));  // a generating side keeps its own
      copy(g_.ij(imax, j), g_.ij(im1, j));
    }
  }
  for (int i = 1; i <= imax; ++i) {
    copy(g_.ij(i, 1), g_.ij(i, 2));
    copy(g_.ij(i, jmax), g_.ij(i, jm1));
  }
}

// The longest step the explicit update takes without growing oscillations: diffusion of the
// stresses (three times Ds along the stress's own direction) and of eps across the cell, and
// the return to isotropy, whose relaxation rate C1 eps/k must not be overshot.
double Step::stable_step() const {
  double rate = 0.0;  // 1/s
  for (int j = 2; j <= g_.jm1; ++j)
    for (int i = 2; i <= g_.im1; ++i) {
      const int c = g_.ij(i, j);
      const double kn = f_.kn[c], epn = f_.Epn[c];
      if (g_.AC[c] <= emf_ || f_.nf[c] >= kNfEmpty || kn < rsm::tiny || epn < rsm::tiny) continue;
      const double Ds = rsm::c_stress * (kn * kn) / epn + nu_;
      const double big = std::max({f_.uun[c], f_.vvn[c], std::fabs(f_.uvn[c])});
      const double De = rsm::c_eps * (kn / epn) * big + nu_;
      const double D = std::max(3.0 * Ds, De);
      const double dx = g_.delx[i], dy = g_.dely[j];
      rate = std::max({rate, 2.0 * D * (1.0 / (dx * dx) + 1.0 / (dy * dy)), rsm::C1 * epn / kn});
    }
  return rate > 0.0 ? 1.0 / rate : 1.0e30;
}

}  // namespace

double rsm_friction_velocity(double ut, double d, double nu, int* evaluations) {
  const double a = std::fabs(ut);
  const double sublayer = std::sqrt(nu * a / d);
  const double R = a * wall_law::E * d / nu;
  if (evaluations) *evaluations = 0;
  // Inside the viscous sublayer the log law has no meaningful root (it would give a friction
  // velocity many times the flow speed): the linear profile u = u*^2 y/nu holds there.
  if (R <= 1.0) return sublayer;
  const double L = std::log(R);
  const double tol = double(0.001f);  // relative change of u*/|ut| that ends the iteration
  double c = 0.05, cn = c;
  int n = 0;
  while (n < rsm::max_loglaw_evaluations) {
    cn = c + (wall_law::kappa - c * (L + std::log(c))) / (wall_law::kappa / c + 1.0);
    ++n;
    if (!(cn > 0.0)) {
      // At very large wall Reynolds numbers the first steps overshoot below zero, where the
      // logarithm has no value: halve instead and go on from there.
      cn = c / 2.0;
    } else if (std::fabs((cn - c) / c) <= tol) {
      break;
    }
    c = cn;
  }
  if (evaluations) *evaluations = n;
  return std::max(cn * a, sublayer);
}

void reynolds_stress_step(Model& m) {
  m.run.repeat_cycle = false;
  Step step(m);
  // The flow's step may be longer than the explicit update of the stresses bears (its
  // diffusive limit counts the eddy viscosity once; the stresses diffuse with up to three
  // times as much): then the cycle's step is taken in equal sub-steps, each starting from
  // the one before. The start-of-cycle copies are kept aside meanwhile and put back, since a
  // repeated cycle restores from them.
  const double delt = m.run.delt;
  const int n =
      std::min(rsm::max_substeps, static_cast<int>(std::ceil(delt / step.stable_step() - 1e-9)));
  const int substeps = std::max(1, n);
  Fields& f = m.f;
  RField* const start[6] = {&f.uun, &f.vvn, &f.wwn, &f.uvn, &f.kn, &f.Epn};
  RField* const now[6] = {&f.uu, &f.vv, &f.ww, &f.uv, &f.k, &f.Ep};
  const std::size_t cells = static_cast<std::size_t>(m.g.ncells) + 1;
  if (substeps > 1) {
    std::vector<double>& keep = m.kernels.rsm_start;
    keep.resize(6 * cells);
    for (int q = 0; q < 6; ++q)
      std::copy(start[q]->storage().begin(), start[q]->storage().end(), keep.begin() + q * cells);
  }
  step.set_step(delt / substeps);
  for (int s = 0; s < substeps; ++s) {
    if (s > 0)
      for (int q = 0; q < 6; ++q) start[q]->storage() = now[q]->storage();
    step.cells();
    step.surface_cells();
    step.ring();
  }
  if (substeps > 1) {
    const std::vector<double>& keep = m.kernels.rsm_start;
    for (int q = 0; q < 6; ++q)
      std::copy(keep.begin() + q * cells, keep.begin() + (q + 1) * cells,
                start[q]->storage().begin());
  }
  m.run.rsm_substeps = substeps;
}

}  // namespace tessola
