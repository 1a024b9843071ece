#include "mesh/svg.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/errors.hpp"
#include "mesh/text.hpp"

namespace tessola::meshgen {
namespace {

constexpr double kPlotWidth = 1200.0;  // pixels for the domain's length
constexpr double kMaxPlotHeight = 800.0;
constexpr double kMinAspect = 0.25;  // flatter domains are stretched vertically
constexpr double kMinLineGap = 3.0;  // closer grid lines are thinned out
constexpr double kLeft = 60, kRight = 20, kTop = 50, kBelow = 30, kLegendRow = 22;

std::string escaped(const std::string& s) {
  std::string t;
  for (char c : s) {
    switch (c) {
      case '&':
        t += "&amp;";
        break;
      case '<':
        t += "&lt;";
        break;
      case '>':
        t += "&gt;";
        break;
      case '"':
        t += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) >= 32 || c == '\t') t += c;
    }
  }
  return t;
}

std::string px(double v) {
  return fixed_text(v, 2);
}

// Positions of the lines to draw: each at least kMinLineGap pixels from the
// last one drawn, the two domain sides always.
std::vector<double> thinned(const std::vector<double>& faces, double scale) {
  std::vector<double> keep;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const bool last = k + 1 == faces.size();
    if (!keep.empty() && (faces[k] - keep.back()) * scale < kMinLineGap) {
      if (!last) continue;
      keep.pop_back();  // the side wins over the line just before it
    }
    keep.push_back(faces[k]);
  }
  return keep;
}

}  // namespace

