// The option keys of the case file as enums. The strings stay in Params under
// their key names (messages print them); the run decides on these values,
// which parse_options sets once a group has been read and checked.
#pragma once

namespace tessola {

struct Params;

enum class WaveType { None, StaticPaddle, DynamicPaddle, ConstantMass };     // WAVE_TYPE
enum class GenerationSide { Left, Right, None };                             // WAVE_GENERATION_SIDE
enum class KeModel { None, KEpsilon, KEpsilonAnisotropic };                  // KEMODEL
enum class Reflexion { None, NoReflexion, Reflexion, MassReflexion };        // WEAK_REFLEXION
enum class Radiation { None, Standard, Varesko };                            // SOMMERFIELD
enum class WallLaw { None, Logarithmic, FreeDisplacement, NoDisplacement };  // SLIP_SOLID_BOUNDARY
enum class SpongeLayer { None, Right, Left, Both, Between };                 // SPONGE_LAYER
enum class SurfaceMethod { None, Vof, VofEta, Mac, Young };                  // FREESURFACE_METHOD
enum class PressureSolver { Iccg, Multigrid };                               // PRESSURE_SOLVER

// Sets every option enum of p from its key string. A string that names no
// option (the checks refuse those) sets the enum to its default, the first
// value of its list.
void parse_options(Params& p);

}  // namespace tessola
