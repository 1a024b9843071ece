// What the absorbing piston paddle remembers for the whole run: the measured
// elevation in front of it, its target and actual positions at every recorded
// time, the running sums of the absorption integral and of the drift fit, and
// the drift-control mode.
#pragma once

#include <fstream>
#include <vector>

namespace tessola {

// Sums of an unweighted straight-line fit over a window of entries. The
// abscissae are taken relative to x0 (the first time of the window) so that
// the sums keep their digits late in a long run.
struct LineFitSums {
  int lo = 0, hi = -1;  // entries lo..hi are summed
  double x0 = 0.0;      // abscissa origin (s)
  // Count, sums of x, y, x², x y (x in s relative to x0, y in m).
  double S = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  void reset(int first, double x_first) {
    lo = first, hi = first - 1, x0 = x_first;
    S = sx = sy = sxx = sxy = 0.0;
  }
  void add(double x, double y) {
    const double d = x - x0;
    S = S + 1.0;
    sx = sx + d;
    sy = sy + y;
    sxx = sxx + d * d;
    sxy = sxy + d * y;
    ++hi;
  }
};

struct PaddleState {
  int nhist = 0;  // entries of the histories
  int kpad = 1;   // paddle-series record found by the last search
  // Histories, 1-based (element 0 unused); they grow as the run needs: time
  // (s), elevation in front of the paddle above H0 (m), target position and
  // velocity of the series (m, m/s), actual position (m).
  std::vector<double> hist_t, hist_eta, hist_xt, hist_ut, hist_xp;
  double t_last = -1.0;      // time of the last entry (s)
  int n_fit = 1;             // first entry of the drift fit
  int drift_on = -1;         // drift control: -1 watching, 1 correcting
  double drift_t0 = 0.0;     // start of the current correction (s)
  double drift_len = 0.0;    // its longest duration (s)
  double drift_slope = 0.0;  // drift speed of the fit (m/s)
  double x_fit = 0.0;        // fitted paddle position now (m)
  double abs_int = 0.0;      // absorption integral up to now: the position correction (m)
  // Trapezoidal absorption integral over the closed entries 1..abs_n; the
  // last entry stays open because a repeated cycle may record it again.
  double abs_closed = 0.0;  // (m)
  int abs_n = 1;
  LineFitSums fit;    // sums of the drift fit
  std::ofstream hle;  // "DynamicPaddle/hle.dat"
};

}  // namespace tessola
