#include "mesh/read_mesh.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "common/errors.hpp"
#include "common/format.hpp"

namespace tessola {
namespace {

// No record of a mesh file comes near this; a longer line is refused rather
// than held, so that a hostile file cannot make the reader grow without end.
constexpr std::size_t kMaxLine = 65536;
constexpr std::size_t kChunk = 1 << 20;

bool is_separator(char c) {
  return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// A value as it can be shown in a message: short, printable.
std::string shown(std::string_view v) {
  std::string s;
  for (std::size_t k = 0; k < v.size() && k < 32; ++k) {
    const unsigned char c = static_cast<unsigned char>(v[k]);
    s += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  if (v.size() > 32) s += "...";
  return "\"" + s + "\"";
}

[[noreturn]] void fail(const MeshInput& in, const std::string& item, const std::string& what) {
  throw IoError(in.file(), item + ": " + what);
}

[[noreturn]] void fail_at_line(const MeshInput& in, const std::string& item,
                               const std::string& what) {
  throw IoError(in.file(), item + ", line " + std::to_string(in.line()) + ": " + what);
}

enum class Parse { ok, not_number, out_of_range };

// Integers of list input: an optional sign and decimal digits, 32 bits.
Parse parse_int(std::string_view t, int& v) {
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t[0] == '-') return Parse::not_number;
  }
  if (t.empty()) return Parse::not_number;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc::result_out_of_range) return Parse::out_of_range;
  if (ec != std::errc() || p != t.data() + t.size()) return Parse::not_number;
  return Parse::ok;
}

// Reals of list input: [sign] digits [. digits] [exponent], the exponent
// letter E or D in either case. Infinities and NaN are not numbers here.
Parse parse_real(std::string_view t, double& v) {
  std::size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  std::size_t digits = 0;
  while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++digits;
  if (k < t.size() && t[k] == '.') {
    ++k;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++digits;
  }
  if (digits == 0) return Parse::not_number;
  bool d_exponent = false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E' || t[k] == 'd' || t[k] == 'D')) {
    d_exponent = t[k] == 'd' || t[k] == 'D';
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t exp_digits = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++exp_digits;
    if (exp_digits == 0) return Parse::not_number;
  }
  if (k != t.size()) return Parse::not_number;

  // from_chars knows neither a leading '+' nor the exponent letter D.
  if (t[0] == '+') t.remove_prefix(1);
  std::string with_e;
  if (d_exponent) {
    with_e.assign(t);
    for (char& c : with_e)
      if (c == 'd' || c == 'D') c = 'e';
    t = with_e;
  }
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc::result_out_of_range || !std::isfinite(v)) return Parse::out_of_range;
  if (ec != std::errc() || p != t.data() + t.size()) return Parse::not_number;
  return Parse::ok;
}

void check_parse(const MeshInput& in, const std::string& item, std::string_view t, Parse r,
                 const char* kind) {
  if (r == Parse::not_number) fail_at_line(in, item, shown(t) + " is not " + kind);
  if (r == Parse::out_of_range) fail_at_line(in, item, shown(t) + " is out of range");
}

std::string_view first_value(MeshInput& in, const std::string& item) {
  std::string_view t;
  if (!in.first(t)) fail(in, item, "end of file");
  return t;
}

std::string_view next_value(MeshInput& in, const std::string& item) {
  std::string_view t;
  if (!in.next(t)) fail(in, item, "end of file");
  return t;
}

int to_int(const MeshInput& in, const std::string& item, std::string_view t) {
  int v = 0;
  check_parse(in, item, t, parse_int(t, v), "an integer");
  return v;
}

double to_real(const MeshInput& in, const std::string& item, std::string_view t) {
  double v = 0;
  check_parse(in, item, t, parse_real(t, v), "a number");
  return v;
}

void read_label(MeshInput& in, const std::string& item) {
  first_value(in, item);
}

int read_int(MeshInput& in, const std::string& item) {
  return to_int(in, item, first_value(in, item));
}

const char* type_text(MatrixType t) {
  switch (t) {
    case MatrixType::R8:
      return "R8";
    case MatrixType::I4:
      return "I4";
    case MatrixType::B1:
      return "B1";
  }
  return "?";
}

std::string block_item(const MeshMatrix& mx, const std::string& what) {
  return "matrix " + mx.name + ", " + what;
}

