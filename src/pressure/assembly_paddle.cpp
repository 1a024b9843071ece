// The pressure equation next to a moving paddle: a cell whose open fraction changed during
// the cycle has the paddle face running through it, and the volume that face sweeps enters the
// cell's divergence as a source. A cell that the paddle has left entirely (open fraction above
// one after the update) gets no divergence source at all.
#include "pressure/assembly.hpp"

namespace tessola {

void assemble_pressure_paddle(const PressureAssembly& a, const PaddleSweep& paddle) {
  detail::assemble_pressure(a, &paddle, nullptr);
}

void assemble_pressure_paddle(Model& m, PressureSystem& ps) {
  assemble_pressure_paddle(pressure_assembly(m, ps), paddle_sweep(m));
}

}  // namespace tessola
