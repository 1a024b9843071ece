#include "model/options.hpp"

#include <string>
#include <utility>

#include "model/params.hpp"

namespace tessola {

namespace {

template <class E, std::size_t N>
void parse(const std::string& text, const std::pair<const char*, E> (&table)[N], E& out) {
  for (const auto& [word, value] : table)
    if (text == word) {
      out = value;
      return;
    }
  out = E{};
}

}  // namespace

void parse_options(Params& p) {
  static constexpr std::pair<const char*, WaveType> kWave[] = {
      {"none", WaveType::None},
      {"static-paddle", WaveType::StaticPaddle},
      {"dynamic-paddle", WaveType::DynamicPaddle},
      {"constant-mass", WaveType::ConstantMass}};
  static constexpr std::pair<const char*, GenerationSide> kSide[] = {
      {"left", GenerationSide::Left},
      {"right", GenerationSide::Right},
      {"none", GenerationSide::None}};
  static constexpr std::pair<const char*, KeModel> kKe[] = {
      {"none", KeModel::None},
      {"k-epsilon", KeModel::KEpsilon},
      {"k-epsilon-anisotropic", KeModel::KEpsilonAnisotropic}};
  static constexpr std::pair<const char*, Reflexion> kReflexion[] = {
      {"none", Reflexion::None},
      {"no-reflexion", Reflexion::NoReflexion},
      {"reflexion", Reflexion::Reflexion},
      {"mass-reflexion", Reflexion::MassReflexion}};
  static constexpr std::pair<const char*, Radiation> kRadiation[] = {
      {"none", Radiation::None},
      {"standard", Radiation::Standard},
      {"varesko", Radiation::Varesko}};
  static constexpr std::pair<const char*, WallLaw> kWall[] = {
      {"none", WallLaw::None},
      {"logartimic", WallLaw::Logarithmic},
      {"free-displacement", WallLaw::FreeDisplacement},
      {"no-displacement", WallLaw::NoDisplacement}};
  static constexpr std::pair<const char*, SpongeLayer> kSponge[] = {
      {"none", SpongeLayer::None},
      {"right-boundary", SpongeLayer::Right},
      {"left-boundary", SpongeLayer::Left},
      {"both-boundaries", SpongeLayer::Both},
      {"between-both-boundaries", SpongeLayer::Between}};
  static constexpr std::pair<const char*, SurfaceMethod> kSurface[] = {
      {"none", SurfaceMethod::None},
      {"vof", SurfaceMethod::Vof},
      {"vof-eta", SurfaceMethod::VofEta},
      {"mac", SurfaceMethod::Mac},
      {"young", SurfaceMethod::Young}};
  static constexpr std::pair<const char*, PressureSolver> kSolver[] = {
      {"iccg", PressureSolver::Iccg}, {"multigrid", PressureSolver::Multigrid}};
  parse(p.WAVE_TYPE, kWave, p.wave_type);
  parse(p.WAVE_GENERATION_SIDE, kSide, p.generation_side);
  parse(p.KEMODEL, kKe, p.kemodel);
  parse(p.WEAK_REFLEXION, kReflexion, p.weak_reflexion);
  parse(p.SOMMERFIELD, kRadiation, p.sommerfield);
  parse(p.SLIP_SOLID_BOUNDARY, kWall, p.slip_solid_boundary);
  parse(p.SPONGE_LAYER, kSponge, p.sponge_layer);
  parse(p.FREESURFACE_METHOD, kSurface, p.freesurface_method);
  parse(p.PRESSURE_SOLVER, kSolver, p.pressure_solver);
}

}  // namespace tessola