std::string value_item(const MeshMatrix& mx, int k) {
  const std::string n = std::to_string(k);
  return "matrix " + mx.name + ", value " + n + " (cell ij=" + n + ")";
}

// Every count read from the file is checked before anything is sized from it:
// `count` records of at least `min_bytes` characters each (separator
// included) must fit in what is left of the file.
bool fits(const MeshInput& in, long long count, long long min_bytes) {
  if (count <= 0) return true;
  const long double need = static_cast<long double>(count) * min_bytes - 1;
  return need <= static_cast<long double>(in.remaining());
}

// Face positions x(1..n) or y(1..n), one per line.
std::vector<double> read_faces(MeshInput& in, const char* count_name, const char* pos_name) {
  const int n = read_int(in, count_name);
  if (n < 0) fail(in, count_name, std::to_string(n) + " must not be negative");
  if (!fits(in, n, 2))
    fail(in, count_name, std::to_string(n) + " positions cannot fit in the rest of the file");
  std::vector<double> v(static_cast<std::size_t>(n) + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    const std::string item = std::string(pos_name) + "(" + std::to_string(k) + ")";
    v[k] = to_real(in, item, first_value(in, item));
  }
  return v;
}

// The faces that bound the interior and ring cells must increase: widths
// of zero or below would give infinite or negative reciprocals downstream.
void check_increasing(const MeshInput& in, const std::vector<double>& v, int last,
                      const char* pos_name) {
  for (int k = 2; k <= last; ++k)
    if (!(v[k] > v[k - 1])) {
      const std::string a = std::string(pos_name) + "(" + std::to_string(k) + ")";
      const std::string b = std::string(pos_name) + "(" + std::to_string(k - 1) + ")";
      fail(in, a,
           list_real(v[k]) + " is not above " + b + " = " + list_real(v[k - 1]) +
               ": face positions must increase");
    }
}

void fill_line(RLine& line, const std::vector<double>& v, int size) {
  line.allocate(size);
  for (std::size_t k = 1; k < v.size() && static_cast<int>(k) <= size; ++k)
    line[static_cast<int>(k)] = v[k];
}

template <class T>
void take_cells(CellField<T>& field, std::vector<T>& values, int imax, int jmax) {
  field.allocate(imax, jmax);
  field.storage().swap(values);
}

void check_fractions(const MeshInput& in, const MeshMatrix& mx, const char* what) {
  const int n = mx.dim1 * mx.dim2;
  for (int k = 1; k <= n; ++k) {
    const double v = mx.real[k];
    if (!(v >= 0.0 && v <= 1.0))
      fail(in, value_item(mx, k), std::string(what) + " " + list_real(v) + " outside [0, 1]");
  }
}

void check_same_shape(const MeshInput& in, const MeshMatrix& mx, const MeshMatrix& ac) {
  if (mx.dim1 != ac.dim1 || mx.dim2 != ac.dim2)
    fail(in, "matrix " + mx.name,
         "dimensions " + std::to_string(mx.dim1) + " x " + std::to_string(mx.dim2) +
             " differ from those of matrix AC (" + std::to_string(ac.dim1) + " x " +
             std::to_string(ac.dim2) + ")");
}

// Whether a word could be a value of a block of the given type.
bool looks_like_value(const std::string& word, MatrixType type) {
  double v = 0;
  int k = 0;
  switch (type) {
    case MatrixType::R8:
      return parse_real(word, v) == Parse::ok;
    case MatrixType::I4:
      return parse_int(word, k) == Parse::ok;
    case MatrixType::B1:
      return word.size() == 1;
  }
  return false;
}

// A block whose storage form is a value of the block before it: that block
// holds more values than its dimensions say, and it is the one to name. The
// header lines after it are then shifted, so the header may fail in any of
// its later lines too.
void read_block(MeshInput& in, MatrixType type, MeshMatrix& mx, const MeshMatrix* shape,
                const MeshMatrix* previous, MatrixType previous_type) {
  auto blame_previous = [&] {
    if (previous && !mx.form.empty() && mx.form != "ASC" &&
        looks_like_value(mx.form, previous_type))
      fail(in, "matrix " + previous->name,
           "more values than its dimensions " + std::to_string(previous->dim1) + " x " +
               std::to_string(previous->dim2) + " give: matrix " + mx.name +
               " should start with \"ASC\" but starts with the value " + shown(mx.form));
  };
  mx.form.clear();
  bool ok = false;
  try {
    ok = read_matrix_header(in, type, mx);
  } catch (const IoError&) {
    blame_previous();
    throw;
  }
  if (!ok) {
    blame_previous();
    fail(in, "matrix " + mx.name, mx.failure);
  }
  if (shape) check_same_shape(in, mx, *shape);
  read_matrix_values(in, type, mx);
}

