/*
 * Checks the namelist reader: the search for a group's header, the reading of values into bound
 * variables and the messages for bad input. Control runs in two steps. find_group leaves the
 * stream at the start of a matching header line, and read_group parses from there to the closing
 * slash, storing values through the bindings of a Group. read_group returns an empty optional on
 * success and a message otherwise, which is why success is asserted as false or as nullopt. The
 * table-driven value tests build a fresh Vars per case, so nothing carries over from one case to
 * the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/namelist.hpp"

namespace nml = tessola::nml;

namespace {

// Shows where a call left the stream. A '\r' before the line end stays in the result, and a stream
// at its end gives an empty string.
std::string next_line(std::istream& in) {
  std::string line;
  std::getline(in, line);
  return line;
}

// ---------------------------------------------------------------------------------------------
// find_group

struct FindCase {
  const char* what;
  // Not a char pointer: one case starts with a NUL byte, which would end a C string at once.
  std::string text;
  const char* name;
  bool found;
  std::string header;  // the line the stream stands on when found
};

TEST(NamelistFindGroup, MatchesHeaderLinesOnly) {
  const std::string pad300(300, ' ');
  // "&MESH" has 5 characters, so 251 blanks fill the line to exactly 256 and whatever follows
  // starts at character 257.
  const std::string pad251(251, ' ');
  // Pushes the marker itself past character 256, so the compared part of the line is all blank.
  const std::string pad260(260, ' ');
  const std::vector<FindCase> cases = {
      {"lower case name", "title\n&numeric_parameter\n DELT=1 /\n", "NUMERIC_PARAMETER", true,
       "&numeric_parameter"},
      {"assignment on header line", "title\n&NUMERIC_PARAMETER DELT=0.01\n/\n", "NUMERIC_PARAMETER",
       false, ""},
      {"dollar sign", "$name\n/\n", "NAME", true, "$name"},
      {"blank after marker", "& NAME\n/\n", "NAME", false, ""},
      {"leading and trailing blanks", "  \t&Mesh \t \n/\n", "MESH", true, "  \t&Mesh \t "},
      {"CRLF line end", "x\r\n&MESH\r\n/\r\n", "MESH", true, "&MESH\r"},
      {"longer name", "&MESHX\n/\n", "MESH", false, ""},
      {"shorter name", "&MES\n/\n", "MESH", false, ""},
      {"non-letters compare exactly", "&ZONE-Q\n/\n", "ZONE_Q", false, ""},
      {"comment after name", "&MESH ! grid\n/\n", "MESH", false, ""},
      {"marker not first", "x &MESH\n/\n", "MESH", false, ""},
      {"last line without line end", "t\n&MESH", "MESH", true, "&MESH"},
      {"name then blanks past 256 characters", "&MESH" + pad300 + "\n/\n", "MESH", true,
       "&MESH" + pad300},
      {"junk beyond the 256 compared characters", "&MESH" + pad251 + "xyz\n/\n", "MESH", true,
       "&MESH" + pad251 + "xyz"},
      {"name beyond the 256 compared characters", pad260 + "&MESH\n/\n", "MESH", false, ""},
      {"binary junk", std::string("\0\x01\xff&MESH\n", 9) + "\n", "MESH", false, ""},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    ASSERT_EQ(nml::find_group(in, c.name), c.found);
    if (c.found) {
      // The header must still be unread, because read_group checks it again.
      EXPECT_EQ(next_line(in), c.header);
    } else {
      // Not found leaves the stream usable: a rewind reads the file again.
      EXPECT_FALSE(in.fail());
      // seekg clears the end-of-file flag but does nothing on a stream whose fail flag is set,
      // hence the check before it.
      in.seekg(0);
      EXPECT_EQ(next_line(in), c.text.substr(0, c.text.find('\n')));
    }
  }
}

TEST(NamelistFindGroup, FirstGroupWinsAndRepeatedGroupsReadInTurn) {
  std::istringstream in(
      "demo\n"
      "&SOLID\n x = 1 /\n"
      "&OTHER\n x = 9 /\n"
      "&solid\n x = 2 /\n"
      "&SOLID\n x = 3\n/\n");
  double x = 0.0;
  nml::Group g;
  // Bound in upper case while the text writes "x": keys match without regard to case.
  g.real("X", x);

  ASSERT_TRUE(nml::find_group(in, "SOLID"));
  ASSERT_TRUE(nml::find_group(in, "SOLID"));  // stays on the header until the group is read
  ASSERT_FALSE(nml::read_group(in, "SOLID", g));
  EXPECT_EQ(x, 1.0);

  // Without a rewind the search goes on after the group just read.
  std::vector<double> seen;
  // Each read consumes its group, so the next search moves on and the loop ends after the last
  // header. &OTHER is passed over, so its 9 never reaches x.
  while (nml::find_group(in, "SOLID")) {
    ASSERT_FALSE(nml::read_group(in, "SOLID", g));
    seen.push_back(x);
  }
  EXPECT_EQ(seen, (std::vector<double>{2.0, 3.0}));

  // A rewind after the end finds the first one again.
  in.seekg(0);
  ASSERT_TRUE(nml::find_group(in, "SOLID"));
  ASSERT_FALSE(nml::read_group(in, "SOLID", g));
  EXPECT_EQ(x, 1.0);
}

TEST(NamelistFindGroup, ReadsGroupsFromAFile) {
  // A file stream steps back differently from a string stream; CRLF line ends as written on
  // another system.
  const std::string path = testing::TempDir() + "namelist_find_group.nml";
  {
    // Binary mode writes "\r\n" as given on every platform. The enclosing block closes the file,
    // and so flushes it, before it is opened for reading.
    std::ofstream out(path, std::ios::binary);
    out << "case title\r\n"
        << std::string(5000, 'x') << "\r\n"
        << "&WAVE\r\n H0 = 0.5, UINF = 4*1.5 \r\n/\r\n"
        << "&wave\r\n H0 = 0.7 / end\r\n";
  }
  std::ifstream in(path);
  double h0 = 0.0;
  double uinf[4] = {0, 0, 0, 0};
  nml::Group g;
  g.real("H0", h0);
  g.real_array("UINF", uinf, 1, 4);

  ASSERT_TRUE(nml::find_group(in, "WAVE"));
  ASSERT_EQ(nml::read_group(in, "WAVE", g), std::nullopt);
  EXPECT_EQ(h0, 0.5);
  EXPECT_EQ(std::vector<double>(uinf, uinf + 4), std::vector<double>(4, 1.5));

  ASSERT_TRUE(nml::find_group(in, "WAVE"));
  ASSERT_EQ(nml::read_group(in, "WAVE", g), std::nullopt);
  EXPECT_EQ(h0, 0.7);
  // The second group sets H0 alone. The flag for UINF is cleared by the new read, although the
  // array itself is still bound.
  EXPECT_FALSE(g.given("UINF"));

  // The failed search runs to the end of the file and must still allow the rewind below.
  EXPECT_FALSE(nml::find_group(in, "WAVE"));
  in.seekg(0);
  EXPECT_EQ(next_line(in), "case title\r");
  std::remove(path.c_str());
}

// ---------------------------------------------------------------------------------------------
// read_group: values

// One variable of each kind, bound under short keys.
struct Vars {
  // The starting values of -1, false and "unset" let a test tell an entry that was not assigned
  // from one that was.
  double r = -1.0;
  int n = -1;
  bool b = false;
  std::string s = "unset";
  double a[4] = {-1, -1, -1, -1};  // A(1:4)
  int ia[3] = {-1, -1, -1};        // IA(0:2)
  std::vector<double> list;
  nml::Group g;

  // The group writes into these members during a read, so they have to live as long as it is used.
  // The numbers passed for A and IA are the first and last index; the one for L is the largest
  // size it may grow to.
  Vars() {
    g.real("R", r);
    g.integer("ITMXICCG", n);
    g.boolean("B", b);
    g.text("S", s);
    g.real_array("A", a, 1, 4);
    g.integer_array("IA", ia, 0, 2);
    g.real_list("L", list, 10);
  }

  // Reads "&G", the body and "/" as one group.
  std::optional<std::string> read(const std::string& body) {
    std::istringstream in("&G\n" + body + "\n/\n");
    return nml::read_group(in, "G", g);
  }
};

TEST(NamelistValues, RealsAreCorrectlyRounded) {
  // The long decimals surround 1 + 2^-53, the midpoint between 1 and the next double. Ending in 5
  // the text is exactly the midpoint and goes to the even neighbour, 1; ending in 6 it must round
  // up. A parser that cut the digits at 17 would see the same number twice.
  const struct {
    const char* text;
    double want;
  } cases[] = {
      {"1", 1.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.25", -0.25},
      {"+0.1", 0.1},
      {"1e-3", 1e-3},
      {"1.5D0", 1.5},
      {"1.5d-2", 0.015},
      {"-2.E+3", -2000.0},
      {"2E3", 2000.0},
      {"0.30000001192092896", double(0.3f)},
      {"-9.8100004196167", double(-9.81f)},
      {"9007199254740993", 9007199254740992.0},  // halfway: ties to even
      // Just above the halfway point between 1 and the next double.
      {"1.00000000000000011102230246251565404236316680908203126", std::nextafter(1.0, 2.0)},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Vars v;
    ASSERT_EQ(v.read(std::string("R = ") + c.text), std::nullopt);
    // Exact equality on purpose: a result off by one unit in the last place has to fail.
    EXPECT_EQ(v.r, c.want);
  }
}

TEST(NamelistValues, IntegersBooleansAndTexts) {
  const struct {
    const char* text;
    int want;
  } ints[] = {{"42", 42}, {"-7", -7}, {"+3", 3}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}};
  // Both ends of the int range are covered. The magnitude of -2147483648 does not fit in an int,
  // so it cannot be converted first and negated afterwards.
  for (const auto& c : ints) {
    SCOPED_TRACE(c.text);
    Vars v;
    ASSERT_EQ(v.read(std::string("ITMXICCG = ") + c.text), std::nullopt);
    EXPECT_EQ(v.n, c.want);
  }

  const struct {
    const char* text;
    bool want;
  } bools[] = {{"T", true},   {"F", false},   {".TRUE.", true}, {".false.", false},
               {".t.", true}, {".F.", false}, {"true", true},   {"f", false}};
  for (const auto& c : bools) {
    SCOPED_TRACE(c.text);
    Vars v;
    // Starts from the opposite value, so a read that stores nothing cannot pass.
    v.b = !c.want;
    ASSERT_EQ(v.read(std::string("B = ") + c.text), std::nullopt);
    EXPECT_EQ(v.b, c.want);
  }

  // Inside quotes a doubled delimiter stands for one character, the other kind of quote is plain
  // text, and '!', '/', ',' and '=' lose their meaning.
  const struct {
    const char* text;
    const char* want;
  } texts[] = {
      {"'abc'", "abc"},
      {"\"k-epsilon\"", "k-epsilon"},
      {"'it''s'", "it's"},
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"it's\"", "it's"},
      {"'a ! b / c, d = e'", "a ! b / c, d = e"},
      {"''", ""},
      {"'  padded  '", "  padded  "},
      {"k-epsilon", "k-epsilon"},  // plain words need no quotes
      {"Mesh.mes", "Mesh.mes"},
  };
  for (const auto& c : texts) {
    SCOPED_TRACE(c.text);
    Vars v;
    ASSERT_EQ(v.read(std::string("S = ") + c.text), std::nullopt);
    EXPECT_EQ(v.s, c.want);
  }
}

TEST(NamelistValues, ArraysFillFromTheirIndex) {
  // Values go to consecutive entries from the given index, or from the first one without an index.
  // "A(2) = 3*5" repeats 5 over entries 2 to 4 and leaves entry 1 at -1. Blanks, commas and line
  // ends all separate values.
  const struct {
    const char* body;
    std::vector<double> want;  // A(1:4)
  } cases[] = {
      {"A = 1.5, 2.0, 3.25", {1.5, 2.0, 3.25, -1}},
      {"A(4) = 4.0", {-1, -1, -1, 4.0}},
      {"A(2) = 1, 2", {-1, 1, 2, -1}},
      {"A = 4*0.0", {0, 0, 0, 0}},
      {"A = 2*1.5, 7", {1.5, 1.5, 7, -1}},
      {"A(2) = 3*5", {-1, 5, 5, 5}},
      {"A = 1 2\n 3,\n\n4", {1, 2, 3, 4}},
      {"A(3) = 9, A(1) = 8", {8, -1, 9, -1}},
      {"a = 1, A(2) = 2, a(1) = 3", {3, 2, -1, -1}},  // later assignments win
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Vars v;
    ASSERT_EQ(v.read(c.body), std::nullopt);
    EXPECT_EQ(std::vector<double>(v.a, v.a + 4), c.want);
  }

  // IA starts at index 0, so IA(2) is ia[2]; the entry between the two assignments keeps its -1.
  Vars v;
  ASSERT_EQ(v.read("IA(0) = 5, IA(2) = -6"), std::nullopt);
  EXPECT_EQ(std::vector<int>(v.ia, v.ia + 3), (std::vector<int>{5, -1, -6}));
}

TEST(NamelistValues, ListsGrowToTheHighestEntry) {
  // A list grows only as far as needed, with zeros in the gap: L(7) = 5 on an empty list gives six
  // zeros and then 5. Assigning to a lower entry does not shorten it.
  const struct {
    const char* body;
    std::vector<double> start;
    std::vector<double> want;
  } cases[] = {
      {"L = 1, 2, 3", {}, {1, 2, 3}},
      {"L(7) = 5", {}, {0, 0, 0, 0, 0, 0, 5}},
      {"L = 3*2", {}, {2, 2, 2}},
      {"L(2) = 4", {1, 1, 1}, {1, 4, 1}},
      {"L = 9", {1, 1, 1}, {9, 1, 1}},  // entries not given keep their values
      {"L(10) = 1", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Vars v;
    v.list = c.start;
    ASSERT_EQ(v.read(c.body), std::nullopt);
    EXPECT_EQ(v.list, c.want);
  }
}

TEST(NamelistValues, LayoutCommentsAndPosition) {
  Vars v;
  // The first '/' stands in a comment and the second inside quotes, so neither ends the group. The
  // one after "L = 1" does, and the rest of that line is dropped, or R would become 9.
  std::istringstream in(
      "&G  \n"
      "  r = 2.5, itmxiccg=7 ! a comment: S = 'no' / not the end\n"
      "\n"
      "  S='x!y/z' B=.true.,A(2)= 1,2 ,\n"
      "  L = 1 / text after the slash is ignored, R = 9\n"
      "next line\n");
  ASSERT_EQ(nml::read_group(in, "G", v.g), std::nullopt);
  EXPECT_EQ(v.r, 2.5);
  EXPECT_EQ(v.n, 7);
  EXPECT_EQ(v.s, "x!y/z");
  EXPECT_TRUE(v.b);
  EXPECT_EQ(std::vector<double>(v.a, v.a + 4), (std::vector<double>{-1, 1, 2, -1}));
  EXPECT_EQ(v.list, std::vector<double>{1});
  EXPECT_EQ(next_line(in), "next line");

  // given() ignores case as well, and answers false for a key that was never bound.
  EXPECT_TRUE(v.g.given("R"));
  EXPECT_TRUE(v.g.given("itmxiccg"));
  EXPECT_TRUE(v.g.given("l"));
  EXPECT_FALSE(v.g.given("IA"));
  EXPECT_FALSE(v.g.given("NOT_A_KEY"));

  // given() tells about the group read last only.
  ASSERT_EQ(v.read("IA(1) = 1"), std::nullopt);
  EXPECT_TRUE(v.g.given("IA"));
  EXPECT_FALSE(v.g.given("R"));

  // An empty group and a slash on the header's next line.
  Vars w;
  ASSERT_EQ(w.read(""), std::nullopt);
  EXPECT_EQ(w.r, -1.0);
}

// ---------------------------------------------------------------------------------------------
// read_group: errors

TEST(NamelistErrors, MessagesNameTheKeyAndTheFault) {
  // A run can fail although its first index is valid: A(3) with three values needs entries 3 to 5
  // of an array ending at 4. The index 2147483647 has to be refused, since a list of that size
  // would take about 16 GiB.
  const struct {
    const char* body;
    std::vector<const char*> parts;  // all must appear in the message
  } cases[] = {
      {"FOO = 1", {"unknown key", "FOO", "line 2 of group &G"}},
      {"R = 1\n\n  DELT = 2", {"unknown key", "DELT", "line 4"}},
      {"ITMXICCG = 2.5", {"ITMXICCG", "2.5", "not an integer"}},
      {"ITMXICCG = 2147483648", {"ITMXICCG", "32-bit"}},
      {"ITMXICCG = T", {"ITMXICCG", "not an integer"}},
      {"R = abc", {"R:", "abc", "not a real number"}},
      {"R = 'abc'", {"R:", "quoted text", "not a real number"}},
      {"R = nan", {"R:", "not a real number"}},
      {"R = inf", {"R:", "not a real number"}},
      {"R = 1.5E", {"R:", "not a real number"}},
      {"R = .", {"R:", "not a real number"}},
      {"R = 1.2.3", {"R:", "not a real number"}},
      {"R = --1", {"R:", "not a real number"}},
      {"R = 1e400", {"R:", "out of the range"}},
      {"R = 1, 2", {"R:", "single value"}},
      {"R = 2*1", {"R:", "single value"}},
      {"R(1) = 2", {"R", "not an array"}},
      {"R = ", {"R:", "no value"}},
      {"R = , 1", {"R:", "empty value"}},
      {"R 1", {"R:", "expected '='"}},
      {"R = 1 = 2", {"R:", "unexpected '='"}},
      {"B = 1", {"B:", "not a logical value"}},
      {"B = 0.0", {"B:", "not a logical value"}},
      {"B = .TRUE", {"B:", "not a logical value"}},
      {"S = 'abc", {"S:", "unterminated"}},
      {"S = 'abc\n'", {"S:", "unterminated"}},
      {"S = a$b", {"S:", "quotes"}},
      {"A(5) = 1", {"A:", "index 5", "1:4"}},
      {"A(0) = 1", {"A:", "index 0"}},
      {"A(x) = 1", {"A:", "not a valid index"}},
      {"A(1 = 1", {"A:", "expected ')'"}},
      {"A = 1,2,3,4,5", {"A:", "run past the end"}},
      {"A(3) = 1, 2, 3", {"A:", "from entry 3", "run past"}},
      {"A = 5*0", {"A:", "run past"}},
      {"A = 1,,2", {"A:", "empty value"}},
      {"A = 3*", {"A:", "null values"}},
      {"A = 3* 1", {"A:", "null values"}},
      {"A = 0*1", {"A:", "repeat count"}},
      {"A = 3 *1", {"A:", "unexpected '*'"}},
      {"A = 99999999999*1", {"A:", "repeat count"}},
      {"IA(-1) = 1", {"IA:", "index -1", "0:2"}},
      {"L(0) = 1", {"L:", "index 0"}},
      {"L(11) = 1", {"L:", "index 11", "1:10"}},
      {"L = 11*1", {"L:", "largest list size 10"}},
      {"L(2147483647) = 1", {"L:", "index 2147483647"}},
      {", R = 1", {"expected a key", "','"}},
      {"1.5", {"expected a key", "1.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Vars v;
    const auto error = v.read(c.body);
    // Stops the case here when there is no message, because the next line dereferences it.
    ASSERT_TRUE(error.has_value());
    // Looks for fragments instead of the whole text, so the wording between them may change.
    for (const char* part : c.parts) EXPECT_NE(error->find(part), std::string::npos) << *error;
  }
}

TEST(NamelistErrors, GroupStructure) {
  const struct {
    const char* what;
    std::string text;
    const char* part;
  } cases[] = {
      {"missing slash at end of file", "&G\n R = 1\n", "missing '/'"},
      {"missing slash before the next group", "&G\n R = 1\n&H\n R = 2\n/\n", "missing '/' before"},
      {"header not at the read position", "title\n&G\n/\n", "not the header &G"},
      {"another group's header", "&H\n/\n", "not the header &G"},
      {"empty stream", "", "not the header &G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vars v;
    // Built by hand because Vars::read would add the header and the slash that these cases leave
    // out or misplace. read_group does not search: a title line before the header is already an
    // error.
    std::istringstream in(c.text);
    const auto error = nml::read_group(in, "G", v.g);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.part), std::string::npos) << *error;
  }
}

TEST(NamelistErrors, HostileInputEndsInAMessage) {
  {  // a word longer than any key or number
    Vars v;
    const auto error = v.read("R = " + std::string(1'000'000, '7'));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("longer than"), std::string::npos) << *error;
  }
  {  // a quoted text that never ends on a very long line
    Vars v;
    const auto error = v.read("S = '" + std::string(1'000'000, 'x'));
    ASSERT_TRUE(error.has_value());
  }
  {  // a long list of values for a fixed array
    Vars v;
    std::string body = "A =";
    // The fifth value already exceeds A(1:4).
    for (int i = 0; i < 100000; ++i) body += " 1";
    const auto error = v.read(body);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("run past"), std::string::npos);
  }
  {  // binary junk: the message stays printable
    Vars v;
    // The explicit length of 8 keeps the NUL and what follows it; as a C string the text would end
    // after three bytes.
    const auto error = v.read(std::string("\x01\x02\xfe\0 = 1", 8));
    ASSERT_TRUE(error.has_value());
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the
    // lower bound, as positive ones the upper.
    for (char c : *error) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
  }
  // Random mixtures of the syntax's own characters on two lines: every read ends, and a
  // successful one leaves the stream after the line holding the closing slash.
  std::mt19937 rng(12345);
  // The letters can spell the keys R, A, B, L, S and IA, so some lines get past the key lookup.
  const std::string alphabet = "RABLSI(),=*/!'\"&$.+-eD0123456789 \tT";
  const auto random_line = [&] {
    std::string line;
    const int length = static_cast<int>(rng() % 30);
    for (int k = 0; k < length; ++k) line += alphabet[rng() % alphabet.size()];
    return line;
  };
  int succeeded = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const std::string first = random_line();
    const std::string second = random_line();
    Vars v;
    std::istringstream in("&G\n" + first + "\n" + second + "\nEND\n");
    const auto error = nml::read_group(in, "G", v.g);
    if (error) {
      EXPECT_FALSE(error->empty());
    } else {
      ++succeeded;
      const std::string after = next_line(in);
      // With the closing slash on the second line END comes next; with it on the first, the second
      // line does. A '/' in the first line is required for that but proves nothing alone, as it
      // may sit in a comment or in quotes.
      EXPECT_TRUE(after == "END" || (after == second && first.find('/') != std::string::npos))
          << first << " | " << second << " | " << after;
    }
  }
  // Without a single success the position check above would never have run.
  EXPECT_GT(succeeded, 0);
}

// Mistakes in the calling code throw, unlike faults in the input, which come back as messages. "x"
// repeats "X" because keys ignore case, and bounds of 2 to 1 are reversed.
TEST(NamelistGroup, BindingMistakesAreProgrammingErrors) {
  double x = 0, y[2] = {0, 0};
  nml::Group g;
  g.real("X", x);
  EXPECT_THROW(g.real("x", x), std::invalid_argument);
  EXPECT_THROW(g.real_array("Y", y, 2, 1), std::invalid_argument);
}

}  // namespace