std::string svg_text(const Description& d, const MeshData& m) {
  const double lx = d.xmax - d.xmin, ly = d.ymax - d.ymin;
  double sx = kPlotWidth / lx, exaggeration = 1.0;
  if (ly / lx < kMinAspect) exaggeration = std::min(100.0, std::ceil(kMinAspect * lx / ly));
  double sy = sx * exaggeration;
  if (ly * sy > kMaxPlotHeight) sx = sy = kMaxPlotHeight / ly;
  const double pw = lx * sx, ph = ly * sy;
  auto X = [&](double x) { return kLeft + (x - d.xmin) * sx; };
  auto Y = [&](double y) { return kTop + (d.ymax - y) * sy; };

  const int imax = m.imax, jmax = m.jmax;
  // Interior faces: x(1..imax-1), y(1..jmax-1).
  const std::vector<double> xf(m.x.begin(), m.x.begin() + (imax - 1));
  const std::vector<double> yf(m.y.begin(), m.y.begin() + (jmax - 1));
  const std::vector<double> xl = thinned(xf, sx), yl = thinned(yf, sy);

  const std::size_t legend_items = 2 + d.materials.size();
  const int per_row = std::max(1, static_cast<int>((pw + kLeft) / 260.0));
  const int legend_rows = static_cast<int>((legend_items + per_row - 1) / per_row);
  const double width = kLeft + pw + kRight;
  const double height = kTop + ph + kBelow + legend_rows * kLegendRow + 10;

  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(width) << "\" height=\""
    << px(height) << "\" viewBox=\"0 0 " << px(width) << " " << px(height) << "\">\n";
  s << "<title>" << escaped(d.title) << "</title>\n";
  s << "<defs><clipPath id=\"domain\"><rect x=\"" << px(X(d.xmin)) << "\" y=\"" << px(Y(d.ymax))
    << "\" width=\"" << px(pw) << "\" height=\"" << px(ph) << "\"/></clipPath></defs>\n";
  s << "<rect id=\"background\" x=\"0\" y=\"0\" width=\"" << px(width) << "\" height=\""
    << px(height) << "\" fill=\"#ffffff\"/>\n";

  // Initial water: runs of full cells along each interior row.
  s << "<g id=\"water\" fill=\"" << kWaterColour << "\" stroke=\"none\">\n";
  for (int j = 2; j <= jmax - 1; ++j) {
    for (int i = 2; i <= imax - 1;) {
      if (m.F[(j - 1) * imax + i - 1] != 1.0) {
        ++i;
        continue;
      }
      int e = i;
      while (e + 1 <= imax - 1 && m.F[(j - 1) * imax + e] == 1.0) ++e;
      const double x0 = m.x[i - 2], x1 = m.x[e - 1], y0 = m.y[j - 2], y1 = m.y[j - 1];
      s << "<rect x=\"" << px(X(x0)) << "\" y=\"" << px(Y(y1)) << "\" width=\"" << px(X(x1) - X(x0))
        << "\" height=\"" << px(Y(y0) - Y(y1)) << "\"/>\n";
      i = e + 1;
    }
  }
  s << "</g>\n";

  auto points = [&](const Polygon& p) {
    std::string t;
    for (std::size_t k = 0; k < p.size(); ++k)
      t += (k ? " " : "") + px(X(p.x[k])) + "," + px(Y(p.y[k]));
    return t;
  };

  // Porous zones in file order: a later zone covers an earlier one, as in matid.
  s << "<g id=\"porous\" clip-path=\"url(#domain)\" fill-opacity=\"0.75\" stroke-width=\"1\">\n";
  for (const PorousZone& z : d.porous) {
    const char* colour = kMaterialColours[z.material % std::size(kMaterialColours)];
    s << "<polygon data-material=\"" << d.materials[z.material].id << "\" fill=\"" << colour
      << "\" stroke=\"" << colour << "\" points=\"" << points(z.shape) << "\"/>\n";
  }
  s << "</g>\n";

  s << "<g id=\"solids\" clip-path=\"url(#domain)\" fill=\"" << kSolidColour
    << "\" stroke=\"#404040\" stroke-width=\"1\">\n";
  for (const Polygon& p : d.solids) s << "<polygon points=\"" << points(p) << "\"/>\n";
  s << "</g>\n";

  if (d.water_level && *d.water_level > d.ymin)
    s << "<line id=\"still-water-level\" x1=\"" << px(X(d.xmin)) << "\" y1=\""
      << px(Y(*d.water_level)) << "\" x2=\"" << px(X(d.xmax)) << "\" y2=\"" << px(Y(*d.water_level))
      << "\" stroke=\"#08519c\" stroke-width=\"1.5\" "
      << "stroke-dasharray=\"8,4\"/>\n";

  s << "<g id=\"grid\" stroke=\"#000000\" stroke-opacity=\"0.35\" stroke-width=\"0.5\">\n";
  for (double x : xl)
    s << "<line x1=\"" << px(X(x)) << "\" y1=\"" << px(Y(d.ymin)) << "\" x2=\"" << px(X(x))
      << "\" y2=\"" << px(Y(d.ymax)) << "\"/>\n";
  for (double y : yl)
    s << "<line x1=\"" << px(X(d.xmin)) << "\" y1=\"" << px(Y(y)) << "\" x2=\"" << px(X(d.xmax))
      << "\" y2=\"" << px(Y(y)) << "\"/>\n";
  s << "</g>\n";
  s << "<rect id=\"frame\" x=\"" << px(X(d.xmin)) << "\" y=\"" << px(Y(d.ymax)) << "\" width=\""
    << px(pw) << "\" height=\"" << px(ph) << "\" fill=\"none\" stroke=\"#000000\"/>\n";

  // Caption: sizes, scale, thinning; the domain's corners.
  std::ostringstream cap;
  cap << escaped(d.title) << ": " << imax - 2 << " x " << jmax - 2 << " cells (" << imax << " x "
      << jmax << " with the boundary ring)";
  if (exaggeration > 1.0) cap << ", vertical scale x" << exaggeration;
  std::ostringstream lines;
  if (xl.size() < xf.size() || yl.size() < yf.size())
    lines << "grid lines thinned to stay legible: " << xl.size() << " of " << xf.size()
          << " x-lines, " << yl.size() << " of " << yf.size() << " y-lines drawn";
  else
    lines << "every grid line drawn";
  s << "<g id=\"caption\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#000000\">\n";
  s << "<text x=\"" << px(kLeft) << "\" y=\"18\">" << cap.str() << "</text>\n";
  s << "<text x=\"" << px(kLeft) << "\" y=\"36\" font-size=\"11\">" << lines.str() << "</text>\n";
  const double base = kTop + ph + 14;
  s << "<text x=\"" << px(X(d.xmin)) << "\" y=\"" << px(base)
    << "\" font-size=\"11\">x = " << number_text(d.xmin) << "</text>\n";
  s << "<text x=\"" << px(X(d.xmax)) << "\" y=\"" << px(base)
    << "\" font-size=\"11\" text-anchor=\"end\">x = " << number_text(d.xmax) << "</text>\n";
  s << "<text x=\"" << px(kLeft - 4) << "\" y=\"" << px(Y(d.ymin))
    << "\" font-size=\"11\" text-anchor=\"end\">" << number_text(d.ymin) << "</text>\n";
  s << "<text x=\"" << px(kLeft - 4) << "\" y=\"" << px(Y(d.ymax) + 10)
    << "\" font-size=\"11\" text-anchor=\"end\">" << number_text(d.ymax) << "</text>\n";
  s << "</g>\n";

  // Legend: solid, water, then each material.
  s << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"12\">\n";
  for (std::size_t k = 0; k < legend_items; ++k) {
    const double lx0 = kLeft + static_cast<double>(k % per_row) * 260.0;
    const double ly0 = kTop + ph + kBelow + static_cast<double>(k / per_row) * kLegendRow;
    std::string colour, label;
    if (k == 0) {
      colour = kSolidColour;
      label = "solid";
    } else if (k == 1) {
      colour = kWaterColour;
      label = "initial water (F = 1)";
    } else {
      const Material& mat = d.materials[k - 2];
      colour = kMaterialColours[(k - 2) % std::size(kMaterialColours)];
      label = "material " + std::to_string(mat.id) + ": n = " + number_text(mat.porosity) +
              ", D50 = " + number_text(mat.d50);
    }
    s << "<rect x=\"" << px(lx0) << "\" y=\"" << px(ly0) << "\" width=\"14\" height=\"14\" fill=\""
      << colour << "\" stroke=\"#404040\"/>";
    s << "<text x=\"" << px(lx0 + 20) << "\" y=\"" << px(ly0 + 12) << "\">" << escaped(label)
      << "</text>\n";
  }
  s << "</g>\n</svg>\n";
  return s.str();
}

void write_svg(const std::string& path, const Description& d, const MeshData& m) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) throw IoError(path, "cannot be opened for writing");
  out << svg_text(d, m);
  out.flush();
  if (!out) throw IoError(path, "write failed");
}

}  // namespace tessola::meshgen
