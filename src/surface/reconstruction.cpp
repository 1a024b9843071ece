// Piecewise-linear interface: in every partly filled cell the interface is a
// straight segment with the Youngs normal, placed so that the polygon it cuts
// off holds the cell's own fluid fraction. The position is found by an
// inverse-quadratic update bracketed between the corner where no fluid is
// left (A) and the one where the whole cell is fluid (B), falling back to
// the midpoint whenever the update leaves the bracket.
#include <cmath>
#include <vector>

#include "common/format.hpp"
#include "surface/youngs.hpp"

namespace tessola {

namespace {

// Residual at which the enclosed fraction counts as the cell's own (single
// precision 1e-10).
constexpr double kFractionTol = double(1.0e-10f);

// The iteration's position and bracket, for the diagnostic records.
struct Iterate {
  double ax, ay, bx, by;  // corners A and B of the bracket
  double xp, yp;          // the point
  double P, Qx;
};

void push_state(std::vector<FItem>& items, const Iterate& s, double tiny) {
  for (double v : {(s.ax + s.bx) / 2.0, (s.ay + s.by) / 2.0, s.xp, s.yp, s.ax, s.ay, s.bx, s.by,
                   s.P, s.Qx, tiny})
    items.emplace_back(v);
}

void push_cut(std::vector<FItem>& items, const CellCut& cut, double nx, double ny) {
  for (int k = 1; k <= 10; ++k) items.emplace_back(cut.px[k]);
  for (int k = 1; k <= 10; ++k) items.emplace_back(cut.py[k]);
  items.emplace_back(nx);
  items.emplace_back(ny);
  for (int k = 1; k <= 4; ++k) items.emplace_back(cut.xint[k]);
  for (int k = 1; k <= 4; ++k) items.emplace_back(cut.yint[k]);
}

std::string head_line(const char* label, int i, int j, int it, const CellCut& cut, int istart) {
  return list_line(
      {label, i, j, it, cut.found[1], cut.found[2], cut.found[3], cut.found[4], istart});
}

// The line through the point meets no side of the cell.
void report_no_start_side(Model& m, int i, int j, int it, int istart, const Iterate& s) {
  const Geometry& g = m.g;
  const Fields& f = m.f;
  const VofState& v = m.vof;
  const int ij = g.ij(i, j);
  std::ostream& log = m.out.youngs_err;
  log << head_line(" RECONSTRUCT: no start side in cell", i, j, it, v.cut, istart) << '\n';
  std::vector<FItem> items;
  push_state(items, s, v.vof_tiny);
  push_cut(items, v.cut, v.xnorm[ij], v.ynorm[ij]);
  const int il = i > 1 ? i - 1 : i, jl = j > 1 ? j - 1 : j;
  for (int c : {ij, g.ij(i + 1, j), g.ij(il, j), g.ij(i, j + 1), g.ij(i, jl)})
    items.emplace_back(f.F[c]);
  // Faces outside the mesh print as zero.
  items.emplace_back(f.U[ij]);
  items.emplace_back(i > 1 ? f.U[ij - 1] : 0.0);
  items.emplace_back(f.V[ij]);
  items.emplace_back(j > 1 ? f.V[ij - g.imax] : 0.0);
  log << format_record("(10F8.3)", items) << '\n';
}

void report_fraction_out_of_range(Model& m, int i, int j, int it, int istart, const Iterate& s,
                                  double c) {
  const VofState& v = m.vof;
  const int ij = m.g.ij(i, j);
  std::ostream& log = m.out.youngs_err;
  log << head_line(" RECONSTRUCT: computed fraction out of range in cell", i, j, it, v.cut, istart)
      << '\n';
  std::vector<FItem> items;
  push_state(items, s, v.vof_tiny);
  push_cut(items, v.cut, v.xnorm[ij], v.ynorm[ij]);
  items.emplace_back(c);
  log << format_record("(10F8.3)", items) << '\n';
}

}  // namespace

int cut_sides(int i, int j, double xp, double yp, const RLine& x, const RLine& y, double a,
              double b, CellCut& cut) {
  const double xL = lower_face(x, i), xR = x[i];
  const double yB = lower_face(y, j), yT = y[j];
  auto& found = cut.found;
  for (int k = 1; k <= 4; ++k) found[k] = 0;

  double xs = xp - (yp - yB) * a / b;
  if (xL <= xs && xs <= xR) found[1] = 1, cut.xint[1] = xs, cut.yint[1] = yB;
  xs = xp + (yT - yp) * a / b;
  if (xL <= xs && xs <= xR) found[2] = 1, cut.xint[2] = xs, cut.yint[2] = yT;
  double ys = yp + (xR - xp) * b / a;
  if (yB <= ys && ys <= yT) found[4] = 1, cut.xint[4] = xR, cut.yint[4] = ys;
  ys = yp - (xp - xL) * b / a;
  if (yB <= ys && ys <= yT) found[3] = 1, cut.xint[3] = xL, cut.yint[3] = ys;

  // The walk of cut_volume starts on the bottom, top or left side only.
  const int istart = found[1] ? 1 : found[2] ? 2 : found[3] ? 3 : 0;
  cut.px[1] = istart ? cut.xint[istart] : 0.0;
  cut.py[1] = istart ? cut.yint[istart] : 0.0;
  return istart;
}

void reconstruct_interface(Model& m) {
  const Geometry& g = m.g;
  RField& F = m.f.F;
  VofState& v = m.vof;
  CellCut& cut = v.cut;
  const double tol = v.vof_tol, tiny = v.vof_tiny;
  int interfaces = 0;
  long long iterations = 0;

  // Most cells hold no interface: their test reads the fraction through a plain pointer and
  // bounds kept in registers (the writes of the segments and sides below cannot change them).
  const double top = 1.0 - tol;
  const double* const Fv = F.storage().data();
  const int im1 = g.im1, jm1 = g.jm1;
  for (int j = 1; j <= jm1; ++j) {
    for (int i = 1, ij = g.ij(1, j); i <= im1; ++i, ++ij) {
      const double f = Fv[ij];
      if (!(tol <= f && f <= top)) continue;
      // The corner ring cell has no interface of its own to carry.
      if (i == 1 && j == 1) {
        F[ij] = 1.0;
        continue;
      }
      ++interfaces;
      v.xs1[ij] = v.ys1[ij] = v.xs2[ij] = v.ys2[ij] = 0.0;
      const double nx = v.xnorm[ij], ny = v.ynorm[ij];
      const double a = ny + tiny;
      const double b = -nx + tiny;

      const double dx = cell_width(g.x, i), dy = cell_width(g.y, j);
      const double xL = lower_face(g.x, i), xR = g.x[i];
      const double yB = lower_face(g.y, j), yT = g.y[j];
      const double q = 0.5 - f;
      Iterate s{};
      if (nx >= 0.0 && ny >= 0.0) {
        s = {xR, yT, xL, yB, g.xi[i] + dx * q, g.yj[j] + dy * q, 0.0, 0.0};
      } else if (nx >= 0.0) {
        s = {xR, yB, xL, yT, g.xi[i] + dx * q, g.yj[j] - dy * q, 0.0, 0.0};
      } else if (ny >= 0.0) {
        s = {xL, yT, xR, yB, g.xi[i] - dx * q, g.yj[j] + dy * q, 0.0, 0.0};
      } else {
        s = {xL, yB, xR, yT, g.xi[i] - dx * q, g.yj[j] - dy * q, 0.0, 0.0};
      }
      double fA = f, fB = f - 1.0;
      double Qy = 0.0;
      double c = 0.0;
      int it = 0, istart = 0;
      bool converged = false;

      while (it <= v.rec_maxit) {
        ++it;
        s.xp = s.xp + s.P * s.Qx / ((s.P + tiny) * (s.P + tiny));
        s.yp = s.yp + s.P * Qy / ((s.P + tiny) * (s.P + tiny));
        if ((s.ax - s.xp) * (s.bx - s.xp) > 0.0) s.xp = (s.ax + s.bx) / 2.0;
        if ((s.ay - s.yp) * (s.by - s.yp) > 0.0) s.yp = (s.ay + s.by) / 2.0;

        cut.px[1] = s.xp;
        cut.py[1] = s.yp;
        istart = cut_sides(i, j, s.xp, s.yp, g.x, g.y, a, b, cut);
        if (istart == 0) report_no_start_side(m, i, j, it, istart, s);
        c = cut_volume(m, i, j, 2, nx, ny, cell_box(g.x, g.y, i, j), cut, istart, m.derived.cyl) /
            v.youngs_vol[ij];
        if (c <= -100.0 || c >= 100.0) report_fraction_out_of_range(m, i, j, it, istart, s, c);

        const double res = f - c;
        if (std::abs(res) <= kFractionTol) {
          converged = true;
          break;
        }
        const double r1 = res / fA, r2 = res / fB, r3 = fB / fA;
        s.P = (r3 - 1.0) * (r1 - 1.0) * (r2 - 1.0);
        s.Qx = r2 * (r3 * (r1 - r3) * (s.ax - s.xp) - (1.0 - r1) * (s.xp - s.bx));
        Qy = r2 * (r3 * (r1 - r3) * (s.ay - s.yp) - (1.0 - r1) * (s.yp - s.by));
        if (res <= 0.0) {
          s.bx = s.xp, s.by = s.yp, fB = res;
        } else {
          s.ax = s.xp, s.ay = s.yp, fA = res;
        }
      }

      if (converged) {
        iterations += it;
        v.xs1[ij] = cut.xint[istart];
        v.ys1[ij] = cut.yint[istart];
        v.iside1[ij] = istart;
        for (int k = 1; k <= 4; ++k)
          if (cut.found[k] && k != istart) {
            v.xs2[ij] = cut.xint[k];
            v.ys2[ij] = cut.yint[k];
            v.iside2[ij] = k;
          }
      } else {
        m.out.youngs_err << format_record(
                                "(\" WARNING: Interface reconstruction convergence failure\", "
                                "\" after \", I4, \" iterations\", /, 10X, \"cycle \", I5, "
                                "\", cell \", I5, \" VOF_actual = \", 1PE13.5, "
                                "\" VOF_computed = \", 1PE13.5)",
                                {v.rec_maxit, m.run.ncyc, ij, f, c})
                         << '\n';
      }
    }
  }
  if (interfaces > 0)
    m.out.youngs_err << format_record(
                            "(\" Interface reconstruction averaged \", 1PE13.5, "
                            "\" iterations\")",
                            {static_cast<double>(iterations) / interfaces})
                     << '\n';
}

}  // namespace tessola
