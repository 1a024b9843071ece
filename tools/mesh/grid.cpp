#include "mesh/grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/errors.hpp"
#include "mesh/text.hpp"

namespace tessola::meshgen {
namespace {

// The wanted size field: per zone, the zone's own size and the two cones that
// reach it from the finer zones on its left and right.
class SizeField {
 public:
  SizeField(const std::vector<Zone>& zones, double sigma)
      : z_(zones), sigma_(sigma), from_left_(zones.size()), from_right_(zones.size()) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::size_t n = z_.size();
    from_left_[0] = inf;
    for (std::size_t k = 1; k < n; ++k)
      from_left_[k] = std::min(z_[k - 1].size, from_left_[k - 1] + sigma_ * width(k - 1));
    from_right_[n - 1] = inf;
    for (std::size_t k = n - 1; k-- > 0;)
      from_right_[k] = std::min(z_[k + 1].size, from_right_[k + 1] + sigma_ * width(k + 1));
  }

  // The field at s, taken from zone k (which must contain s).
  double at(std::size_t k, double s) const {
    if (!z_[k].graded) return z_[k].size;
    return std::min({z_[k].size, from_left_[k] + sigma_ * (s - z_[k].lo),
                     from_right_[k] + sigma_ * (z_[k].hi - s)});
  }

  std::size_t zone_of(double s) const {
    const auto it =
        std::upper_bound(z_.begin(), z_.end(), s, [](double v, const Zone& z) { return v < z.hi; });
    return it == z_.end() ? z_.size() - 1 : static_cast<std::size_t>(it - z_.begin());
  }

  // Where the field changes slope: zone ends, and inside a zone where a cone
  // meets the zone's own size or the other cone.
  void kinks(std::vector<double>& out) const {
    for (std::size_t k = 0; k < z_.size(); ++k) {
      const Zone& z = z_[k];
      out.push_back(z.lo);
      out.push_back(z.hi);
      if (sigma_ == 0.0 || !z.graded) continue;
      const double fl = from_left_[k], fr = from_right_[k];
      auto inside = [&](double s) {
        if (s > z.lo && s < z.hi) out.push_back(s);
      };
      if (fl < z.size) inside(z.lo + (z.size - fl) / sigma_);
      if (fr < z.size) inside(z.hi - (z.size - fr) / sigma_);
      if (std::isfinite(fl) && std::isfinite(fr))
        inside((fr - fl + sigma_ * (z.hi + z.lo)) / (2.0 * sigma_));
    }
  }

 private:
  double width(std::size_t k) const { return z_[k].hi - z_[k].lo; }

  const std::vector<Zone>& z_;
  double sigma_;
  std::vector<double> from_left_, from_right_;
};

// A stretch on which the wanted size is linear, from h0 at s0 to h1 at s1.
struct Piece {
  double s0, s1, h0, h1;
  double phi;  // integral of 1/h over the piece: the number of wanted cells it holds
};

double cells_in(const Piece& p) {
  const double delta = (p.h1 - p.h0) / p.h0;
  const double mean_factor = delta == 0.0 ? 1.0 : std::log1p(delta) / delta;
  return (p.s1 - p.s0) * mean_factor / p.h0;
}

// Position inside the piece where the integral of 1/h from s0 reaches tau.
double position_in(const Piece& p, double tau) {
  const double slope = (p.h1 - p.h0) / (p.s1 - p.s0);
  const double s = slope == 0.0 ? p.s0 + p.h0 * tau : p.s0 + p.h0 * std::expm1(slope * tau) / slope;
  return std::clamp(s, p.s0, p.s1);
}

}  // namespace

AxisGrid make_axis(double lo, double hi, const std::vector<Zone>& zones, double max_ratio,
                   const std::vector<double>& fixed_lines, std::size_t max_cells,
                   const std::string& file, const std::string& axis) {
  const SizeField field(zones, std::log(max_ratio));

  std::vector<double> cuts = {lo, hi};
  field.kinks(cuts);
  // Zone ends are grid lines too: a zone of one size is then meshed evenly
  // from its own ends, and structures placed on its decimal positions fall
  // on grid lines.
  std::vector<double> ends = {lo, hi};
  for (const Zone& z : zones) ends.push_back(z.lo);
  for (double f : fixed_lines)
    if (f > lo && f < hi) ends.push_back(f);
  cuts.insert(cuts.end(), ends.begin(), ends.end());
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

  std::vector<Piece> pieces;
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    Piece p{cuts[k - 1], cuts[k], 0, 0, 0};
    const std::size_t zone = field.zone_of(0.5 * (p.s0 + p.s1));
    p.h0 = field.at(zone, p.s0);
    p.h1 = field.at(zone, p.s1);
    p.phi = cells_in(p);
    pieces.push_back(p);
  }

  // Cell counts of the stretches between fixed lines, checked before any
  // face is made.
  struct Stretch {
    std::size_t first, last;  // pieces [first, last)
    double phi;
    std::size_t cells;
  };
  std::vector<Stretch> stretches;
  double total = 0.0;
  std::size_t piece = 0;
  for (std::size_t e = 1; e < ends.size(); ++e) {
    Stretch st{piece, piece, 0.0, 0};
    while (st.last < pieces.size() && pieces[st.last].s1 <= ends[e])
      st.phi += pieces[st.last++].phi;
    piece = st.last;
    // Rounding up keeps every cell within its wanted size; the allowance
    // absorbs the round-off of an integral that is a whole number.
    const double n = std::max(1.0, std::ceil(st.phi - 1e-9));
    total += n;
    if (!(total <= static_cast<double>(max_cells)))
      throw IoError(file, axis + " spacing: the grid would need more than " +
                              std::to_string(max_cells) + " cells along " + axis);
    st.cells = static_cast<std::size_t>(n);
    stretches.push_back(st);
  }

  AxisGrid g;
  g.faces.reserve(static_cast<std::size_t>(total) + 1);
  g.faces.push_back(lo);
  for (std::size_t e = 0; e < stretches.size(); ++e) {
    const Stretch& st = stretches[e];
    const double a = ends[e], b = ends[e + 1];
    const bool uniform = st.last - st.first == 1 && pieces[st.first].h0 == pieces[st.first].h1;
    const double step = st.phi / static_cast<double>(st.cells);
    std::size_t p = st.first;
    double before = 0.0;  // integral up to the start of piece p
    for (std::size_t k = 1; k < st.cells; ++k) {
      if (uniform) {
        // Plain division keeps decimal spacings on their decimal positions.
        g.faces.push_back(a + (b - a) * static_cast<double>(k) / static_cast<double>(st.cells));
        continue;
      }
      const double target = step * static_cast<double>(k);
      while (p + 1 < st.last && before + pieces[p].phi < target) before += pieces[p++].phi;
      g.faces.push_back(position_in(pieces[p], target - before));
    }
    g.faces.push_back(b);
  }

  const std::size_t n = g.cells();
  g.min_size = g.max_size = g.faces[1] - g.faces[0];
  g.ratio_at = lo;
  for (std::size_t k = 1; k < n; ++k) {
    const double a = g.faces[k] - g.faces[k - 1], b = g.faces[k + 1] - g.faces[k];
    g.min_size = std::min(g.min_size, b);
    g.max_size = std::max(g.max_size, b);
    const double r = std::max(a / b, b / a);
    if (r > g.max_ratio) {
      g.max_ratio = r;
      g.ratio_at = g.faces[k];
    }
  }
  return g;
}

}  // namespace tessola::meshgen
