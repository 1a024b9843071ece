// Reading of the mesh file: layout, free list form, porous coefficients and
// the refusal of faulty files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "mesh/read_mesh.hpp"
#include "support/mesh_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

using test::WorkDir;

std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

void write_lines(const std::filesystem::path& p, const std::vector<std::string>& lines,
                 const char* eol = "\n") {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  for (const std::string& s : lines) out << s << eol;
}

// 0-based index of the first line equal to `text`.
int find_line(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == text) return static_cast<int>(k);
  ADD_FAILURE() << "no line \"" << text << "\"";
  return 0;
}

// 0-based index of value k (1-based) of the block whose value label is `label`.
int value_line(const std::vector<std::string>& lines, const std::string& label, int k) {
  return find_line(lines, label) + k;
}

// 3 x 2 interior cells (imax 5, jmax 4, 20 cells), one porous material, a
// solid cell and some water.
MeshData base_mesh() {
  MeshData md = test::uniform_mesh(3, 2, 0.5, 0.25);
  const int mat = test::add_material(md, 0.4, 1000.0, 1.1, 0.34, 0.01);
  test::set_solid(md, 3, 2);
  test::set_material(md, 4, 2, mat);
  test::set_cell(md, 2, 3, 0.75);
  test::fill_water_below(md, 0.25);
  md.cellmask[4] = 0;
  return md;
}

class MeshReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.console = &con;
    file = test::write_case_dir(dir.path(), base_mesh());
    m.p.MESH_NAME = file.string();
  }
  std::string message_for(const std::string& what) const {
    return "TESSOLA: file \"" + file.string() + "\": " + what;
  }

  WorkDir dir;
  std::filesystem::path file;
  Model m;
  std::ostringstream con;
};

TEST_F(MeshReadTest, FillsTheModelFromTheFile) {
  const MeshData md = base_mesh();
  m.p.MESH_NAME = file.string() + "   ";  // trailing blanks are not part of the name
  read_mesh(m);

  std::string padded = file.string() + "   ";
  padded.resize(256, ' ');
  EXPECT_EQ(con.str(), " TESSOLA: Reading Mesh File \"" + padded + "\" ...\n");

  const Geometry& g = m.g;
  EXPECT_EQ(g.imax, 5);
  EXPECT_EQ(g.jmax, 4);
  EXPECT_EQ(g.im1, 4);
  EXPECT_EQ(g.jm1, 3);
  EXPECT_EQ(g.im2, 3);
  EXPECT_EQ(g.jm2, 2);
  EXPECT_EQ(g.ncells, 20);
  EXPECT_EQ(g.nxfaces, 5);
  EXPECT_EQ(g.nyfaces, 4);
  EXPECT_EQ(g.nmat, 1);
  EXPECT_EQ(g.porous_model, 2);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.x[i], md.x[i - 1]) << i;
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(g.y[j], md.y[j - 1]) << j;
  // Room for x(imax), y(jmax) and the face above the top row.
  EXPECT_GE(g.x.size(), 5);
  EXPECT_GE(g.y.size(), 5);
  for (const RLine* l : {&g.xi, &g.delx, &g.rdx, &g.r, &g.ri, &g.xcyl}) EXPECT_EQ(l->size(), 5);
  for (const RLine* l : {&g.yj, &g.dely, &g.rdy}) EXPECT_EQ(l->size(), 4);
  EXPECT_EQ(g.xstencil.size(), 30u);
  EXPECT_EQ(g.ystencil.size(), 24u);
  for (int ij = 1; ij <= 20; ++ij) {
    EXPECT_EQ(g.AC[ij], md.AC[ij - 1]) << ij;
    EXPECT_EQ(g.AR[ij], md.AR[ij - 1]) << ij;
    EXPECT_EQ(g.AT[ij], md.AT[ij - 1]) << ij;
    EXPECT_EQ(m.f.F[ij], md.F[ij - 1]) << ij;
    EXPECT_EQ(g.cellmask[ij], md.cellmask[ij - 1]) << ij;
    EXPECT_EQ(g.matid[ij], md.matid[ij - 1]) << ij;
  }
  EXPECT_EQ(g.AC(3, 2), 0.0);
  EXPECT_EQ(g.AC(2, 3), 0.75);
  EXPECT_EQ(g.matid(4, 2), 2);
  EXPECT_EQ(g.cellmask[5], 0);
}