MeshMatrix named_block(const char* name) {
  MeshMatrix mx;
  mx.name = name;
  return mx;
}

std::string trim_right(const std::string& s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

// ---------------------------------------------------------------------------

MeshInput::MeshInput(const std::string& path) : file_(path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) throw IoError(file_, "file not found");
  if (!fs::is_regular_file(st)) throw IoError(file_, "not a regular file");
  size_ = fs::file_size(path, ec);
  if (ec) throw IoError(file_, "cannot be read: " + ec.message());
  in_.open(path, std::ios::binary);
  if (!in_) throw IoError(file_, "cannot be opened for reading");
  chunk_.resize(kChunk);
}

bool MeshInput::raw_line() {
  carry_.clear();
  for (;;) {
    if (cpos_ < cend_) {
      const char* start = chunk_.data() + cpos_;
      const std::size_t avail = cend_ - cpos_;
      const void* nl = std::memchr(start, '\n', avail);
      const std::size_t n = nl ? static_cast<const char*>(nl) - start : avail;
      if (carry_.size() + n >= kMaxLine)
        throw IoError(file_, "line " + std::to_string(line_no_ + 1) + ": longer than " +
                                 std::to_string(kMaxLine - 1) + " characters");
      cpos_ += nl ? n + 1 : n;
      used_ += nl ? n + 1 : n;
      if (nl) {
        ++line_no_;
        if (carry_.empty()) {
          line_ = start;
          len_ = n;
        } else {
          carry_.append(start, n);
          line_ = carry_.data();
          len_ = carry_.size();
        }
        return true;
      }
      carry_.append(start, n);
    }
    in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    cpos_ = 0;
    cend_ = static_cast<std::size_t>(in_.gcount());
    if (cend_ == 0) {
      if (in_.bad()) throw IoError(file_, "read failed after line " + std::to_string(line_no_));
      if (carry_.empty()) return false;
      // The last line has no line end.
      ++line_no_;
      line_ = carry_.data();
      len_ = carry_.size();
      return true;
    }
  }
}

bool MeshInput::load_line() {
  while (raw_line()) {
    pos_ = 0;
    while (pos_ < len_ && is_separator(line_[pos_])) ++pos_;
    if (pos_ < len_) return true;
  }
  len_ = pos_ = 0;
  return false;
}

std::string_view MeshInput::take() {
  const std::size_t a = pos_;
  while (pos_ < len_ && !is_separator(line_[pos_])) ++pos_;
  std::string_view v(line_ + a, pos_ - a);
  while (pos_ < len_ && is_separator(line_[pos_])) ++pos_;
  return v;
}

bool MeshInput::first(std::string_view& value) {
  pos_ = len_;  // the rest of the previous line is discarded
  if (!load_line()) return false;
  value = take();
  return true;
}

bool MeshInput::next(std::string_view& value) {
  if (pos_ >= len_ && !load_line()) return false;
  value = take();
  return true;
}

// ---------------------------------------------------------------------------

bool read_matrix_header(MeshInput& in, MatrixType expected, MeshMatrix& out) {
  out.failure.clear();
  out.dim1 = out.dim2 = 0;
  const std::string form(first_value(in, block_item(out, "storage form")));
  out.form = form;
  read_label(in, block_item(out, "label line 2"));
  const int ndims = read_int(in, block_item(out, "dimension count"));
  // With another count the following lines are not the two dimensions this
  // block needs: the block is refused at once.
  if (ndims != 2) {
    out.failure = "dimension count " + std::to_string(ndims) + ", expected 2";
    return false;
  }
  read_label(in, block_item(out, "label line 4"));
  int dims[2];
  for (int d = 1; d <= 2; ++d)
    dims[d - 1] = read_int(in, block_item(out, "dimension " + std::to_string(d)));
  read_label(in, block_item(out, "label line 7"));
  const std::string type(first_value(in, block_item(out, "value type")));
  read_label(in, block_item(out, "label line 9"));

  if (form != "ASC") {
    out.failure = "storage form " + shown(form) + ", expected \"ASC\"";
    return false;
  }
  if (type != type_text(expected)) {
    out.failure = "value type " + shown(type) + ", expected \"" + type_text(expected) + "\"";
    return false;
  }
  out.dim1 = dims[0];
  out.dim2 = dims[1];
  const std::string size_text = std::to_string(dims[0]) + " x " + std::to_string(dims[1]);
  if (dims[0] < 1 || dims[1] < 1) {
    out.failure = "dimensions " + size_text + ": both must be at least 1";
    return false;
  }
  const long long n = static_cast<long long>(dims[0]) * dims[1];
  if (n > std::numeric_limits<int>::max() - 1 || !fits(in, n, 2)) {
    out.failure = "dimensions " + size_text + ": " + std::to_string(n) +
                  " values cannot fit in the rest of the file";
    return false;
  }
  return true;
}

