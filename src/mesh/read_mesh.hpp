// Reading of the mesh file: porous materials, face positions and the six cell
// matrices (AC, AR, AT, F, cellmask, matid), with the porous resistance
// coefficients derived from the material parameters.
//
// The file is read record by record in free list form: every read starts on a
// new line, skips lines that hold no value, takes its values separated by
// blanks or commas (going on to the next lines when it needs more) and
// discards the rest of its last line. A label line gives its first word, which
// is ignored.
//
// The file is outside data: every count is checked against what the rest of
// the file can hold before anything is sized from it, and every failure ends
// in an IoError naming the file and the item.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.hpp"

namespace tessola {

// Line reader of the mesh file (the "channel" of read_matrix).
class MeshInput {
 public:
  // Opens `path`; throws IoError when it is missing, not a regular file or
  // cannot be read.
  explicit MeshInput(const std::string& path);

  // Starts a read on the next line holding a value and returns its first
  // value; false at the end of the file.
  bool first(std::string_view& value);
  // The next value of the read in progress, from the same line or from the
  // following lines holding values; false at the end of the file.
  bool next(std::string_view& value);

  const std::string& file() const { return file_; }
  // Number of the line the last value came from (1-based).
  long long line() const { return line_no_; }
  // Bytes of the file not yet taken: bounds counts read from the file.
  std::uintmax_t remaining() const { return size_ > used_ ? size_ - used_ : 0; }

 private:
  bool raw_line();   // next line into line_/len_; false at end of file
  bool load_line();  // next line holding a value; false at end of file
  std::string_view take();

  std::string file_;
  std::ifstream in_;
  std::vector<char> chunk_;  // bytes read from the file, not yet split
  std::size_t cpos_ = 0, cend_ = 0;
  std::string carry_;           // a line that spans two chunks
  const char* line_ = nullptr;  // the current line (in chunk_ or carry_)
  std::size_t len_ = 0, pos_ = 0;
  long long line_no_ = 0;
  std::uintmax_t size_ = 0, used_ = 0;
};

enum class MatrixType { R8, I4, B1 };

// One matrix block. Values are stored 1-based: element k (1 <= k <= dim1*dim2)
// is the k-th value of the block, that is cell ij = k; element 0 is unused.
// Only the vector of the block's type is filled.
struct MeshMatrix {
  std::string name;  // block name used in messages ("AC", "matid", ...)
  int dim1 = 0, dim2 = 0;
  std::vector<double> real;         // "R8"
  std::vector<int> integer;         // "I4"
  std::vector<unsigned char> flag;  // "B1": 1 for the value "1", 0 for anything else
  std::string failure;              // why the header did not fit
};

// The nine header lines of a block. Returns false, with `out.failure` set,
// when the storage form is not "ASC", the type not `expected`, a dimension
// below 1, or the values could not fit in the rest of the file; a dimension
// count other than 2 is refused as soon as it is read, since the lines after
// it are then not the block's two dimensions. A read at the end of the file
// or a count that is not an integer throws IoError.
bool read_matrix_header(MeshInput& in, MatrixType expected, MeshMatrix& out);

// The dim1 x dim2 values of a block whose header was accepted, one per line.
// Throws IoError at the end of the file or on a value that is not of the type.
void read_matrix_values(MeshInput& in, MatrixType expected, MeshMatrix& out);

// Header and values; on a header that does not fit it returns false after the
// header lines, with `out.failure` set.
bool read_matrix(MeshInput& in, MatrixType expected, MeshMatrix& out);

// Reads the mesh file ("Mesh.mes" when MESH_NAME is "none") into m.g and m.f.F:
// materials with por_a, por_b, por_c (porous_model 2), x, y, nxfaces, nyfaces,
// AC, AR, AT, F, cellmask, matid, imax, jmax, im1, jm1, im2, jm2, ncells. Sizes
// the per-column and per-row arrays, the stencil tables, Porosity and cellvol
// (zero) from imax and jmax.
// Prints the reading line on m.con(). Throws IoError on any fault of the file.
void read_mesh(Model& m);

}  // namespace tessola
