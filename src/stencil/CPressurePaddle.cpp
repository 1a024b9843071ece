// The pressure equation next to a moving paddle: a cell whose open fraction changed during
// the cycle has the paddle face running through it, and the volume that face sweeps enters the
// cell's divergence as a source. A cell that the paddle has left entirely (open fraction above
// one after the update) gets no divergence source at all.
#include "stencil/pressure_kernels.hpp"

namespace tessola {

void CPressurePaddle(const PressureAssembly& a, const PaddleSweep& paddle) {
  detail::assemble_pressure(a, &paddle, nullptr);
}

void CPressurePaddle(Model& m, PressureSystem& ps) {
  CPressurePaddle(pressure_assembly(m, ps), paddle_sweep(m));
}

}  // namespace tessola
