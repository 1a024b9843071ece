// Source-position messages of the kernels. They go to the stream the caller hands in (the
// model's console in a run, a string stream in the tests) and never stop the run.
#pragma once

#include <ostream>
#include <string_view>

namespace tessola {

class StencilLoop;

// "<message>: file: '<source>' line <line>"
void report(std::ostream& out, std::string_view message, std::string_view source, int line);

// "<message>: (<i>, <j>) - file: '<source>' line <line>", at the loop's current position.
void report_at(std::ostream& out, std::string_view message, const StencilLoop& loop,
               std::string_view source, int line);

}  // namespace tessola
