#include "waves/svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "common/errors.hpp"

namespace tessola::waves {
namespace {

std::string f2(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}
std::string g4(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4g", v);
  return b;
}

}  // namespace

std::string plot_svg(const std::string& title, const std::string& xlabel,
                     const std::vector<Curve>& panels, double width, double panel_height) {
  const double W = width, ph = panel_height, left = 80, right = 20, top = 40, gap = 50;
  const double H = top + panels.size() * (ph + gap) + 10;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + f2(W) + "\" height=\"" +
                  f2(H) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text x=\"" + f2(W / 2) + "\" y=\"20\" text-anchor=\"middle\" font-size=\"15\">" + title +
       "</text>\n";
  for (std::size_t p = 0; p < panels.size(); ++p) {
    const Curve& c = panels[p];
    if (c.x.empty()) continue;
    const double y0 = top + p * (ph + gap);
    double xmin = std::min(0.0, *std::min_element(c.x.begin(), c.x.end()));
    double xmax = std::max(0.0, *std::max_element(c.x.begin(), c.x.end()));
    double ymin = std::min(0.0, *std::min_element(c.y.begin(), c.y.end()));
    double ymax = std::max(0.0, *std::max_element(c.y.begin(), c.y.end()));
    if (xmax == xmin) xmax = xmin + 1;
    if (ymax == ymin) ymax = ymin + 1;
    const double pw = W - left - right;
    auto X = [&](double x) { return left + (x - xmin) / (xmax - xmin) * pw; };
    auto Y = [&](double y) { return y0 + ph - (y - ymin) / (ymax - ymin) * ph; };
    s += "<g id=\"panel" + std::to_string(p + 1) + "\">\n";
    s += "<rect x=\"" + f2(left) + "\" y=\"" + f2(y0) + "\" width=\"" + f2(pw) + "\" height=\"" +
         f2(ph) + "\" fill=\"none\" stroke=\"black\"/>\n";
    s += "<line x1=\"" + f2(left) + "\" x2=\"" + f2(left + pw) + "\" y1=\"" + f2(Y(0)) +
         "\" y2=\"" + f2(Y(0)) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    if (xmin < 0.0 && xmax > 0.0)
      s += "<line x1=\"" + f2(X(0)) + "\" x2=\"" + f2(X(0)) + "\" y1=\"" + f2(y0) + "\" y2=\"" +
           f2(y0 + ph) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    s += "<text x=\"" + f2(left - 5) + "\" y=\"" + f2(y0 + 10) + "\" text-anchor=\"end\">" +
         g4(ymax) + "</text>\n";
    s += "<text x=\"" + f2(left - 5) + "\" y=\"" + f2(y0 + ph) + "\" text-anchor=\"end\">" +
         g4(ymin) + "</text>\n";
    s += "<text x=\"" + f2(left) + "\" y=\"" + f2(y0 + ph + 15) + "\">" + g4(xmin) + "</text>\n";
    s += "<text x=\"" + f2(left + pw) + "\" y=\"" + f2(y0 + ph + 15) + "\" text-anchor=\"end\">" +
         g4(xmax) + "</text>\n";
    s += "<text x=\"" + f2(left + pw / 2) + "\" y=\"" + f2(y0 + ph + 30) +
         "\" text-anchor=\"middle\">" + xlabel + "</text>\n";
    s += "<text x=\"" + f2(left + 5) + "\" y=\"" + f2(y0 - 6) + "\">" + c.label + "</text>\n";
    // At most ~4000 points: a long record is thinned to its extremes per pixel.
    s += "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1\" points=\"";
    const std::size_t n = c.x.size(), step = std::max<std::size_t>(1, n / 2000);
    for (std::size_t i = 0; i < n; i += step) {
      std::size_t lo = i, hi = i;
      for (std::size_t q = i; q < std::min(n, i + step); ++q) {
        if (c.y[q] < c.y[lo]) lo = q;
        if (c.y[q] > c.y[hi]) hi = q;
      }
      for (std::size_t q : {std::min(lo, hi), std::max(lo, hi)})
        s += f2(X(c.x[q])) + "," + f2(Y(c.y[q])) + " ";
    }
    s += "\"/>\n</g>\n";
  }
  s += "</svg>\n";
  return s;
}

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw IoError(path, "cannot be written");
  f << text;
  if (!f) throw IoError(path, "write failed");
}

}  // namespace tessola::waves
