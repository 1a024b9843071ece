// Pictures of what was written: the elevation series with the paddle motion
// below it, and the velocity profile under the crest.
#pragma once

#include <string>
#include <vector>

namespace tessola::waves {

struct Curve {
  std::string label;
  std::vector<double> x, y;
};

// One panel per curve, stacked, sharing the x axis; each panel gets its own
// y range and a zero line (and x = 0 when the x range spans it). Returns the
// SVG text.
std::string plot_svg(const std::string& title, const std::string& xlabel,
                     const std::vector<Curve>& panels, double width = 800,
                     double panel_height = 220);

void write_text_file(const std::string& path, const std::string& text);

}  // namespace tessola::waves
