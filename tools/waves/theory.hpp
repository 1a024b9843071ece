// Wave theories of the generator: regular waves of permanent form (Airy,
// Stokes 2nd order, Fenton's fifth-order Stokes theory, the Fourier
// stream-function solution, Fenton's cnoidal theory of orders 1 to 5),
// solitary waves and linear
// sums of components.
//
// Conventions shared by all of them: z is measured upwards from the still-
// water level (the bed is at z = -h), x along the flume in the direction the
// waves travel, and the phase of a regular wave is theta = k x - omega t, the
// crest passing x = 0 at t = 0. Elevations are measured from the still-water
// level, which is also the mean level over a wave.
#pragma once

#include <string>
#include <vector>

namespace tessola::waves {

inline constexpr double kGravity = 9.81;
inline constexpr double kPi = 3.14159265358979323846;

// Wave number of a linear wave of angular frequency omega in depth h
// (omega^2 = g k tanh(k h)), to round-off.
double linear_wave_number(double omega, double h);

enum class Current { eulerian, mass };

enum class RegularKind { linear, stokes2, stokes5, stream, cnoidal };

// A regular wave. The harmonic theories share one form:
//   eta(theta) = sum_j E[j] cos(j theta)
//   u(theta, z) = u1 + sum_j W[j] cosh(j k (z+h))/cosh(j k h) cos(j theta)
//   v(theta, z) =      sum_j W[j] sinh(j k (z+h))/cosh(j k h) sin(j theta)
// (index 0 of E and W unused). The cnoidal wave keeps its own profile.
struct RegularWave {
  RegularKind kind = RegularKind::linear;
  double h = 0, H = 0, T = 0;
  double k = 0, L = 0, c = 0, omega = 0;
  double u1 = 0;  // Eulerian mean current (fixed frame)
  double u2 = 0;  // mass-transport velocity (mean flux / h)
  double crest = 0, trough = 0;
  std::vector<double> E, W;
  // Linear theory holds below the still-water level only: above it the
  // velocity keeps its value at z = 0.
  bool hold_above_swl = false;
  // Cnoidal: eta = eta_trough + H cn^2(2 K theta / (2 pi) | m) at first
  // order. At higher orders eta / ht and the velocity terms are polynomials
  // in cn^2: ht the depth under the trough, alpha the scale of the argument
  // (xi = alpha x / ht), Qd the volume flux under the wave in its own frame.
  double m = 0, m1 = 1, K = 0, Ecn = 0;
  int order = 1;
  double ht = 0, alpha = 0, Qd = 0;
  std::vector<double> eta_c;
  std::vector<std::vector<double>> u_c, v_c;
  // Stream function: number of Fourier terms and height steps used.
  int terms = 0, steps = 0;
};

RegularWave linear_wave(double h, double H, double T, Current cur);
RegularWave stokes2_wave(double h, double H, double T, Current cur);
RegularWave stokes5_wave(double h, double H, double T, Current cur);
// Throws std::runtime_error when no solution is found (a wave too high to
// exist, or beyond what the height stepping reaches).
RegularWave stream_wave(double h, double H, double T, Current cur);
// Cnoidal wave of order 1 (Korteweg-de Vries, mean-depth form) to 5 (Fenton's
// expansion in H over the trough depth).
RegularWave cnoidal_wave(double h, double H, double T, Current cur, int order = 1);

double eta_at(const RegularWave& w, double theta);
// Velocity at phase theta and level z (-h <= z <= eta).
void velocity_at(const RegularWave& w, double theta, double z, double& u, double& v);
// Depth-integrated horizontal flux from the bed to the surface at phase theta.
double flux_at(const RegularWave& w, double theta);

// Solitary wave of height H in depth h: first order (Boussinesq) or
// Grimshaw's third order. Crest at x = x0 + c t.
struct SolitaryWave {
  int order = 1;
  double h = 0, H = 0, c = 0, alpha = 0, x0 = 0;
};
SolitaryWave solitary_wave(double h, double H, int order);
// Elevation at the distance X = x - x0 - c t from the crest.
double solitary_eta(const SolitaryWave& s, double X);
// Velocity at X and level z: depth-uniform horizontal velocity carrying the
// wave's exact mass flux (u (h + eta) = c eta for a wave of permanent form
// over still water) and the vertical velocity that continuity gives.
void solitary_velocity(const SolitaryWave& s, double X, double z, double& u, double& v);
// Distance ahead of the crest where eta falls to `fraction` of the height.
double solitary_half_length(const SolitaryWave& s, double fraction);

}  // namespace tessola::waves
