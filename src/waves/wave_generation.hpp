// Wave generation at a lateral boundary: the target surface elevation from the
// input series, the static-paddle row velocities, the moving-paddle motion
// with its active absorption and drift control, and the series velocities of
// a right-side generating boundary.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Sets kser, eta_t and eta_b from the surface series at the current time.
void eta_target(Model& m);

// Sets xpaddle, upaddle and vpaddle of the moving paddle at the current time.
void move_paddle(Model& m);

// Velocities of the boundary cell (1, j) of a static paddle.
void paddle_row(Model& m, int j);

// Series velocities u_ext, v_ext of row j interpolated to the current time
// with the interval eta_target chose; 0 once the series has ended.
double series_u(const Model& m, int j);
double series_v(const Model& m, int j);

// Least-squares line y = a + b x through n points (x[0..n-1], y[0..n-1]);
// with use_sigma the points are weighted by 1/sig^2.
struct LineFit {
  double a = 0, b = 0, siga = 0, sigb = 0, chi2 = 0;
};
LineFit line_fit(const double* x, const double* y, int n, const double* sig, bool use_sigma);

// The absorption integral of the paddle over its recorded times 1..n,
// recomputed from the histories (the running sum of move_paddle keeps the same
// value); exposed for the tests.
double paddle_absorption_integral(const Model& m, int n);

// Column in which the absorbing paddle measures the water height, for a paddle
// at rest at paddle_begin whose front now crosses column ipaddle.
int paddle_measuring_column(const Geometry& g, double paddle_begin, double ipaddle);

}  // namespace tessola