void read_matrix_values(MeshInput& in, MatrixType expected, MeshMatrix& out) {
  const int n = out.dim1 * out.dim2;
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  out.real.clear(), out.integer.clear(), out.flag.clear();
  std::string_view t;
  // The next block's storage form among the values: this block is short.
  auto next_block = [&](int k) {
    if (t != "ASC") return;
    fail_at_line(in, "matrix " + out.name,
                 "only " + std::to_string(k - 1) + " of its " + std::to_string(out.dim1) + " x " +
                     std::to_string(out.dim2) + " = " + std::to_string(n) +
                     " values come before the next block (\"ASC\")");
  };
  switch (expected) {
    case MatrixType::R8:
      out.real.assign(size, 0.0);
      for (int k = 1; k <= n; ++k) {
        if (!in.first(t)) fail(in, value_item(out, k), "end of file");
        next_block(k);
        double v = 0;
        const Parse r = parse_real(t, v);
        if (r != Parse::ok) check_parse(in, value_item(out, k), t, r, "a number");
        out.real[k] = v;
      }
      break;
    case MatrixType::I4:
      out.integer.assign(size, 0);
      for (int k = 1; k <= n; ++k) {
        if (!in.first(t)) fail(in, value_item(out, k), "end of file");
        next_block(k);
        int v = 0;
        const Parse r = parse_int(t, v);
        if (r != Parse::ok) check_parse(in, value_item(out, k), t, r, "an integer");
        out.integer[k] = v;
      }
      break;
    case MatrixType::B1:
      // A flag is one character: the first one of the value.
      out.flag.assign(size, 0);
      for (int k = 1; k <= n; ++k) {
        if (!in.first(t)) fail(in, value_item(out, k), "end of file");
        next_block(k);
        out.flag[k] = t[0] == '1' ? 1 : 0;
      }
      break;
  }
}

bool read_matrix(MeshInput& in, MatrixType expected, MeshMatrix& out) {
  if (!read_matrix_header(in, expected, out)) return false;
  read_matrix_values(in, expected, out);
  return true;
}

// ---------------------------------------------------------------------------

