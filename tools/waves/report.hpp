// Where a wave sits among the theories: the usual parameters (kh, H/L, H/h,
// the Ursell number HL^2/h^3), the breaking limit and the range each theory
// holds in.
#pragma once

#include <string>
#include <vector>

namespace tessola::waves {

struct WaveParameters {
  double h = 0, H = 0, T = 0, L = 0, k = 0;
  double kh = 0, steepness = 0, relative_height = 0, ursell = 0;
  double breaking_height = 0;  // Miche: 0.142 L tanh(kh)
};

// L from linear theory when L is 0.
WaveParameters wave_parameters(double h, double H, double T, double L = 0.0);

// The theory the usual chart of wave theories names for the wave: linear,
// stokes2, stokes5, cnoidal or stream (near breaking).
std::string fitting_theory(const WaveParameters& p);

// Warnings (one line each) when `theory` is used outside its range.
std::vector<std::string> range_warnings(const std::string& theory, const WaveParameters& p);

}  // namespace tessola::waves
