// The motion of a moving paddle: its target stroke from the paddle series, with active
// absorption of the waves that come back to it and a control of its drift.
#pragma once

#include "model/model.hpp"

namespace tessola {

// Sets xpaddle, upaddle and vpaddle of the moving paddle at the current time. Once a cycle,
// before the momentum step (and once at start-up): the absorbing paddle records one entry of
// its history per time.
void move_paddle(Model& m);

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
