// Linear sums of wave components: the harmonics of a regular wave of
// permanent form, random-phase irregular seas from a target spectrum,
// focused wave groups and the components of a measured record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "waves/theory.hpp"

namespace tessola::waves {

// eta(x, t) = sum_n E[n] cos(theta_n), theta_n = k[n] x - omega[n] t + phase[n],
// u = u1 + sum_n W[n] cosh(k_n (z+h))/cosh(k_n h) cos(theta_n),
// v =      sum_n W[n] sinh(k_n (z+h))/cosh(k_n h) sin(theta_n).
struct ComponentSet {
  double h = 0;
  std::vector<double> E, W, k, omega, phase;
  double u1 = 0;
  bool hold_above_swl = true;  // linear kinematics: velocity above the SWL kept at z = 0
  // Components that are free waves (all of an irregular sea; only the first
  // harmonic of a regular wave): the paddle makes these.
  std::vector<bool> free;
};

// The harmonics of a regular wave.
ComponentSet regular_components(const RegularWave& w);

enum class SpectrumKind { jonswap, pm, tma };

// Spectral density shape S(f) (m^2 s) for a peak frequency fp, unscaled.
double spectrum_shape(SpectrumKind kind, double f, double fp, double gamma, double h);

struct SeaState {
  SpectrumKind kind = SpectrumKind::jonswap;
  double Hm0 = 0, Tp = 0, gamma = 3.3, h = 0;
  int n = 256;
  std::uint64_t seed = 1;
  bool random_amplitude = false;
  double duration = 0;  // record length: frequencies sit on its harmonics
};

// Random-phase (or random-amplitude) sum for a sea state. With
// deterministic amplitudes the components carry exactly m0 = (Hm0/4)^2.
ComponentSet irregular_components(const SeaState& s, Current cur);

// NewWave focused group: amplitudes proportional to the spectrum, summing
// to the linear crest amplitude A, all crests meeting at x_focus (measured
// from the generator) at t_focus.
ComponentSet focused_components(const SeaState& s, double A, double t_focus, double x_focus,
                                Current cur);

// Components of a measured elevation record (uniformly sampled) up to the
// frequency fmax, with linear kinematics.
ComponentSet record_components(const std::vector<double>& t, const std::vector<double>& eta,
                               double h, double fmax, Current cur);

double component_eta(const ComponentSet& c, double t);
void component_velocity(const ComponentSet& c, double t, double z, double& u, double& v);

// Mean flux of the components alone, for the return current of 'mass'.
double mean_component_flux(const ComponentSet& c);

}  // namespace tessola::waves
