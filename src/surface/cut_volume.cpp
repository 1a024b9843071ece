// Fluid polygon of one cell: from the start point on side ISTRT the walk
// follows the cell boundary towards the fluid side of the normal, corner by
// corner, until it meets the segment again. Its area comes from the shoelace
// sum; in an axisymmetric run each edge term is weighted by the mean radius
// of its triangle with the axis, which gives the volume per radian.
#include <cmath>
#include <stdexcept>

#include "common/format.hpp"
#include "model/run_messages.hpp"
#include "surface/youngs.hpp"

namespace tessola {

namespace {

[[noreturn]] void invalid_start(Model& m, int i, int j, int n, int ISTRT, const CellCut& cut) {
  std::vector<LItem> items{5, i, j, ISTRT};
  for (int k = 1; k <= 4; ++k) items.emplace_back(cut.found[k]);
  items.emplace_back(n);
  for (int k = 1; k <= 10; ++k) items.emplace_back(cut.px[k]);
  for (int k = 1; k <= 10; ++k) items.emplace_back(cut.py[k]);
  for (int k = 1; k <= 4; ++k) items.emplace_back(cut.xint[k]);
  for (int k = 1; k <= 4; ++k) items.emplace_back(cut.yint[k]);
  if (m.out.youngs_err.is_open()) {
    m.out.youngs_err << list_line(items) << '\n';
    m.out.youngs_err.close();
  }
  say(m, "Invalid value of ISTRT in routine VOLUME");
  error_stop(m, "VOLUME");
}

}  // namespace

double cut_volume(Model& m, int i, int j, int n, double nxv, double nyv, const CellBox& box,
                  CellCut& cut, int ISTRT, double cyl) {
  if (ISTRT < 1 || ISTRT > 3) invalid_start(m, i, j, n, ISTRT, cut);
  // A walk appends at most four vertices and the closing one.
  if (n < 2 || n > 6) throw std::invalid_argument("VOLUME: first free vertex out of range");

  const double xL = box.xL, xR = box.xR;
  const double yB = box.yB, yT = box.yT;
  auto add = [&](double vx, double vy) {
    cut.px[n] = vx;
    cut.py[n] = vy;
    ++n;
  };
  auto side = [&](int k) { add(cut.xint[k], cut.yint[k]); };
  const auto& found = cut.found;

  switch (ISTRT) {
    case 1:  // from the bottom side
      if (nxv > 0.0) {
        add(xR, yB);
        if (found[4]) {
          side(4);
        } else {
          add(xR, yT);
          if (found[2]) {
            side(2);
          } else {
            add(xL, yT);
            side(3);
          }
        }
      } else {
        add(xL, yB);
        if (found[3]) {
          side(3);
        } else {
          add(xL, yT);
          if (found[2]) {
            side(2);
          } else {
            add(xR, yT);
            side(4);
          }
        }
      }
      break;
    case 2:  // from the top side
      if (nxv > 0.0) {
        add(xR, yT);
        if (found[4]) {
          side(4);
        } else {
          add(xR, yB);
          if (found[1]) {
            side(1);
          } else {
            add(xL, yB);
            side(3);
          }
        }
      } else {
        add(xL, yT);
        if (found[3]) {
          side(3);
        } else {
          add(xL, yB);
          if (found[1]) {
            side(1);
          } else {
            add(xR, yB);
            side(4);
          }
        }
      }
      break;
    default:  // from the left side
      if (nyv > 0.0) {
        add(xL, yT);
        if (found[2]) {
          side(2);
        } else {
          add(xR, yT);
          if (found[4]) {
            side(4);
          } else {
            add(xR, yB);
            side(1);
          }
        }
      } else {
        add(xL, yB);
        if (found[1]) {
          side(1);
        } else {
          add(xR, yB);
          if (found[4]) {
            side(4);
          } else {
            add(xR, yT);
            side(2);
          }
        }
      }
      break;
  }
  add(cut.px[1], cut.py[1]);

  const int last = n - 1;
  double sum = 0.0;
  for (int k = 1; k < last; ++k) {
    const double xk = cut.px[k], xk1 = cut.px[k + 1];
    sum =
        sum + (xk * cut.py[k + 1] - xk1 * cut.py[k]) * 0.5 * (cyl * ((xk + xk1) / 3.0 - 1.0) + 1.0);
  }
  return std::abs(sum);
}

}  // namespace tessola
