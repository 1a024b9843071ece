// Numbers in messages and in the SVG text.
#pragma once

#include <string>

namespace tessola::meshgen {

// Shortest text that reads back to the same double ("0.1", "1e-07").
std::string number_text(double v);

// Fixed-point text with `decimals` places, for picture coordinates.
std::string fixed_text(double v, int decimals);

}  // namespace tessola::meshgen
