// The static generating boundary. The surface series gives the target level of
// the boundary column and the velocity rows give the face velocities; the
// static paddle adds an active absorption term that pushes back the part of the
// measured column height above the target, so a wave reflected in the flume
// leaves through the generator instead of building up in front of it.
#include "waves/wave_generation.hpp"

#include <cmath>

namespace tessola {

namespace {

// Interval of the surface series chosen by eta_target: records k0 = kser - 1
// and k1 = kser. Before the first record (or with a single record) both are
// record 1, so the first value holds.
struct SeriesInterval {
  int k0 = 1, k1 = 1;
  double w = 0.0;
};

SeriesInterval interval(const BoundaryState& b, double t) {
  SeriesInterval s;
  if (b.kser < 2) return s;
  s.k0 = b.kser - 1;
  s.k1 = b.kser;
  s.w = (t - b.ser_t[s.k0]) / (b.ser_t[s.k1] - b.ser_t[s.k0]);
  return s;
}

}  // namespace

void eta_target(Model& m) {
  BoundaryState& b = m.boundary;
  const double t = m.run.t;
  // A time exactly on a record starts the interval that follows it. The search
  // resumes from the last interval when every record before it is still at or
  // before t, which finds the same interval without a pass over the whole
  // series in every call of a long run.
  const int from = b.kser > 1 && b.kser <= b.nser && b.ser_t[b.kser - 1] <= t ? b.kser : 1;
  b.kser = 1;
  if (b.ser_on) {
    b.kser = from;
    while (b.kser < b.nser && b.ser_t[b.kser] <= t) b.kser = b.kser + 1;
  }
  if (!b.ser_on) {
    b.eta_t = 0.0;
    b.eta_b = 0.0;
    return;
  }
  const int k = b.kser;
  double eta = b.ser_eta[k];
  if (k >= 2)
    eta = b.ser_eta[k - 1] +
          (b.ser_eta[k] - b.ser_eta[k - 1]) * (t - b.ser_t[k - 1]) / (b.ser_t[k] - b.ser_t[k - 1]);
  b.eta_t = eta;
  b.eta_b = eta;
  // The last interval is used once; after it the target is the still water.
  if (k == b.nser) b.ser_on = false;
}

double series_u(const Model& m, int j) {
  const BoundaryState& b = m.boundary;
  if (!b.ser_on) return 0.0;
  const SeriesInterval s = interval(b, m.run.t);
  return b.ser_u_at(j, s.k0) + s.w * (b.ser_u_at(j, s.k1) - b.ser_u_at(j, s.k0));
}

double series_v(const Model& m, int j) {
  const BoundaryState& b = m.boundary;
  if (!b.ser_on) return 0.0;
  const SeriesInterval s = interval(b, m.run.t);
  return b.ser_v_at(j, s.k0) + s.w * (b.ser_v_at(j, s.k1) - b.ser_v_at(j, s.k0));
}

void paddle_row(Model& m, int j) {
  const BoundaryState& b = m.boundary;
  if (!b.ser_on) return;
  Fields& f = m.f;
  f.U(1, j) = series_u(m, j) -
              absorption_gain(m.p) * (b.hl - b.hl0) * std::sqrt(downward_gravity(m.p) / b.hl);
  f.V(1, j) = series_v(m, j);
}

}  // namespace tessola