void read_mesh(Model& m) {
  Geometry& g = m.g;
  const bool by_default = trim_right(m.p.MESH_NAME) == "none";
  const std::string file = mesh_file_name(m.p);
  std::string announced = by_default ? file : m.p.MESH_NAME;
  if (!by_default && announced.size() < 256) announced.resize(256, ' ');
  m.con() << list_line({"TESSOLA: Reading Mesh File \"", announced, "\" ..."}) << '\n';

  MeshInput in(file);

  // Title, resistance model and materials. Entry 1 of the tables is clear
  // fluid: porosity 1 and unit coefficients.
  read_label(in, "title line");
  const int porous_model = read_int(in, "porous_model");
  const int nmat = read_int(in, "nmat");
  if (nmat < 0) fail(in, "nmat", std::to_string(nmat) + " must not be negative");
  // A material record holds six values: at least eleven characters and a line end.
  if (!fits(in, nmat, 12))
    fail(in, "nmat", std::to_string(nmat) + " material records cannot fit in the rest of the file");
  g.porous_model = porous_model;
  g.nmat = nmat;
  for (RLine* l : {&g.por_n, &g.por_alpha, &g.por_beta, &g.por_gamma, &g.por_d50, &g.por_a,
                   &g.por_b, &g.por_c})
    l->allocate(nmat + 1);
  // Material 1 is clear fluid: no pores to resist the flow.
  g.por_n[1] = 1.0;
  g.por_d50[1] = 1.0;
  g.por_alpha[1] = g.por_beta[1] = g.por_gamma[1] = 0.0;
  g.por_a[1] = g.por_b[1] = g.por_c[1] = 1.0;

  // Molecular viscosity floor of the laminar resistance term.
  const double nu = std::max(1.0e-6, m.p.XNU);
  for (int mat = 2; mat <= nmat + 1; ++mat) {
    const std::string item = "material " + std::to_string(mat);
    to_int(in, item + ", identifier", first_value(in, item + ", identifier"));
    const char* names[5] = {"por_n", "por_alpha", "por_beta", "por_gamma", "por_d50"};
    double v[5];
    for (int e = 0; e < 5; ++e) {
      const std::string it = item + ", " + names[e];
      v[e] = to_real(in, it, next_value(in, it));
    }
    const double n = v[0], alpha = v[1], beta = v[2], gamma = v[3], d50 = v[4];
    // The resistance laws divide by n and by D50: a material without pores or
    // with a non-positive grain size has no meaning.
    if (!(n > 0.0 && n <= 1.0))
      fail(in, item + ", por_n", "porosity " + list_real(n) + " outside (0, 1]");
    if (porous_model == 2 && !(d50 > 0.0))
      fail(in, item + ", por_d50", "diameter " + list_real(d50) + " must be above 0");
    g.por_n[mat] = n;
    g.por_alpha[mat] = alpha;
    g.por_beta[mat] = beta;
    g.por_gamma[mat] = gamma;
    g.por_d50[mat] = d50;
    if (porous_model == 2) {
      g.por_a[mat] = alpha * ((1.0 - n) * (1.0 - n)) / (n * n * n) * nu / (d50 * d50);
      g.por_b[mat] = beta * (1.0 - n) / (n * n * n) / d50;
      g.por_c[mat] = (1.0 + gamma * (1.0 - n) / n) / n;
    } else {
      // The other porous models take no resistance coefficients of the mesh.
      g.por_a[mat] = g.por_b[mat] = g.por_c[mat] = 0.0;
    }
  }

  read_label(in, "x-faces label line");
  std::vector<double> xf = read_faces(in, "nxfaces", "x");
  read_label(in, "y-faces label line");
  std::vector<double> yf = read_faces(in, "nyfaces", "y");
  read_label(in, "matrices label line");
  const int nxfaces = static_cast<int>(xf.size()) - 1;
  const int nyfaces = static_cast<int>(yf.size()) - 1;

  // The AC block fixes the mesh; its header is checked against the faces
  // before a single value is taken.
  MeshMatrix ac = named_block("AC");
  if (!read_matrix_header(in, MatrixType::R8, ac)) fail(in, "matrix AC", ac.failure);
  const int imax = ac.dim1, jmax = ac.dim2;
  const std::string ac_dims = std::to_string(imax) + " x " + std::to_string(jmax);
  if (imax < 3 || jmax < 3)
    fail(in, "matrix AC",
         "dimensions " + ac_dims + ": a mesh needs at least 3 x 3 cells with its boundary ring");
  // A periodic side takes the width of the third column (row) for its ring.
  if (m.p.KR == kSidePeriodic && imax < 4)
    fail(in, "matrix AC", "dimensions " + ac_dims + ": a periodic right side needs imax >= 4");
  if (m.p.KT == kSidePeriodic && jmax < 4)
    fail(in, "matrix AC", "dimensions " + ac_dims + ": a periodic top side needs jmax >= 4");
  if (nxfaces < imax)
    fail(in, "nxfaces",
         std::to_string(nxfaces) + " x faces for imax = " + std::to_string(imax) +
             " columns: at least imax are needed");
  if (nyfaces < jmax)
    fail(in, "nyfaces",
         std::to_string(nyfaces) + " y faces for jmax = " + std::to_string(jmax) +
             " rows: at least jmax are needed");
  check_increasing(in, xf, imax - 1, "x");
  check_increasing(in, yf, jmax - 1, "y");
  read_matrix_values(in, MatrixType::R8, ac);
  check_fractions(in, ac, "open fraction");

  MeshMatrix ar = named_block("AR"), at = named_block("AT"), f = named_block("F");
  MeshMatrix mask = named_block("cellmask"), mat = named_block("matid");
  read_block(in, MatrixType::R8, ar, &ac, &ac, MatrixType::R8);
  check_fractions(in, ar, "open fraction");
  read_block(in, MatrixType::R8, at, &ac, &ar, MatrixType::R8);
  check_fractions(in, at, "open fraction");
  read_block(in, MatrixType::R8, f, &ac, &at, MatrixType::R8);
  check_fractions(in, f, "fluid fraction");
  read_block(in, MatrixType::B1, mask, &ac, &f, MatrixType::R8);
  read_block(in, MatrixType::I4, mat, &ac, &mask, MatrixType::B1);
  for (int k = 1; k <= mat.dim1 * mat.dim2; ++k) {
    const int id = mat.integer[k];
    if (id < 1 || id > nmat + 1)
      fail(in, value_item(mat, k),
           "material " + std::to_string(id) + " outside 1 ... " + std::to_string(nmat + 1));
  }

  g.imax = imax;
  g.jmax = jmax;
  g.im1 = imax - 1, g.jm1 = jmax - 1;
  g.im2 = imax - 2, g.jm2 = jmax - 2;
  g.ncells = mat.dim1 * mat.dim2;
  g.nxfaces = nxfaces;
  g.nyfaces = nyfaces;
  // x(imax) and y(jmax) are recomputed from the ring widths; y keeps one
  // spare place beyond jmax because the discharge zone lists the face above
  // its last row.
  fill_line(g.x, xf, std::max(nxfaces, imax));
  fill_line(g.y, yf, std::max(nyfaces, jmax + 1));
  for (RLine* l : {&g.xi, &g.delx, &g.rdx, &g.r, &g.ri, &g.xcyl}) l->allocate(imax);
  for (RLine* l : {&g.yj, &g.dely, &g.rdy}) l->allocate(jmax);
  g.xstencil.assign(6 * static_cast<std::size_t>(imax), 0.0);
  g.ystencil.assign(6 * static_cast<std::size_t>(jmax), 0.0);
  take_cells(g.AC, ac.real, imax, jmax);
  take_cells(g.AR, ar.real, imax, jmax);
  take_cells(g.AT, at.real, imax, jmax);
  take_cells(m.f.F, f.real, imax, jmax);
  take_cells(g.cellmask, mask.flag, imax, jmax);
  take_cells(g.matid, mat.integer, imax, jmax);
  g.Porosity.allocate(imax, jmax);
  g.cellvol.allocate(imax, jmax);
  g.checksum = mesh_checksum(g);
}

