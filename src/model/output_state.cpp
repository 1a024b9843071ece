#include "model/output_state.hpp"

#include "common/errors.hpp"
#include "model/model.hpp"

namespace tessola {

void OutFile::open(const std::string& file, std::ios::openmode mode) {
  if (os.is_open()) close();
  name = file;
  os.clear();
  os.open(file, mode | std::ios::out);
  if (!os) throw IoError(file, "cannot be opened for writing");
}

void OutFile::check() {
  if (!os) throw IoError(name, "write failed");
}

void OutFile::close() {
  if (!os.is_open()) return;
  os.flush();
  const bool ok = static_cast<bool>(os);
  os.close();
  if (!ok || !os) throw IoError(name, "write failed");
}

void allocate_output_fields(Model& m) {
  const int imax = m.g.imax, jmax = m.g.jmax;
  OutputState& o = m.os;
  o.vortex.allocate(imax, jmax, 0.0);
  o.turbaux.allocate(imax, jmax, 0.0);
  o.column_reserve.allocate(imax, 0.0);
  if (m.p.ENVELOPEON) {
    o.env_upper.allocate(imax, jmax, 0.0);
    o.env_lower.allocate(imax, jmax, 0.0);
    o.env_sum.allocate(imax, jmax, 0.0);
  }
}

}  // namespace tessola