TEST_F(MeshReadTest, DefaultNameIsMeshMesInTheWorkingDirectory) {
  m.p.MESH_NAME = "none";
  read_mesh(m);
  EXPECT_EQ(con.str(), " TESSOLA: Reading Mesh File \"Mesh.mes\" ...\n");
  EXPECT_EQ(m.g.imax, 5);
}

// Porous coefficients evaluated left to right as the resistance laws are
// written, with the viscosity floored at 1.0e-6.
struct PorousCase {
  double xnu;
  double nu;  // viscosity the laminar term must use
  double a_about;
};

void PrintTo(const PorousCase& pc, std::ostream* os) {
  *os << "XNU " << pc.xnu;
}

class PorousCoefficientTest : public MeshReadTest,
                              public ::testing::WithParamInterface<PorousCase> {};

TEST_P(PorousCoefficientTest, FollowTheResistanceLaws) {
  const PorousCase pc = GetParam();
  m.p.XNU = pc.xnu;
  read_mesh(m);
  const Geometry& g = m.g;
  const double n = 0.4, alpha = 1000.0, beta = 1.1, gamma = 0.34, d50 = 0.01;
  EXPECT_EQ(g.por_a[2], alpha * ((1.0 - n) * (1.0 - n)) / (n * n * n) * pc.nu / (d50 * d50));
  EXPECT_EQ(g.por_b[2], beta * (1.0 - n) / (n * n * n) / d50);
  EXPECT_EQ(g.por_c[2], (1.0 + gamma * (1.0 - n) / n) / n);
  EXPECT_NEAR(g.por_a[2], pc.a_about, 1e-9);
  EXPECT_NEAR(g.por_b[2], 1031.25, 1e-9);
  EXPECT_NEAR(g.por_c[2], 3.775, 1e-12);
  EXPECT_EQ(g.por_n[2], n);
  EXPECT_EQ(g.por_alpha[2], alpha);
  EXPECT_EQ(g.por_beta[2], beta);
  EXPECT_EQ(g.por_gamma[2], gamma);
  EXPECT_EQ(g.por_d50[2], d50);
  // Clear fluid.
  EXPECT_EQ(g.por_n[1], 1.0);
  EXPECT_EQ(g.por_d50[1], 1.0);
  EXPECT_EQ(g.por_a[1], 1.0);
  EXPECT_EQ(g.por_b[1], 1.0);
  EXPECT_EQ(g.por_c[1], 1.0);
  EXPECT_EQ(g.por_alpha[1], 0.0);
  EXPECT_EQ(g.por_beta[1], 0.0);
  EXPECT_EQ(g.por_gamma[1], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Viscosity, PorousCoefficientTest,
                         ::testing::Values(PorousCase{1.0e-6, 1.0e-6, 56.25},
                                           // The case key's default, 1.0e-6 in single precision,
                                           // lies below the floor.
                                           PorousCase{double(1.0e-6f), 1.0e-6, 56.25},
                                           PorousCase{1.0e-7, 1.0e-6, 56.25},
                                           PorousCase{2.0e-6, 2.0e-6, 112.5}));

TEST_F(MeshReadTest, OtherPorousModelLeavesCoefficientsZero) {
  MeshData md = base_mesh();
  md.porous_model = 1;
  test::write_case_dir(dir.path(), md);
  read_mesh(m);
  EXPECT_EQ(m.g.por_n[2], 0.4);
  EXPECT_EQ(m.g.por_a[2], 0.0);
  EXPECT_EQ(m.g.por_b[2], 0.0);
  EXPECT_EQ(m.g.por_c[2], 0.0);
  EXPECT_EQ(m.g.por_a[1], 1.0);
}

// Empty and blank lines anywhere, commas as separators, text after the
// values, a record spread over two lines, the exponent letter D and CRLF line
// ends all read as the plain layout does.
TEST_F(MeshReadTest, FreeListFormReadsLikeThePlainLayout) {
  read_mesh(m);
  const Geometry plain = m.g;
  const RField plainF = m.f.F;

  std::vector<std::string> l = read_lines(file);
  const int ac_first = value_line(l, "AC-values", 1);
  l[ac_first] = "1.0, 0.5 trailing text";
  l[value_line(l, "AR-values", 2)] = "1.0D0";
  l[value_line(l, "AR-values", 3)] = "+0.1e1";
  const int mat_rec = find_line(l, "x-faces") - 1;
  ASSERT_EQ(l[mat_rec], "1 0.4 1000 1.1 0.34 0.01");
  l[mat_rec] = "1,0.4,1000";
  l.insert(l.begin() + mat_rec + 1, " 1.1 , 0.34,0.01 ignored");
  // Between the dimension count and the first dimension, as the header of
  // a hand-edited file may have it.
  const int dims = find_line(l, "AT-dimensions") + 1;
  l.insert(l.begin() + dims + 1, "");
  l.insert(l.begin() + dims + 2, "   \t ");
  l.insert(l.begin(), "");
  l.insert(l.begin() + find_line(l, "x-faces") + 2, ",");
  write_lines(file, l, "\r\n");
  // The last line has no line end.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 2);

  Model m2;
  std::ostringstream con2;
  m2.console = &con2;
  m2.p.MESH_NAME = file.string();
  read_mesh(m2);
  ASSERT_EQ(m2.g.imax, plain.imax);
  ASSERT_EQ(m2.g.jmax, plain.jmax);
  for (int ij = 1; ij <= plain.ncells; ++ij) {
    EXPECT_EQ(m2.g.AC[ij], plain.AC[ij]) << ij;
    EXPECT_EQ(m2.g.AR[ij], plain.AR[ij]) << ij;
    EXPECT_EQ(m2.g.AT[ij], plain.AT[ij]) << ij;
    EXPECT_EQ(m2.f.F[ij], plainF[ij]) << ij;
    EXPECT_EQ(m2.g.matid[ij], plain.matid[ij]) << ij;
  }
  for (int i = 1; i <= plain.imax; ++i) EXPECT_EQ(m2.g.x[i], plain.x[i]);
  EXPECT_EQ(m2.g.por_gamma[2], 0.34);
  EXPECT_EQ(m2.g.por_d50[2], 0.01);
  EXPECT_EQ(m2.g.por_c[2], plain.por_c[2]);
}

// Each fault of the file stops the read with one line naming the file, the
// item and what is wrong. `edit` changes the plain file and returns the
// expected text after the file name.
struct Refusal {
  const char* name;
  std::function<std::string(std::vector<std::string>&)> edit;
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class MeshRefusalTest : public MeshReadTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MeshRefusalTest, NamesFileItemAndFault) {
  std::vector<std::string> l = read_lines(file);
  const std::string what = GetParam().edit(l);
  write_lines(file, l);
  try {
    read_mesh(m);
    FAIL() << "the file was accepted";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), message_for(what));
  }
}

