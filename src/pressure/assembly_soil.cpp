// The pressure equation with a soil layer: below the soil level the pore water is slightly
// compressible (the water itself and the air it traps), so the soil rows carry a storage term
// in place of the divergence source, and a closed face above or below a soil cell carries the
// hydrostatic head that Darcy's law in the velocity correction leaves out.
#include "pressure/assembly.hpp"

namespace tessola {

void assemble_pressure_soil(const PressureAssembly& a, const SoilStorage& soil) {
  detail::assemble_pressure(a, nullptr, &soil);
}

void assemble_pressure_soil(Model& m, PressureSystem& ps) {
  assemble_pressure_soil(pressure_assembly(m, ps), soil_storage(m));
}

}  // namespace tessola
