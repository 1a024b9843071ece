#include "waves/report.hpp"

#include <cmath>
#include <sstream>

#include "waves/theory.hpp"

namespace tessola::waves {

WaveParameters wave_parameters(double h, double H, double T, double L) {
  WaveParameters p;
  p.h = h, p.H = H, p.T = T;
  p.k = L > 0.0 ? 2.0 * kPi / L : linear_wave_number(2.0 * kPi / T, h);
  p.L = 2.0 * kPi / p.k;
  p.kh = p.k * h;
  p.steepness = H / p.L;
  p.relative_height = H / h;
  p.ursell = H * p.L * p.L / (h * h * h);
  p.breaking_height = 0.142 * p.L * std::tanh(p.kh);
  return p;
}

// Bounds of the chart (each theory named here is inside its own range, see
// range_warnings): linear theory for waves of very small steepness and
// Ursell number, Stokes' expansions while the Ursell number stays below ~25
// (above it the second harmonic grows into a secondary crest and the
// expansions fail), cnoidal theory for long waves, and the stream-function
// solution near breaking, where every expansion loses accuracy.
std::string fitting_theory(const WaveParameters& p) {
  const double eps = p.k * p.H / 2.0;
  if (p.H > 0.8 * p.breaking_height) return "stream";
  if (p.ursell > 25.0) return "cnoidal";
  if (eps < 0.02 && p.relative_height < 0.05 && p.ursell <= 10.0) return "linear";
  if (eps < 0.06 && p.ursell < 10.0) return "stokes2";
  return "stokes5";
}

std::vector<std::string> range_warnings(const std::string& theory, const WaveParameters& p) {
  std::vector<std::string> w;
  const double eps = p.k * p.H / 2.0;
  auto num = [](double v) {
    std::ostringstream s;
    s.precision(4);
    s << v;
    return s.str();
  };
  const std::string fit = fitting_theory(p);
  auto warn = [&](const std::string& why) {
    w.push_back("WARNING: '" + theory + "' is outside its range here (" + why + "); '" + fit +
                "' fits this wave" +
                (fit == "stream" ? "" : " ('stream' fits every wave below breaking)"));
  };
  if (theory == "linear") {
    if (eps > 0.05)
      warn("kH/2 = " + num(eps) + " > 0.05");
    else if (p.relative_height > 0.1)
      warn("H/h = " + num(p.relative_height) + " > 0.1");
    else if (p.ursell > 10.0)
      warn("Ursell number " + num(p.ursell) + " > 10");
  } else if (theory == "stokes2") {
    if (p.ursell > 10.0)
      warn("Ursell number " + num(p.ursell) + " > 10");
    else if (eps > 0.15)
      warn("kH/2 = " + num(eps) + " > 0.15");
  } else if (theory == "stokes5") {
    if (p.ursell > 25.0) warn("Ursell number " + num(p.ursell) + " > 25");
  } else if (theory == "cnoidal") {
    if (p.ursell < 20.0) warn("Ursell number " + num(p.ursell) + " < 20");
  } else if (theory == "jonswap" || theory == "pm" || theory == "tma" || theory == "focused" ||
             theory == "file") {
    if (p.ursell > 25.0 || eps > 0.1)
      w.push_back(
          "WARNING: a linear sum of components is outside its range here (peak wave: "
          "Ursell number " +
          num(p.ursell) + ", kH/2 = " + num(eps) +
          "); the bound harmonics of the steep or long waves are missing");
  }
  return w;
}

}  // namespace tessola::waves