std::string mesh_file_name(const Params& p) {
  const std::string name = trim_right(p.MESH_NAME);
  return name == "none" ? std::string("Mesh.mes") : name;
}

namespace {

struct Fnv1a {
  std::uint64_t h = 14695981039346656037ull;
  void bytes(const void* data, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  }
  void i4(std::int32_t v) {
    unsigned char b[4];
    for (int k = 0; k < 4; ++k)
      b[k] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
    bytes(b, 4);
  }
  void r8(double v) {
    std::uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    unsigned char b[8];
    for (int k = 0; k < 8; ++k) b[k] = static_cast<unsigned char>(u >> (8 * k));
    bytes(b, 8);
  }
};

}  // namespace

std::uint64_t mesh_checksum(const Geometry& g) {
  Fnv1a f;
  for (int v : {g.imax, g.jmax, g.nxfaces, g.nyfaces, g.porous_model, g.nmat}) f.i4(v);
  for (int i = 1; i <= g.nxfaces && i <= g.x.size(); ++i) f.r8(g.x[i]);
  for (int j = 1; j <= g.nyfaces && j <= g.y.size(); ++j) f.r8(g.y[j]);
  const int n = g.imax * g.jmax;
  for (const RField* a : {&g.AC, &g.AR, &g.AT})
    for (int ij = 1; ij <= n && ij <= a->size(); ++ij) f.r8((*a)[ij]);
  for (int ij = 1; ij <= n && ij <= g.matid.size(); ++ij) f.i4(g.matid[ij]);
  for (const RLine* l : {&g.por_n, &g.por_alpha, &g.por_beta, &g.por_gamma, &g.por_d50})
    for (int k = 1; k <= g.nmat + 1 && k <= l->size(); ++k) f.r8((*l)[k]);
  return f.h;
}

}  // namespace tessola
