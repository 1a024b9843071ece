#include "mesh/description.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "common/errors.hpp"
#include "common/namelist.hpp"
#include "mesh/text.hpp"

namespace tessola::meshgen {
namespace {

constexpr std::array<const char*, 10> kGroups = {"DOMAIN",        "GRID",     "XZONE",  "YZONE",
                                                 "SOLID",         "MATERIAL", "POROUS", "WATER",
                                                 "WATER_POLYGON", "OUTPUT"};
constexpr std::array<const char*, 4> kSingleGroups = {"DOMAIN", "GRID", "WATER", "OUTPUT"};

// A description file larger than this is not a description.
constexpr std::uintmax_t kMaxFileSize = 256u << 20;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The text and the stream the group reader walks through, with the line of
// each header for the messages.
class Source {
 public:
  Source(const std::string& text, std::string file)
      : text_(text), in_(text), file_(std::move(file)) {}

  const std::string& file() const { return file_; }

  [[noreturn]] void refuse(const std::string& where, const std::string& what) const {
    throw IoError(file_, where + ": " + what);
  }

  // Every line that opens a group must name a known group and hold nothing
  // else: a misspelt name or keys on the header line would otherwise leave the
  // group unread without a word.
  void check_headers() {
    std::map<std::string, int> first_line;
    std::size_t pos = 0;
    int line = 0;
    while (pos < text_.size()) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string::npos) end = text_.size();
      ++line;
      std::size_t k = pos;
      while (k < end && is_blank(text_[k])) ++k;
      if (k < end && (text_[k] == '&' || text_[k] == '$')) {
        const std::string at = "line " + std::to_string(line);
        std::size_t e = k + 1;
        while (e < end && !is_blank(text_[e]) && text_[e] != '!' && text_[e] != '/') ++e;
        const std::string name = upper(text_.substr(k + 1, e - k - 1));
        if (name.empty())
          refuse(at, "'" + std::string(1, text_[k]) + "' must be followed at once by a group name");
        if (std::find(kGroups.begin(), kGroups.end(), name) == kGroups.end())
          refuse(at, "unknown group &" + shown(name) +
                         " (the groups are DOMAIN, GRID, XZONE, YZONE, SOLID, MATERIAL, POROUS, "
                         "WATER, WATER_POLYGON, OUTPUT)");
        std::size_t r = e;
        while (r < end && is_blank(text_[r])) ++r;
        if (r < end)
          refuse(at, "the group name &" + name +
                         " must stand alone on its line; put the keys on the lines below it");
        const bool single =
            std::find(kSingleGroups.begin(), kSingleGroups.end(), name) != kSingleGroups.end();
        if (single && first_line.count(name))
          refuse(at, "&" + name + " is given a second time (first on line " +
                         std::to_string(first_line[name]) + ")");
        first_line.emplace(name, line);
      }
      pos = end + 1;
    }
  }

  // Calls body(where, read) for every group `name` in file order; `read(g)`
  // reads the group's assignments into the keys bound to `g`.
  template <class Body>
  int each(const char* name, bool repeated, Body body) {
    in_.clear();
    in_.seekg(0);
    counted_to_ = 0;
    counted_lines_ = 1;
    int count = 0;
    while (nml::find_group(in_, name)) {
      ++count;
      // Headers come in file order: count the lines from the previous one.
      const std::size_t at = static_cast<std::size_t>(in_.tellg());
      counted_lines_ += std::count(text_.begin() + counted_to_, text_.begin() + at, '\n');
      counted_to_ = at;
      const long long line = counted_lines_;
      const std::string where = "&" + std::string(name) +
                                (repeated ? " " + std::to_string(count) : std::string()) +
                                " (line " + std::to_string(line) + ")";
      auto read = [&](nml::Group& g) {
        if (auto error = nml::read_group(in_, name, g)) refuse(where, *error);
      };
      body(where, read);
    }
    return count;
  }

  static std::string shown(const std::string& s) {
    std::string t;
    for (char c : s.substr(0, 40)) t += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return s.size() > 40 ? t + "..." : t;
  }

 private:
  const std::string& text_;
  std::istringstream in_;
  std::string file_;
  std::size_t counted_to_ = 0;
  long long counted_lines_ = 1;
};

// Checks of the values of one group, all naming the group in their message.
class Checker {
 public:
  Checker(const Source& src, std::string where) : src_(src), where_(std::move(where)) {}

  [[noreturn]] void refuse(const std::string& what) const { src_.refuse(where_, what); }

  void require(const nml::Group& g, std::initializer_list<const char*> keys) const {
    for (const char* k : keys)
      if (!g.given(k)) refuse(std::string(k) + " is not given");
  }

  void coordinate(const char* key, double v) const {
    if (!(std::fabs(v) <= kMaxCoordinate))
      refuse(std::string(key) + " = " + number_text(v) + " is out of range (magnitude above " +
             number_text(kMaxCoordinate) + ")");
  }

