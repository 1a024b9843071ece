#include "mesh/mesh_write.hpp"

#include <charconv>
#include <fstream>
#include <stdexcept>

#include "common/errors.hpp"

namespace tessola {
namespace {

// Shortest round-trip text of a double.
std::string real_text(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

template <class T, class Put>
void write_block(std::ostream& os, const char* name, const char* type, int imax, int jmax,
                 const std::vector<T>& v, Put put) {
  os << "ASC\n"
     << name << "-dimensions\n2\n"
     << "sizes\n"
     << imax << "\n"
     << jmax << "\n"
     << "type\n"
     << type << "\n"
     << name << "-values\n";
  for (const T& value : v) put(os, value);
}

}  // namespace

void write_mesh_file(const std::string& path, const MeshData& d) {
  const std::size_t n = static_cast<std::size_t>(d.imax) * static_cast<std::size_t>(d.jmax);
  if (d.AC.size() != n || d.AR.size() != n || d.AT.size() != n || d.F.size() != n ||
      d.cellmask.size() != n || d.matid.size() != n)
    throw std::invalid_argument("write_mesh_file: matrix sizes differ from imax*jmax");

  std::ofstream os(path, std::ios::trunc);
  if (!os) throw IoError(path, "cannot be opened for writing");
  os << (d.title.empty() ? std::string("mesh") : d.title) << "\n";
  os << d.porous_model << "\n" << d.materials.size() << "\n";
  for (const MeshMaterial& m : d.materials)
    os << m.id << " " << real_text(m.n) << " " << real_text(m.alpha) << " " << real_text(m.beta)
       << " " << real_text(m.gamma) << " " << real_text(m.d50) << "\n";
  os << "x-faces\n" << d.x.size() << "\n";
  for (double v : d.x) os << real_text(v) << "\n";
  os << "y-faces\n" << d.y.size() << "\n";
  for (double v : d.y) os << real_text(v) << "\n";
  os << "matrices\n";
  auto put_real = [](std::ostream& o, double v) { o << real_text(v) << "\n"; };
  write_block(os, "AC", "R8", d.imax, d.jmax, d.AC, put_real);
  write_block(os, "AR", "R8", d.imax, d.jmax, d.AR, put_real);
  write_block(os, "AT", "R8", d.imax, d.jmax, d.AT, put_real);
  write_block(os, "F", "R8", d.imax, d.jmax, d.F, put_real);
  write_block(os, "cellmask", "B1", d.imax, d.jmax, d.cellmask,
              [](std::ostream& o, unsigned char v) { o << (v ? "1\n" : "0\n"); });
  write_block(os, "matid", "I4", d.imax, d.jmax, d.matid,
              [](std::ostream& o, int v) { o << v << "\n"; });
  os.flush();
  if (!os) throw IoError(path, "write failed");
}

}  // namespace tessola
