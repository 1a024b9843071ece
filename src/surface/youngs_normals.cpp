// Interface normals by Youngs' method: F is interpolated to the four corners
// of the cell from its 3x3 block, and the normal is the gradient of the
// bilinear corner field, pointing into the fluid. Weighting by the half widths
// keeps the corner values second-order on a stretched mesh.
#include <algorithm>
#include <cmath>

#include "common/threads.hpp"
#include "surface/youngs.hpp"

namespace tessola {

void youngs_normals(int ilo, int ihi, int jlo, int jhi, int imax, const RLine& x, const RLine& y,
                    const RField& F, double eps, double tol, RField& xnorm, RField& ynorm) {
  auto at = [&](int i, int j) { return F[(j - 1) * imax + i]; };
  // Each cell writes its own normal from F alone: blocks of rows may run side by side.
  const std::size_t cells = static_cast<std::size_t>(std::max(0, ihi - ilo + 1)) *
                            static_cast<std::size_t>(std::max(0, jhi - jlo + 1));
  for_row_blocks(jlo, jhi, cells, [&](int jb, int je) {
    // The bounds and plain arrays as locals: the writes of the normals cannot then change
    // them, so the test of the many cells without an interface is a load and two compares.
    const double lo = tol, hi = 1.0 - tol;
    const double* const Fv = F.storage().data();
    double* const xn = xnorm.storage().data();
    double* const yn = ynorm.storage().data();
    const int i0 = ilo, i1 = ihi, w = imax;
    for (int j = jb; j <= je; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const int ij = (j - 1) * w + i;
        if (!(lo <= Fv[ij] && Fv[ij] <= hi)) {
          xn[ij] = 0.0;
          yn[ij] = 0.0;
          continue;
        }
        // The ring column and row have no neighbour outside: they lean on
        // themselves.
        const int il = i > 1 ? i - 1 : i;
        const int jl = j > 1 ? j - 1 : j;
        const int ir = i + 1, ju = j + 1;

        const double hx = cell_width(x, i) / 2.0;
        const double hxm = i <= 2 ? hx : cell_width(x, i - 1) / 2.0;
        const double hxp = cell_width(x, i + 1) / 2.0;
        const double hy = cell_width(y, j) / 2.0;
        const double hym = j <= 2 ? hy : cell_width(y, j - 1) / 2.0;
        const double hyp = cell_width(y, j + 1) / 2.0;

        auto FR = [&](int r) { return (hx * at(ir, r) + hxp * at(i, r)) / (hx + hxp); };
        auto FL = [&](int r) { return (hx * at(il, r) + hxm * at(i, r)) / (hx + hxm); };
        const double TR = (hy * FR(ju) + hyp * FR(j)) / (hy + hyp);
        const double BR = (hy * FR(jl) + hym * FR(j)) / (hy + hym);
        const double TL = (hy * FL(ju) + hyp * FL(j)) / (hy + hyp);
        const double BL = (hy * FL(jl) + hym * FL(j)) / (hy + hym);

        double nx = ((TR + BR) - TL - BL) * 0.25 / hx;
        double ny = ((TR + TL) - BL - BR) * 0.25 / hy;
        const double len = std::sqrt(nx * nx + ny * ny);
        if (len > eps) {
          nx = nx / len;
          ny = ny / len;
          if (std::abs(nx) < eps) nx = 0.0;
          if (std::abs(ny) < eps) ny = 0.0;
        }
        xn[ij] = nx;
        yn[ij] = ny;
      }
    }
  });
}

}  // namespace tessola