  void positive(const char* key, double v) const {
    coordinate(key, v);
    if (!(v > 0.0)) refuse(std::string(key) + " = " + number_text(v) + " must be above 0");
  }

  // A closed outline from the lists X and Y; `total` counts the vertices of
  // all outlines read so far.
  Polygon outline(const std::vector<double>& x, const std::vector<double>& y, bool bottom_profile,
                  double ymin, double ymax, std::size_t& total) const {
    if (x.size() != y.size())
      refuse("X has " + std::to_string(x.size()) + " values but Y has " + std::to_string(y.size()));
    total += x.size();
    if (total > kMaxAllVertices)
      refuse("the polygons hold more than " + std::to_string(kMaxAllVertices) + " vertices in all");
    for (std::size_t k = 0; k < x.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      coordinate(("X(" + n + ")").c_str(), x[k]);
      coordinate(("Y(" + n + ")").c_str(), y[k]);
    }
    Polygon p{x, y};
    if (bottom_profile) {
      if (p.size() < 2)
        refuse("a bottom profile needs at least 2 points, found " + std::to_string(p.size()));
      if (p.x.front() > p.x.back()) {
        std::reverse(p.x.begin(), p.x.end());
        std::reverse(p.y.begin(), p.y.end());
      }
      if (!(p.x.front() < p.x.back())) refuse("a bottom profile must span a stretch of x");
      for (std::size_t k = 1; k < p.size(); ++k)
        if (p.x[k] < p.x[k - 1])
          refuse("X must not turn back along a bottom profile (point " +
                 std::to_string(x.front() > x.back() ? p.size() - k : k + 1) +
                 ", X = " + number_text(p.x[k]) + ")");
      // Closed well below the domain, so that the closing edges never touch
      // the profile or the domain's bottom.
      const double low = *std::min_element(p.y.begin(), p.y.end());
      p = close_profile(p, std::min(low, ymin) - (ymax - ymin));
    }
    drop_repeated_vertices(p);
    if (p.size() < 3)
      refuse("a polygon needs at least 3 distinct vertices, found " + std::to_string(p.size()));
    const Box b = bounding_box(p);
    const double a = twice_signed_area(p);
    if (!(std::fabs(a) > 1e-12 * (b.x1 - b.x0) * (b.y1 - b.y0)))
      refuse("the polygon has no area (its vertices lie on one line)");
    if (auto crossing = find_self_crossing(p)) refuse(*crossing);
    return p;
  }

 private:
  const Source& src_;
  std::string where_;
};

void read_zones(Source& src, const char* group, const char* k0, const char* k1, const char* ksize,
                double lo, double hi, double uniform, bool uniform_given, std::vector<Zone>& out) {
  struct Entry {
    Zone z;
    std::string where;
  };
  std::vector<Entry> zones;
  src.each(group, true, [&](const std::string& where, auto read) {
    Zone z;
    nml::Group g;
    g.real(k0, z.lo);
    g.real(k1, z.hi);
    g.real(ksize, z.size);
    g.boolean("GRADED", z.graded);
    read(g);
    Checker c(src, where);
    c.require(g, {k0, k1, ksize});
    c.coordinate(k0, z.lo);
    c.coordinate(k1, z.hi);
    c.positive(ksize, z.size);
    if (!(z.lo < z.hi))
      c.refuse(std::string(k1) + " = " + number_text(z.hi) + " must be above " + k0 + " = " +
               number_text(z.lo));
    zones.push_back({z, where});
  });

  const std::string axis(1, static_cast<char>(std::tolower(group[0])));
  const std::string key_axis(1, group[0]);
  if (zones.empty()) {
    if (!uniform_given)
      src.refuse("&GRID", "no " + axis + " spacing: give D" + key_axis + " in &GRID or &" + group +
                              " groups");
    out = {Zone{lo, hi, uniform}};
    return;
  }
  if (uniform_given)
    src.refuse("&GRID", "D" + key_axis + " and the &" + group + " groups both set the " + axis +
                            " spacing; keep one of them");
  std::stable_sort(zones.begin(), zones.end(),
                   [](const Entry& a, const Entry& b) { return a.z.lo < b.z.lo; });
  const std::string lo_key = key_axis + "MIN", hi_key = key_axis + "MAX";
  if (zones.front().z.lo != lo)
    src.refuse(zones.front().where, std::string(k0) + " = " + number_text(zones.front().z.lo) +
                                        ": the zones must start at " + lo_key + " = " +
                                        number_text(lo));
  for (std::size_t k = 1; k < zones.size(); ++k) {
    const Entry &a = zones[k - 1], &b = zones[k];
    if (b.z.lo != a.z.hi)
      src.refuse(b.where, std::string(k0) + " = " + number_text(b.z.lo) +
                              (b.z.lo < a.z.hi ? " overlaps " : " leaves a gap after ") + a.where +
                              ", which ends at " + k1 + " = " + number_text(a.z.hi));
    // An ungraded zone meets its finer neighbour with a jump of the two sizes' ratio: above 2
    // the solver's interpolations between neighbouring cells no longer hold.
    const Entry& coarse = a.z.size > b.z.size ? a : b;
    const Entry& fine = a.z.size > b.z.size ? b : a;
    if (!coarse.z.graded && coarse.z.size > 2.0 * fine.z.size)
      src.refuse(coarse.where, "GRADED = F with " + std::string(ksize) + " = " +
                                   number_text(coarse.z.size) + " beside " + fine.where + " (" +
                                   ksize + " = " + number_text(fine.z.size) +
                                   "): neighbouring cells would differ by more than 2");
  }
  if (zones.back().z.hi != hi)
    src.refuse(zones.back().where, std::string(k1) + " = " + number_text(zones.back().z.hi) +
                                       ": the zones must end at " + hi_key + " = " +
                                       number_text(hi));
  out.clear();
  for (const Entry& e : zones) out.push_back(e.z);
}

}  // namespace

