// Named values of the integer codes the run stores and compares: the
// free-surface cell flags, the side types of the case keys KL, KR, KT, KB, and
// the wave, turbulence and wall codes the kernels receive. The values are the
// ones written to files and printed in messages; only the names are new.
#pragma once

namespace tessola {

// Free-surface cell flags nf (and their copies nfn, nfnn; nfside uses 1..4 for
// the secondary direction). A surface cell is named after the side where its
// empty neighbour lies, i.e. its fluid lies towards the opposite side.
inline constexpr int kNfFull = 0;        // fluid cell, or a boundary cell left to the BCs
inline constexpr int kNfEmptyRight = 1;  // surface cell, empty towards +x
inline constexpr int kNfEmptyLeft = 2;   // surface cell, empty towards -x
inline constexpr int kNfEmptyAbove = 3;  // surface cell, empty towards +y
inline constexpr int kNfEmptyBelow = 4;  // surface cell, empty towards -y
inline constexpr int kNfIsolated = 5;    // fluid with no fluid neighbour, or at PSAT
inline constexpr int kNfEmpty = 6;       // empty (void) cell

// Side types of KL (left), KR (right), KT (top), KB (bottom).
inline constexpr int kSideFreeSlip = 1;  // free-slip wall
inline constexpr int kSideNoSlip = 2;    // no-slip wall
inline constexpr int kSideOutflow = 3;   // outflow (absorbing on the right)
inline constexpr int kSidePeriodic = 4;  // periodic with the opposite side
inline constexpr int kSidePressure = 5;  // prescribed pressure PBC
inline constexpr int kSideInflow = 6;    // wave generation or prescribed inflow UINF/VINF
// Left: fixed turbulent inflow; bottom: wall row; top: viscous lid that loses
// its viscosity after AA and becomes a free-slip wall after H0 (read as times).
inline constexpr int kSideSpecial = 7;

// Wave code handed to the pressure kernels (by WAVE_TYPE).
inline constexpr int kWaveCodeNone = 0;
inline constexpr int kWaveCodeStaticPaddle = 6;
inline constexpr int kWaveCodeDynamicPaddle = 8;

// Turbulence code of the run (by KEMODEL).
inline constexpr int kKeCodeNone = 0;
inline constexpr int kKeCodeStandard = 1;     // "k-epsilon"
inline constexpr int kKeCodeAnisotropic = 4;  // "k-epsilon-anisotropic"

// Wall roughness code handed to explicit_momentum_terms (by ROUGH_SOLID_BOUNDARY).
inline constexpr int kRoughCodeSmooth = 0;
inline constexpr int kRoughCodeRough = 1;

}  // namespace tessola
