#include "mesh/info_files.hpp"

#include <string>

#include "common/errors.hpp"
#include "common/format.hpp"

namespace tessola {
namespace {

void open_replacing(std::ofstream& os, const char* name) {
  if (os.is_open()) os.close();
  os.clear();
  os.open(name, std::ios::out | std::ios::trunc);
  if (!os) throw IoError(name, "cannot be opened for writing");
}

void close_checked(std::ofstream& os, const char* name) {
  os.close();
  if (!os) throw IoError(name, "write failed");
}

}  // namespace

void open_info_files(Model& m) {
  open_replacing(m.out.log, "mesh_info.out");
  open_replacing(m.out.obs_info, "obs_info.out");
  open_replacing(m.out.porous_info, "porous_info.out");
  open_replacing(m.out.xc_info, "xc_info.out");
  open_replacing(m.out.yc_info, "yc_info.out");
}

void write_mesh_info(Model& m) {
  const Geometry& g = m.g;
  std::ostream& log = m.out.log;
  for (int i = 1; i <= g.imax; ++i) {
    log << list_line({i, g.x[i], i, g.xcyl[i], i, g.delx[i], i, g.rdx[i], i, g.xi[i]}) << '\n';
    m.out.xc_info << fmt_F(g.x[i], 12, 5) << '\n';
  }
  close_checked(m.out.xc_info, "xc_info.out");
  for (int j = 1; j <= g.jmax; ++j) {
    log << list_line({j, g.y[j], j, g.dely[j], j, g.rdy[j], j, g.yj[j]}) << '\n';
    m.out.yc_info << fmt_F(g.y[j], 12, 5) << '\n';
  }
  close_checked(m.out.yc_info, "yc_info.out");
  if (!log) throw IoError("mesh_info.out", "write failed");
}

}  // namespace tessola