Description parse_description(const std::string& text, const std::string& file) {
  Source src(text, file);
  src.check_headers();
  Description d;
  d.file = file;

  // Domain.
  const int domains = src.each("DOMAIN", false, [&](const std::string& where, auto read) {
    nml::Group g;
    g.real("XMIN", d.xmin);
    g.real("XMAX", d.xmax);
    g.real("YMIN", d.ymin);
    g.real("YMAX", d.ymax);
    read(g);
    Checker c(src, where);
    c.require(g, {"XMIN", "XMAX", "YMIN", "YMAX"});
    c.coordinate("XMIN", d.xmin);
    c.coordinate("XMAX", d.xmax);
    c.coordinate("YMIN", d.ymin);
    c.coordinate("YMAX", d.ymax);
    if (!(d.xmin < d.xmax))
      c.refuse("XMAX = " + number_text(d.xmax) + " must be above XMIN = " + number_text(d.xmin));
    if (!(d.ymin < d.ymax))
      c.refuse("YMAX = " + number_text(d.ymax) + " must be above YMIN = " + number_text(d.ymin));
    // Cell faces must stay distinct numbers next to the coordinates.
    if (!(d.xmax - d.xmin >= kMinExtent) || !(d.ymax - d.ymin >= kMinExtent))
      c.refuse("the domain must extend at least " + number_text(kMinExtent) + " each way");
  });
  if (domains == 0) src.refuse("&DOMAIN", "the group is missing; it gives XMIN, XMAX, YMIN, YMAX");

  // Water first: the grid may need a line at its level.
  src.each("WATER", false, [&](const std::string& where, auto read) {
    double level = 0;
    nml::Group g;
    g.real("LEVEL", level);
    read(g);
    Checker c(src, where);
    c.require(g, {"LEVEL"});
    c.coordinate("LEVEL", level);
    if (level < d.ymin || level > d.ymax)
      c.refuse("LEVEL = " + number_text(level) + " lies outside YMIN ... YMAX = " +
               number_text(d.ymin) + " ... " + number_text(d.ymax));
    d.water_level = level;
  });

  // Grid.
  double dx = 0, dy = 0;
  bool dx_given = false, dy_given = false;
  src.each("GRID", false, [&](const std::string& where, auto read) {
    nml::Group g;
    g.real("DX", dx);
    g.real("DY", dy);
    g.real("MAX_RATIO", d.max_ratio);
    g.boolean("SWL_LINE", d.swl_line);
    read(g);
    Checker c(src, where);
    dx_given = g.given("DX");
    dy_given = g.given("DY");
    if (dx_given) c.positive("DX", dx);
    if (dy_given) c.positive("DY", dy);
    // Above 2 neighbouring cells differ too much for the solver's
    // interpolations; 1 asks for no grading at all.
    if (!(d.max_ratio >= 1.0 && d.max_ratio <= 2.0))
      c.refuse("MAX_RATIO = " + number_text(d.max_ratio) + " must lie between 1 and 2");
    if (d.swl_line && !d.water_level)
      c.refuse("SWL_LINE = T needs a still-water level: add a &WATER group with LEVEL");
  });
  read_zones(src, "XZONE", "X0", "X1", "DX", d.xmin, d.xmax, dx, dx_given, d.xzones);
  read_zones(src, "YZONE", "Y0", "Y1", "DY", d.ymin, d.ymax, dy, dy_given, d.yzones);

  // Solids.
  std::size_t vertices = 0;
  src.each("SOLID", true, [&](const std::string& where, auto read) {
    std::vector<double> x, y;
    bool profile = false;
    nml::Group g;
    g.real_list("X", x, kMaxVertices);
    g.real_list("Y", y, kMaxVertices);
    g.boolean("BOTTOM_PROFILE", profile);
    read(g);
    Checker c(src, where);
    c.require(g, {"X", "Y"});
    d.solids.push_back(c.outline(x, y, profile, d.ymin, d.ymax, vertices));
    d.solids_drawn.push_back(bounding_box(Polygon{x, y}));
  });

  // Materials, then the zones that use them.
  src.each("MATERIAL", true, [&](const std::string& where, auto read) {
    Material m;
    nml::Group g;
    g.integer("ID", m.id);
    g.real("POROSITY", m.porosity);
    g.real("ALPHA", m.alpha);
    g.real("BETA", m.beta);
    g.real("GAMMA", m.gamma);
    g.real("D50", m.d50);
    read(g);
    Checker c(src, where);
    c.require(g, {"ID", "POROSITY", "ALPHA", "BETA", "GAMMA", "D50"});
    if (m.id < 1) c.refuse("ID = " + std::to_string(m.id) + " must be 1 or more");
    for (const Material& other : d.materials)
      if (other.id == m.id) c.refuse("ID = " + std::to_string(m.id) + " is already used");
    // The resistance laws divide by n**3 and D50**2.
    if (!(m.porosity > 0.0 && m.porosity <= 1.0))
      c.refuse("POROSITY = " + number_text(m.porosity) + " must lie in (0, 1]");
    using KeyValue = std::pair<const char*, double>;
    for (const auto& [key, v] :
         {KeyValue{"ALPHA", m.alpha}, KeyValue{"BETA", m.beta}, KeyValue{"GAMMA", m.gamma}}) {
      c.coordinate(key, v);
      if (v < 0.0) c.refuse(std::string(key) + " = " + number_text(v) + " must not be negative");
    }
    c.positive("D50", m.d50);
    if (static_cast<int>(d.materials.size()) == kMaxMaterials)
      c.refuse("more than " + std::to_string(kMaxMaterials) + " materials");
    d.materials.push_back(m);
  });
  src.each("POROUS", true, [&](const std::string& where, auto read) {
    int id = 0;
    std::vector<double> x, y;
    nml::Group g;
    g.integer("MATERIAL", id);
    g.real_list("X", x, kMaxVertices);
    g.real_list("Y", y, kMaxVertices);
    read(g);
    Checker c(src, where);
    c.require(g, {"MATERIAL", "X", "Y"});
    const auto m = std::find_if(d.materials.begin(), d.materials.end(),
                                [&](const Material& mat) { return mat.id == id; });
    if (m == d.materials.end())
      c.refuse("MATERIAL = " + std::to_string(id) + " is not the ID of any &MATERIAL group");
    d.porous.push_back({static_cast<std::size_t>(m - d.materials.begin()),
                        c.outline(x, y, false, d.ymin, d.ymax, vertices)});
  });

  src.each("WATER_POLYGON", true, [&](const std::string& where, auto read) {
    std::vector<double> x, y;
    nml::Group g;
    g.real_list("X", x, kMaxVertices);
    g.real_list("Y", y, kMaxVertices);
    read(g);
    Checker c(src, where);
    c.require(g, {"X", "Y"});
    d.water.push_back(c.outline(x, y, false, d.ymin, d.ymax, vertices));
  });

  src.each("OUTPUT", false, [&](const std::string& where, auto read) {
    nml::Group g;
    g.text("MESH_FILE", d.mesh_file);
    g.text("SVG_FILE", d.svg_file);
    g.text("TITLE", d.title);
    g.integer("POROUS_MODEL", d.porous_model);
    g.boolean("PARTIAL_CELLS", d.partial_cells);
    read(g);
    Checker c(src, where);
    auto trim = [](std::string& s) {
      const std::size_t a = s.find_first_not_of(' ');
      s = a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    trim(d.mesh_file);
    trim(d.svg_file);
    trim(d.title);
    if (d.mesh_file.empty()) c.refuse("MESH_FILE is empty");
    if (d.svg_file.empty()) c.refuse("SVG_FILE is empty (write 'none' for no picture)");
    if (d.svg_file == "none") d.svg_file.clear();
    // The solver reads the first word of the title line and ignores the rest.
    if (d.title.empty()) c.refuse("TITLE must hold at least one word");
  });
  return d;
}

Description read_description(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) throw IoError(path, "file not found");
  if (!fs::is_regular_file(st)) throw IoError(path, "not a regular file");
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) throw IoError(path, "cannot be read: " + ec.message());
  if (size > kMaxFileSize) throw IoError(path, "larger than a flume description can be");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError(path, "cannot be opened for reading");
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) throw IoError(path, "read failed");
  return parse_description(text, path);
}

}  // namespace tessola::meshgen
