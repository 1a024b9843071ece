#pragma once

#include "model/model.hpp"

namespace tessola {

// How the step follows the pressure solver and the free surface, cycle to cycle.
inline constexpr double kStepGrowth = 1.005;            // growth with a VOF margin of at most 1
inline constexpr double kStepGrowthWideMargin = 1.025;  // growth with a VOF margin above 1
inline constexpr double kStepGrowthEasySolve = 1.05;    // growth after a solve of few iterations
inline constexpr int kEasySolveIterations = 20;         // fewer iterations than this are few
inline constexpr double kStepShrink = 0.99;  // factor after two solves over ITMXICCG iterations
inline constexpr double kRepeatStepCut = double(0.8f);  // share of its step a repeated cycle keeps
// The run stops when the step falls below DTMAX times this.
inline constexpr double kStepFloorOfDtmax = double(1.0e-6f);

// Chooses the step of the coming cycle; undoes the last cycle first when the
// free-surface step asked for a repetition.
void choose_time_step(Model& m);

}  // namespace tessola
