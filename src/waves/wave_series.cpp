#include "waves/wave_series.hpp"

#include <string>

#include "common/errors.hpp"
#include "common/files.hpp"
#include "common/list_reader.hpp"

namespace tessola {
namespace {

// A count read from a file must be positive and small enough for the file to
// hold that many values (each needs at least a digit and a separator), so a
// hostile count cannot ask for a huge allocation.
void check_count(const ListReader& r, const char* what, long long count, long long per_value) {
  if (count < 1) throw IoError(r.file(), std::string(what) + " must be at least 1");
  if (count * per_value * 2 > static_cast<long long>(r.remaining()) + 2)
    throw IoError(r.file(), std::string(what) + " = " + std::to_string(count) +
                                " is more than the file holds");
}

}  // namespace

void read_wave_series(Model& m) {
  BoundaryState& b = m.boundary;
  {
    ListReader info("info_ext.in");
    info.begin("record 1");
    (void)info.integer();
    b.nlev = info.integer();
    b.nser = info.integer();
    m.boundary.XXT = info.real();
  }
  if (b.nlev < 1) throw IoError("info_ext.in", "the number of velocity rows must be at least 1");
  if (b.nser < 1) throw IoError("info_ext.in", "the number of time records must be at least 1");

  ListReader eta("eta_ext.in");
  check_count(eta, "the number of time records", b.nser, 2);
  b.ser_t.assign(b.nser + 1, 0.0);
  b.ser_eta.assign(b.nser + 1, 0.0);
  for (int k = 1; k <= b.nser; ++k) {
    eta.begin("record " + std::to_string(k));
    b.ser_t[k] = eta.real();
    b.ser_eta[k] = eta.real();
    if (k > 1 && !(b.ser_t[k] > b.ser_t[k - 1]))
      throw IoError("eta_ext.in", "record " + std::to_string(k) + ": times must increase");
  }

  for (int which = 0; which < 2; ++which) {
    const char* name = which == 0 ? "u_ext.in" : "v_ext.in";
    ListReader r(name);
    check_count(r, "the number of values", static_cast<long long>(b.nlev) * b.nser, 1);
    std::vector<double>& q = which == 0 ? b.ser_u : b.ser_v;
    q.assign(static_cast<std::size_t>(b.nlev) * b.nser + 1, 0.0);
    for (int j = 1; j <= b.nlev; ++j) {
      r.begin("row " + std::to_string(j));
      for (int k = 1; k <= b.nser; ++k) q[(k - 1) * b.nlev + j] = r.real();
    }
  }
  b.ser_tend = b.ser_t[b.nser];
  b.ser_on = true;
}

void read_paddle_series(Model& m) {
  create_directory("DynamicPaddle");
  BoundaryState& b = m.boundary;
  ListReader r("wave_paddle.in");
  r.begin("record 1");
  b.npad = r.integer();
  check_count(r, "the number of paddle records", b.npad, 3);
  b.pad_t.assign(b.npad + 1, 0.0);
  b.pad_x.assign(b.npad + 1, 0.0);
  b.pad_u.assign(b.npad + 1, 0.0);
  for (int k = 1; k <= b.npad; ++k) {
    r.begin("record " + std::to_string(k + 1));
    b.pad_t[k] = r.real();
    b.pad_x[k] = r.real();
    b.pad_u[k] = r.real();
    if (k > 1 && !(b.pad_t[k] > b.pad_t[k - 1]))
      throw IoError("wave_paddle.in", "record " + std::to_string(k + 1) + ": times must increase");
  }
}

}  // namespace tessola
