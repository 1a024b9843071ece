#include "stencil/report.hpp"

#include "stencil/stencil_loop.hpp"

namespace tessola {

void report(std::ostream& out, std::string_view message, std::string_view source, int line) {
  out << message << ": file: '" << source << "' line " << line << '\n';
}

void report_at(std::ostream& out, std::string_view message, const StencilLoop& loop,
               std::string_view source, int line) {
  out << message << ": (" << loop.i() << ", " << loop.j() << ") - file: '" << source << "' line "
      << line << '\n';
}

}  // namespace tessola