std::string line_no(int index) {
  return std::to_string(index + 1);
}

const Refusal kRefusals[] = {
    {"LineTooLong",
     [](auto& l) {
       l[0] = std::string(70000, 'T');
       return "line 1: longer than 65535 characters";
     }},
    {"EmptyFile",
     [](auto& l) {
       l.clear();
       return "title line: end of file";
     }},
    {"ShortFile",
     [](auto& l) {
       // Long enough to hold the values the header asks for, yet they end early.
       l.resize(value_line(l, "matid-values", 5) + 1);
       l.back() += " " + std::string(60, 'x');
       return "matrix matid, value 6 (cell ij=6): end of file";
     }},
    {"TooShortForItsHeader",
     [](auto& l) {
       l.resize(value_line(l, "AT-values", 5) + 1);
       return "matrix AT: dimensions 5 x 4: 20 values cannot fit in the rest of the file";
     }},
    {"RealAsInteger",
     [](auto& l) {
       l[1] = "2.0";
       return "porous_model, line 2: \"2.0\" is not an integer";
     }},
    {"NotANumber",
     [](auto& l) {
       const int k = value_line(l, "AR-values", 3);
       l[k] = "abc";
       return "matrix AR, value 3 (cell ij=3), line " + line_no(k) + ": \"abc\" is not a number";
     }},
    {"InfinityIsNoValue",
     [](auto& l) {
       const int k = value_line(l, "F-values", 1);
       l[k] = "1e999";
       return "matrix F, value 1 (cell ij=1), line " + line_no(k) + ": \"1e999\" is out of range";
     }},
    {"StorageForm",
     [](auto& l) {
       l[find_line(l, "AT-dimensions") - 1] = "BIN";
       return "matrix AT: storage form \"BIN\", expected \"ASC\"";
     }},
    {"DimensionCount",
     [](auto& l) {
       l[find_line(l, "F-dimensions") + 1] = "3";
       return "matrix F: dimension count 3, expected 2";
     }},
    {"ValueType",
     [](auto& l) {
       l[find_line(l, "AC-values") - 1] = "I4";
       return "matrix AC: value type \"I4\", expected \"R8\"";
     }},
    {"FlagTypeExpected",
     [](auto& l) {
       l[find_line(l, "cellmask-values") - 1] = "I4";
       return "matrix cellmask: value type \"I4\", expected \"B1\"";
     }},
    {"HostileFaceCount",
     [](auto& l) {
       l[find_line(l, "x-faces") + 1] = "2000000000";
       return "nxfaces: 2000000000 positions cannot fit in the rest of the file";
     }},
    {"HostileDimensions",
     [](auto& l) {
       const int d = find_line(l, "AC-dimensions") + 3;
       l[d] = "100000";
       l[d + 1] = "100000";
       return "matrix AC: dimensions 100000 x 100000: 10000000000 values cannot fit in the rest "
              "of the file";
     }},
    {"HostileMaterialCount",
     [](auto& l) {
       l[2] = "100000000";
       return "nmat: 100000000 material records cannot fit in the rest of the file";
     }},
    {"NegativeMaterialCount",
     [](auto& l) {
       l[2] = "-1";
       return "nmat: -1 must not be negative";
     }},
    {"FewerXFacesThanColumns",
     [](auto& l) {
       const int c = find_line(l, "x-faces") + 1;
       l[c] = "4";
       l.erase(l.begin() + c + 5);
       return "nxfaces: 4 x faces for imax = 5 columns: at least imax are needed";
     }},
    {"FewerYFacesThanRows",
     [](auto& l) {
       const int c = find_line(l, "y-faces") + 1;
       l[c] = "3";
       l.erase(l.begin() + c + 4);
       return "nyfaces: 3 y faces for jmax = 4 rows: at least jmax are needed";
     }},
    {"FacesMustIncrease",
     [](auto& l) {
       l[find_line(l, "x-faces") + 4] = "0.5";
       return "x(3): 0.5 is not above x(2) = 0.5: face positions must increase";
     }},
    {"DimensionsDiffer",
     [](auto& l) {
       const int d = find_line(l, "matid-dimensions") + 3;
       l[d] = "4";
       l[d + 1] = "5";
       return "matrix matid: dimensions 4 x 5 differ from those of matrix AC (5 x 4)";
     }},
    {"MaterialAboveTable",
     [](auto& l) {
       l[value_line(l, "matid-values", 7)] = "3";
       return "matrix matid, value 7 (cell ij=7): material 3 outside 1 ... 2";
     }},
    {"MaterialZero",
     [](auto& l) {
       l[value_line(l, "matid-values", 20)] = "0";
       return "matrix matid, value 20 (cell ij=20): material 0 outside 1 ... 2";
     }},
    {"OpenFractionAboveOne",
     [](auto& l) {
       l[value_line(l, "AT-values", 17)] = "1.5";
       return "matrix AT, value 17 (cell ij=17): open fraction 1.5 outside [0, 1]";
     }},
    {"OpenFractionNegative",
     [](auto& l) {
       l[value_line(l, "AR-values", 2)] = "-0.25";
       return "matrix AR, value 2 (cell ij=2): open fraction -0.25 outside [0, 1]";
     }},
    {"FluidFractionAboveOne",
     [](auto& l) {
       l[value_line(l, "F-values", 9)] = "2";
       return "matrix F, value 9 (cell ij=9): fluid fraction 2.0 outside [0, 1]";
     }},
    {"PorosityZero",
     [](auto& l) {
       l[3] = "1 0 1000 1.1 0.34 0.01";
       return "material 2, por_n: porosity 0.0 outside (0, 1]";
     }},
    // A matrix with fewer or more values than its dimensions is the one named,
    // not the block after it.
    {"ShortFlagMatrix",
     [](auto& l) {
       l.erase(l.begin() + value_line(l, "cellmask-values", 20));
       return "matrix cellmask, line " + line_no(find_line(l, "matid-values") - 8) +
              ": only 19 of its 5 x 4 = 20 values come before the next block (\"ASC\")";
     }},
    {"ShortRealMatrix",
     [](auto& l) {
       l.erase(l.begin() + value_line(l, "AR-values", 1));
       return "matrix AR, line " + line_no(find_line(l, "AT-values") - 8) +
              ": only 19 of its 5 x 4 = 20 values come before the next block (\"ASC\")";
     }},
    {"LongRealMatrix",
     [](auto& l) {
       l.insert(l.begin() + value_line(l, "F-values", 20), "0.5");
       return std::string(
           "matrix F: more values than its dimensions 5 x 4 give: matrix cellmask "
           "should start with \"ASC\" but starts with the value \"0\"");
     }},
    {"LongFlagMatrix",
     [](auto& l) {
       l.insert(l.begin() + value_line(l, "cellmask-values", 1), "1");
       return std::string(
           "matrix cellmask: more values than its dimensions 5 x 4 give: matrix "
           "matid should start with \"ASC\" but starts with the value \"1\"");
     }},
    {"GrainSizeZero",
     [](auto& l) {
       l[3] = "1 0.4 1000 1.1 0.34 0";
       return "material 2, por_d50: diameter 0.0 must be above 0";
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, MeshRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MeshReadTest, MissingFileIsNamed) {
  std::filesystem::remove(file);
  m.p.MESH_NAME = "none";
  try {
    read_mesh(m);
    FAIL() << "a missing file was accepted";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "TESSOLA: file \"Mesh.mes\": file not found");
  }
}

// read_matrix through its own reader: flags are their first character, and
// a header that does not fit is reported after the header lines, so that the
// caller reads on from the next line.
TEST(ReadMatrix, FlagsAndHeaderMismatch) {
  WorkDir dir;
  const auto path = dir / "blocks.txt";
  write_lines(
      path, {"ASC", "flags", "2", "sizes", "2", "2", "type", "B1", "values", "0",    "1", "T", "10",
             "BIN", "AC",    "2", "sizes", "2", "2", "type", "R8", "values", "after"});
  MeshInput in(path.string());
  MeshMatrix flags;
  flags.name = "flags";
  ASSERT_TRUE(read_matrix(in, MatrixType::B1, flags));
  EXPECT_EQ(flags.dim1, 2);
  EXPECT_EQ(flags.dim2, 2);
  EXPECT_EQ(flags.flag, (std::vector<unsigned char>{0, 0, 1, 0, 1}));

  MeshMatrix bad;
  bad.name = "AC";
  EXPECT_FALSE(read_matrix(in, MatrixType::R8, bad));
  EXPECT_EQ(bad.failure, "storage form \"BIN\", expected \"ASC\"");
  std::string_view next;
  ASSERT_TRUE(in.first(next));
  EXPECT_EQ(next, "after");
}

// Nothing is sized by fixed capacities: a mesh beyond 3500 x 390 reads, every
// value intact (the file is read in large pieces, so many lines straddle two).
TEST(ReadMesh, LargeMeshReads) {
  WorkDir dir;
  MeshData md = test::uniform_mesh(3598, 398, 0.01, 0.01);
  for (std::size_t k = 0; k < md.AC.size(); ++k) {
    md.AC[k] = static_cast<double>(k % 9) / 8.0;
    md.AR[k] = static_cast<double>(k % 7) / 6.0;
    md.matid[k] = 1 + static_cast<int>(k % 2);
  }
  test::add_material(md, 0.45);
  const auto file = test::write_case_dir(dir.path(), md);
  Model m;
  std::ostringstream con;
  m.console = &con;
  m.p.MESH_NAME = file.string();
  read_mesh(m);
  EXPECT_EQ(m.g.imax, 3600);
  EXPECT_EQ(m.g.jmax, 400);
  EXPECT_EQ(m.g.ncells, 1440000);
  ASSERT_EQ(m.g.AC.size(), 1440000);
  int wrong = 0;
  for (int ij = 1; ij <= m.g.ncells; ++ij)
    wrong += m.g.AC[ij] != md.AC[ij - 1] || m.g.AR[ij] != md.AR[ij - 1] || m.g.AT[ij] != 1.0 ||
             m.g.matid[ij] != md.matid[ij - 1];
  EXPECT_EQ(wrong, 0);
  for (int i = 1; i <= 3600; ++i) wrong += m.g.x[i] != md.x[i - 1];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(m.g.delx.size(), 3600);
  EXPECT_EQ(m.g.dely.size(), 400);
}

}  // namespace
}  // namespace tessola
