#include "output/record_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/format.hpp"

namespace tessola {

namespace {
constexpr int kValuesPerLine = 10000;
}

void FixedTextRecord::add(double v) {
  if (count_ > 0 && count_ % kValuesPerLine == 0) line_ += '\n';
  line_ += fmt_F(v, 13, 6);
  ++count_;
}

std::string FixedTextRecord::take() {
  std::string s = std::move(line_);
  s += '\n';
  line_.clear();
  count_ = 0;
  return s;
}

std::string free_real4(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

SampleWindow sample_window(const Params& p, const Geometry& g) {
  return {std::max(p.IBG, 1), p.IEG == 0 ? g.nxfaces : p.IEG, p.INTERX > 0 ? p.INTERX : 1,
          std::max(p.JBG, 1), p.JEG == 0 ? g.nyfaces : p.JEG, p.INTERY > 0 ? p.INTERY : 1};
}

void advance_instant(double& tnext, double freq, double t, bool at_least_once) {
  if (!(freq > 0.0)) return;
  constexpr int kMaxSteps = 1000000;
  bool once = at_least_once;
  for (int n = 0; once || tnext < t; ++n) {
    once = false;
    const double next = tnext + freq;
    if (next == tnext || n == kMaxSteps) {
      double jumped = tnext + std::ceil((t - tnext) / freq) * freq;
      if (!(jumped >= t) || !std::isfinite(jumped)) jumped = t;
      tnext = std::max(tnext, jumped);
      return;
    }
    tnext = next;
  }
}

std::string file_set_number(int n) {
  return fmt_I(n, 0, 3);
}

}  // namespace tessola
