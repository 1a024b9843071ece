// Writing the generator's input files: the surface series "eta_ext.in",
// "u_ext.in", "v_ext.in", "info_ext.in" for a static generating side, and
// "wave_paddle.in" for a piston paddle.
#pragma once

#include <string>
#include <vector>

#include "waves/input.hpp"
#include "waves/paddle.hpp"
#include "waves/sea_state.hpp"
#include "waves/theory.hpp"

namespace tessola::waves {

// What the series are made from: a set of components (every harmonic theory
// and the irregular seas), a cnoidal wave, or a solitary wave.
struct SeriesSource {
  const ComponentSet* components = nullptr;
  const RegularWave* cnoidal = nullptr;
  const SolitaryWave* solitary = nullptr;
  double h = 0;          // depth of the theory
  double ramp = 0;       // start ramp (s)
  double direction = 1;  // -1: waves travel towards -x (generation on the right side)
};

// The surface series over the generating column, in memory (for tests and
// plots): eta[k], and u, v of row j at record k as u[(j-1)*n + k].
struct SurfaceSeries {
  int nlev = 0;
  std::size_t n = 0;
  double dt = 0;
  std::vector<double> t, eta, u, v;
};

SurfaceSeries surface_series(const SeriesSource& s, const GeneratingColumn& col, double duration,
                             double dt);

// Writes the four files in `dir`; XXT is the period written in "info_ext.in".
void write_surface_files(const std::string& dir, const SeriesSource& s, const GeneratingColumn& col,
                         double duration, double dt, double XXT);

void write_paddle_file(const std::string& path, const PaddleRecord& r, double direction);

// Fixed-point text of v with 8 decimals (scientific beyond 1e9), appended at
// p; returns the end. Needs 32 bytes.
char* put_number(char* p, double v);

}  // namespace tessola::waves
