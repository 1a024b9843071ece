/*
 * Writes small case files into temporary directories, runs read_case on them and compares what
 * comes back: the values left in the Model, the text sent to the console stream and to
 * mesh_info.out, and the files created on the way. Most tests go through read_text, which turns a
 * StopExecution into data in a CaseRun, so that a refused case can be checked like an accepted
 * one. An IoError is not caught there and reaches the test itself. Messages are compared as exact
 * text, blanks included, so rewording one in the reader means changing it here too. One further
 * test holds the key table, its printed reference and the reader together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/errors.hpp"
#include "common/namelist.hpp"
#include "input/groups.hpp"
#include "input/read_case.hpp"
#include "support/temp_dir.hpp"

namespace tessola {
namespace {

using test::WorkDir;

// Result of one read. After read_text the model's console points at `out` in the same object, so a
// CaseRun has to stay where it is while its model may still print.
struct CaseRun {
  Model m;
  std::ostringstream out;
  bool stopped = false;
  // Text of the StopExecution, which names the group or step that gave up; it stays empty when the
  // read went through.
  std::string stage;
};

// Reads `text` as the case file "case.nml" in a fresh directory.
void read_text(CaseRun& r, const WorkDir& dir, const std::string& text) {
  // The file is written through `dir` but read back by its bare name, so `dir` has to be the
  // current directory during the call.
  dir.write("case.nml", text);
  r.m.console = &r.out;
  // Some checks write to this log as well as to the console, for example the fcvlim adjustment, so
  // it is opened before the read starts.
  r.m.out.log.open("mesh_info.out");
  try {
    read_case(r.m, "case.nml");
  } catch (const StopExecution& e) {
    r.stopped = true;
    r.stage = e.what();
  }
  // Closing flushes the buffered lines to disk; without it a later dir.read("mesh_info.out") could
  // miss them.
  r.m.out.log.close();
}

// Counts occurrences of `what`, overlapping ones included, because the search resumes one
// character after the last hit: "aa" is found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The quoted part of the title line becomes the case name and the text after the closing quote is
// left out of it, so 'my flume' test is reported as "my flume". The warning count is pinned: a
// change in how many absent groups are announced shows up here.
TEST(CaseInput, TitleOnlyRunsOnDefaults) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir, "'my flume' test\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  const std::string text = r.out.str();
  EXPECT_NE(text.find("  Reading input file: \"case.nml\" ...\n"), std::string::npos);
  EXPECT_NE(text.find("  File case \"my flume\" opened correctly!\"\n"), std::string::npos);
  EXPECT_EQ(count(text, " \tWARNING: "), 19);
  EXPECT_NE(
      text.find(" \tWARNING: ZONE_Q namelist not found! \n \tUsing ZONE_Q default settings! \n"),
      std::string::npos);
  // Default CON and FCVLIM are incompatible: the limit is raised to 1.3*CON.
  const std::string fcv =
      " con= 3.000E-01 and fcvlim= 3.900E-01 are incompatible. setting fcvlim=1.3*con.\n";
  EXPECT_NE(text.find(fcv), std::string::npos) << text;
  EXPECT_NE(dir.read("mesh_info.out").find(fcv), std::string::npos);
  // The defaults are single-precision constants widened to double, hence the long decimals. Here
  // 1.3f is 1.29999995 and 0.3f is 0.30000001, and their product is 0.3900000012, not 0.39.
  // EXPECT_EQ is exact, so turning a default into a double literal fails these lines.
  EXPECT_EQ(r.m.p.FCVLIM, 0.3900000011920923);
  EXPECT_EQ(r.m.p.DELT, 0.004999999888241291);
  EXPECT_EQ(r.m.run.delt, r.m.p.DELT);
  EXPECT_EQ(r.m.p.GY, -9.8100004196167);
  // The smallest step is a fraction of DELT: 1e-4 * 0.005 = 5e-7, again with both factors widened
  // from single precision.
  EXPECT_EQ(r.m.derived.dtmin, 9.999999747378752e-05 * 0.004999999888241291);
  // The default geometry is plane, so the factor is 1; the test with ICYL=1 further down expects
  // 6.283185307 instead.
  EXPECT_EQ(r.m.derived.twopi, 1.0);
  EXPECT_EQ(r.m.derived.rhomin, 0.009999999776482582);
  EXPECT_NE(text.find("  Closing input file!\n"), std::string::npos);
}

// Also covers the two group markers, & and $, and commas with or without blanks between keys.
TEST(CaseInput, GroupNamesIgnoreLetterCase) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir,
            "t\n&numeric_parameter\n delt = 0.01, twfin=2.5 /\n$Fluid_Parameter\n xnu=0 /\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  // A value given in the case is read in double precision, so it equals the literal 0.01 exactly,
  // unlike the widened defaults in the test above.
  EXPECT_EQ(r.m.p.DELT, 0.01);
  EXPECT_EQ(r.m.p.TWFIN, 2.5);
  EXPECT_EQ(r.m.p.XNU, 0.0);
}

// Mistakes that would make a group be skipped, and the run go on with its
// defaults, are refused before any group is read; every one is reported.
TEST(CaseInput, GroupLinesThatWouldBeSkippedAreRefused) {
  struct Case {
    const char* text;
    // Expected messages without their common prefix. The size of this list is also the expected
    // number of errors, so a message left out of it fails the case.
    std::vector<std::string> lines;
  } cases[] = {
      {"t\n&FREESURFACE_TRAKING\n FREESURFACE_METHOD='young' /\n",
       {"line 2: &FREESURFACE_TRAKING is not a group name; did you mean &FREESURFACE_TRACKING?"}},
      {"t\n! gauges\n&SENSOR_FREE_SURFACE\n SENSOR_FREESURFACEON=T /\n",
       {"line 3: &SENSOR_FREE_SURFACE is not a group name; did you mean &SENSOR_FREESURFACE?"}},
      {"t\n$restrat\n RESTARTON=T /\n",
       {"line 2: &restrat is not a group name; did you mean &RESTART?"}},
      {"t\n&MESH\n MESH_NAME='a.mes' /\n&NUMERIC_PARAMETER\n/\n&mesh\n MESH_NAME='b.mes' /\n",
       {"line 6: &MESH is given again; it is first given on line 2"}},
      {"t\n$FLUID_PARAMETER DELT=0.01\n xnu=0 /\n",
       {"line 2: &FLUID_PARAMETER must stand alone on its line"}},
      {"t\n& NUMERIC_PARAMETER\n/\n", {"line 2: '&' or '$' without a group name"}},
      {"t\n&ENVELOP\n/\n&ZONE_Q\n/\n&ZONE_Q\n/\n",
       {"line 2: &ENVELOP is not a group name; did you mean &ENVELOPE?",
        "line 6: &ZONE_Q is given again; it is first given on line 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WorkDir dir;
    CaseRun r;
    read_text(r, dir, c.text);
    ASSERT_TRUE(r.stopped) << r.out.str();
    // This stage belongs to the scan of the whole file and differs from the stages of the single
    // groups, which end in "Namelist" or "Namelist-" and a digit.
    EXPECT_EQ(r.stage, "case file");
    const std::string out = r.out.str();
    for (const std::string& line : c.lines)
      EXPECT_NE(out.find("  FATAL ERROR in case file \"case.nml\": " + line), std::string::npos)
          << out;
    EXPECT_EQ(count(out, "FATAL ERROR"), static_cast<int>(c.lines.size())) << out;
    EXPECT_EQ(out.find("Reading NUMERIC_PARAMETER"), std::string::npos);  // before any group
  }
}

// Values with which a run cannot go on (or would go on wrongly) stop it at
// start-up with the group's check line.
TEST(CaseInput, ValuesThatCannotRunAreRefused) {
  // One refused group with the message and stage it must produce. The message is compared to its
  // end, and numbers appear as the reader formats them: DELT=0 is shown as 0.0, but the integer
  // KL=0 as 0.
  struct Case {
    const char* group;
    const char* line;
    // Given for each case because it cannot be built from the group name: FLUID_PARAMETER stops
    // with a "-3" suffix, OUTPUT and BOUNDARY without one.
    const char* stage;
  } cases[] = {
      {"&NUMERIC_PARAMETER\n DELT=0 /\n",
       "NUMERIC_PARAMETER namelist: delt= 0.0 is invalid; must be > 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n DELT=-0.001 /\n",
       "NUMERIC_PARAMETER namelist: delt= -0.001 is invalid; must be > 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n TWFIN=-0.001 /\n",
       "NUMERIC_PARAMETER namelist: twfin= -0.001 is invalid; must be >= 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n DTMAX=-1 /\n",
       "NUMERIC_PARAMETER namelist: dtmax= -1.0 is invalid; must be > 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n DTMAX=0 /\n",
       "NUMERIC_PARAMETER namelist: dtmax= 0.0 is invalid; must be > 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n KL=99 /\n",
       "NUMERIC_PARAMETER namelist: kl= 99 is invalid; must be one of 1, 2, 3, 4, 5, 6, 7!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n KL=0 /\n",
       "NUMERIC_PARAMETER namelist: kl= 0 is invalid; must be one of 1, 2, 3, 4, 5, 6, 7!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n KL=-3 /\n",
       "NUMERIC_PARAMETER namelist: kl= -3 is invalid; must be one of 1, 2, 3, 4, 5, 6, 7!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n KR=7 /\n",
       "NUMERIC_PARAMETER namelist: kr= 7 is invalid; must be one of 1, 2, 3, 4, 5, 6!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n KT=0 /\n",
       "NUMERIC_PARAMETER namelist: kt= 0 is invalid; must be one of 1, 2, 3, 4, 5, 6!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n KB=8 /\n",
       "NUMERIC_PARAMETER namelist: kb= 8 is invalid; must be one of 1, 2, 3, 4, 5, 6, 7!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n CON=0 /\n",
       "NUMERIC_PARAMETER namelist: con= 0.0 is invalid; must be between 0.0 and 0.5!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n ERRICCG=0 /\n",
       "NUMERIC_PARAMETER namelist: erriccg= 0.0 is invalid; must be > 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n ITMXICCG=0 /\n",
       "NUMERIC_PARAMETER namelist: itmxiccg= 0 is invalid; must be > 0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&NUMERIC_PARAMETER\n MAXVELVCOMP=0 /\n",
       "NUMERIC_PARAMETER namelist: maxvelvcomp= 0.0 is invalid; must be > 0.0!",
       "NUMERIC_PARAMETER Namelist"},
      {"&FLUID_PARAMETER\n RHOF=0 /\n",
       "FLUID_PARAMETER namelist: rhof= 0.0 is invalid; must be > 0.0!",
       "FLUID_PARAMETER Namelist-3"},
      {"&OUTPUT\n START_NUMBER_LINES=-1 /\n",
       "OUTPUT namelist: start_number_lines= -1 is invalid; must be > 0!", "OUTPUT Namelist"},
      {"&ZONE_SOIL\n PERMEABILITY=0 /\n",
       "ZONE_SOIL namelist: permeability= 0.0 is invalid; must be > 0.0!", "ZONE_SOIL Namelist"},
      {"&ZONE_SOIL\n KW=-1 /\n", "ZONE_SOIL namelist: kw= -1.0 is invalid; must be > 0.0!",
       "ZONE_SOIL Namelist"},
      {"&ZONE_SOIL\n PORO=0 /\n",
       "ZONE_SOIL namelist: poro= 0.0 is invalid; must be between 0.0 and 1.0!",
       "ZONE_SOIL Namelist"},
      {"&ZONE_SOIL\n SATURATION=1.5 /\n",
       "ZONE_SOIL namelist: saturation= 1.5 is invalid; must be between 0.0 and 1.0!",
       "ZONE_SOIL Namelist"},
      {"&BOUNDARY\n SD=-0.01 /\n", "BOUNDARY namelist: sd= -0.01 is invalid; must be > 0.0!",
       "BOUNDARY Namelist"},
      {"&BOUNDARY\n ROUGH_SOLID_BOUNDARY=T /\n",
       "BOUNDARY namelist: rough_solid_boundary= T is invalid; rough walls need nks*sd > 0.0!",
       "BOUNDARY Namelist"},
      {"&RESTART\n ACTIVATERESTARTREAD=T /\n",
       "RESTART namelist: activaterestartread= T is invalid; resuming needs restarton= T!",
       "RESTART Namelist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    WorkDir dir;
    CaseRun r;
    // TWFIN = 1 unless the case gives NUMERIC_PARAMETER itself.
    const bool numeric = std::string(c.group).rfind("&NUMERIC", 0) == 0;
    read_text(
        r, dir,
        std::string("title\n") + (numeric ? "" : "&NUMERIC_PARAMETER\n TWFIN=1. /\n") + c.group);
    ASSERT_TRUE(r.stopped) << r.out.str();
    EXPECT_EQ(r.stage, c.stage);
    // The newline at the end makes the match cover the whole line, so text added after the
    // exclamation mark would fail too.
    EXPECT_NE(r.out.str().find(std::string("  FATAL ERROR in ") + c.line + "\n"), std::string::npos)
        << r.out.str();
  }
}

// The accepting side of the checks above. CON=0.5 and PORO=1 sit on their upper limits and
// SATURATION=0 on its lower one, although CON=0 and PORO=0 are refused: the "between" wording does
// not tell whether an end is included. Rough walls pass because nks*sd = 2*0.01 = 0.02 is above
// zero, and ACTIVATERESTARTREAD passes because RESTARTON is set as well.
TEST(CaseInput, LimitsOfTheAddedChecksAreAccepted) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir,
            "t\n&NUMERIC_PARAMETER\n DELT=1e-12, DTMAX=1e-9, CON=0.5, KL=7, KR=6, KT=6, KB=7,"
            " ERRICCG=1e-300, ITMXICCG=1 /\n&ZONE_SOIL\n PORO=1, SATURATION=0 /\n"
            "&BOUNDARY\n ROUGH_SOLID_BOUNDARY=T, SD=0.01, NKS=2 /\n"
            "&RESTART\n RESTARTON=T, ACTIVATERESTARTREAD=T /\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  EXPECT_EQ(r.m.p.KL, 7);
}

// A side that moves water at the long-wave celerity sqrt(g h) takes g from
// GY. A case whose gravity does not point down is refused with one line per
// such side; a case without one runs under whatever gravity it gives.
TEST(CaseInput, SidesWithALongWaveCelerityNeedGravityPointingDown) {
  // Keys that select boundary sides, with the phrases by which the refused sides are named. An
  // empty list means that the case runs under any of the gravities tried below.
  struct Case {
    const char* groups;              // besides FLUID_PARAMETER
    std::vector<const char*> sides;  // the sides refused; empty: accepted
  };
  // The pairs matter: KL=6 with a static paddle is refused but KL=6 with constant-mass is not, and
  // KL=3 is refused only with SOMMERFIELD='varesko'. Changing one key of a case can move it to the
  // other group.
  const Case cases[] = {
      {"&NUMERIC_PARAMETER\n TWFIN=1., KR=3 /\n", {"the absorbing right side (kr= 3)"}},
      {"&NUMERIC_PARAMETER\n TWFIN=1., KL=6 /\n&WAVE_PARAMETER\n WAVE_TYPE='static-paddle' /\n",
       {"the generating left side (kl= 6, wave_type= static-paddle)"}},
      {"&NUMERIC_PARAMETER\n TWFIN=1., KL=3 /\n&BOUNDARY\n SOMMERFIELD='varesko' /\n",
       {"the radiating left side (kl= 3, sommerfield= varesko)"}},
      {"&NUMERIC_PARAMETER\n TWFIN=1., KL=6 /\n&BOUNDARY\n WEAK_REFLEXION='reflexion' /\n",
       {"the radiating left side (weak_reflexion= reflexion)"}},
      {"&NUMERIC_PARAMETER\n TWFIN=1. /\n"
       "&WAVE_PARAMETER\n WAVE_TYPE='dynamic-paddle', AA1=1, H0=0.4 /\n",
       {"the absorbing paddle (aa1= 1)"}},
      {"&NUMERIC_PARAMETER\n TWFIN=1., KR=6 /\n"
       "&WAVE_PARAMETER\n WAVE_TYPE='static-paddle', WAVE_GENERATION_SIDE='right' /\n",
       {"the generating right side (kr= 6, wave_generation_side= right)"}},
      // Every side at once: each is named.
      {"&NUMERIC_PARAMETER\n TWFIN=1., KL=6, KR=3 /\n"
       "&WAVE_PARAMETER\n WAVE_TYPE='static-paddle', AA1=1 /\n"
       "&BOUNDARY\n WEAK_REFLEXION='reflexion' /\n",
       {"the generating left side (kl= 6, wave_type= static-paddle)",
        "the radiating left side (weak_reflexion= reflexion)", "the absorbing right side (kr= 3)"}},
      // Walls, a plain left outflow, a fixed inflow on the right, a constant
      // discharge and a paddle that does not absorb take no celerity.
      {"&NUMERIC_PARAMETER\n TWFIN=1., KL=3, KR=6 /\n", {}},
      {"&NUMERIC_PARAMETER\n TWFIN=1., KL=6 /\n&WAVE_PARAMETER\n WAVE_TYPE='constant-mass' /\n",
       {}},
      {"&NUMERIC_PARAMETER\n TWFIN=1. /\n&WAVE_PARAMETER\n WAVE_TYPE='dynamic-paddle' /\n", {}},
  };
  // Zero is the edge of "gy < 0.0", 2.5 points up, and -1.62 is the control under which the same
  // cases have to be accepted.
  for (const char* gy : {"0", "2.5", "-1.62"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(gy) + ": " + c.groups);
      WorkDir dir;
      // Accepted cases go on past the gravity check and may read their wave input, so the files
      // are supplied in every run. The sizes have to agree: info_ext.in announces 3 levels and 2
      // samples, matched by two rows in eta_ext.in and 3 x 2 numbers in each velocity file.
      dir.write("info_ext.in", "0 3 2 1.0\n");
      dir.write("eta_ext.in", "0.0 0.0\n1.0 0.0\n");
      dir.write("u_ext.in", "0 0\n0 0\n0 0\n");
      dir.write("v_ext.in", "0 0\n0 0\n0 0\n");
      dir.write("wave_paddle.in", "3\n0 0 0\n1 0 0\n2 0 0\n");
      CaseRun r;
      read_text(r, dir, std::string("title\n&FLUID_PARAMETER\n GY=") + gy + " /\n" + c.groups);
      const std::string out = r.out.str();
      const bool down = std::string(gy) == "-1.62";
      // Two independent ways to be accepted: no side needs the celerity, or gravity points down.
      // The value must then reach the model unchanged.
      if (c.sides.empty() || down) {
        ASSERT_FALSE(r.stopped) << out;
        EXPECT_EQ(r.m.p.GY, std::stod(gy));
        continue;
      }
      ASSERT_TRUE(r.stopped) << out;
      // The stop is charged to FLUID_PARAMETER, where GY lives, even though the sides are chosen
      // by keys of groups that come later in the text.
      EXPECT_EQ(r.stage, "FLUID_PARAMETER Namelist-3");
      // The message prints a real with a decimal point, so "0" comes back as "0.0"; "2.5" already
      // has that form.
      const std::string shown = std::string(gy) == "0" ? "0.0" : gy;
      for (const char* side : c.sides)
        EXPECT_NE(out.find("  FATAL ERROR in FLUID_PARAMETER namelist: gy= " + shown +
                           " is invalid; " + side +
                           " needs gravity pointing down (gy < 0.0) for its long-wave celerity!\n"),
                  std::string::npos)
            << side << "\n"
            << out;
      // With the loop above this fixes the set of named sides: each expected one is present and
      // there are no others. For the case with three sides that means exactly three lines. Their
      // order is not checked.
      EXPECT_EQ(count(out, "FATAL ERROR"), static_cast<int>(c.sides.size())) << out;
    }
  }
}

// Calls read_case directly, because read_text would first try to write a file under the name the
// directory already has. On Linux a directory can be opened for reading and fails only at the
// first read, so a successful open does not prove that there is a file to read.
TEST(CaseInput, ADirectoryAsTheCaseFileIsNamedSo) {
  WorkDir dir;
  std::filesystem::create_directory("case.nml");
  Model m;
  std::ostringstream out;
  m.console = &out;
  try {
    read_case(m, "case.nml");
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it.
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "TESSOLA: file \"case.nml\": is a directory; give the case file inside it");
  }
}

// The key reference is printed from the table the reader and its checks use;
// the file in docs/ must be that text.
TEST(CaseInput, KeyReferenceIsTheTableTheReaderUses) {
  // Opened in binary mode so that line endings are compared as they are stored.
  std::ifstream in(std::string(TESSOLA_SOURCE_DIR) + "/docs/case-file.md", std::ios::binary);
  ASSERT_TRUE(in) << "docs/case-file.md is missing";
  const std::string file(std::istreambuf_iterator<char>(in), {});
  // Compared inside EXPECT_TRUE so that a difference prints the hint on how to regenerate the
  // file, not both texts in full.
  EXPECT_TRUE(file == case_file_reference())
      << "docs/case-file.md differs from the key table; regenerate it with "
         "build/tessola-case-reference > docs/case-file.md";
  // Every key of every group is in it, and the reader takes each of them.
  for (const GroupDef& g : case_groups()) {
    EXPECT_NE(file.find("## " + std::string(g.name) + "\n"), std::string::npos) << g.name;
    // New for each group, so keys bound or marked as given for one group cannot satisfy the checks
    // of the next.
    Params p;
    nml::Group bound;
    bind_keys(g, p, bound);
    for (const KeyDef& k : g.keys) {
      EXPECT_NE(file.find("| `" + std::string(k.name) + "` |"), std::string::npos) << k.name;
      // The value only has to suit the key's type, since what is tested is that the reader takes
      // the key. A text key gives, for example, "&MESH", then " MESH_NAME = 'none' /".
      const char* value = k.type == KeyType::Logical ? "T"
                          : k.type == KeyType::Text  ? "'none'"
                                                     : "1";
      std::istringstream text(std::string("&") + g.name + "\n " + k.name + " = " + value + " /\n");
      // read_group returns its error as an optional, so nullopt means that the group was read
      // without complaint.
      EXPECT_EQ(nml::read_group(text, g.name, bound), std::nullopt) << k.name;
      EXPECT_TRUE(bound.given(k.name)) << k.name;
    }
  }
}

// Parameter of the CaseChecks suite. Unlike the table of refused values above, `line` may stop
// short of the end of the message, which suits lines whose tail is not worth pinning.
struct CheckCase {
  // Appended after a NUMERIC_PARAMETER group, so it must not contain that group again.
  const char* group_text;
  const char* line;   // expected start of the check line, after the line's leading blank
  const char* stage;  // expected error_stop stage
};

// Needs no shared set-up; it exists to tie the parameter type to the suite name used by TEST_P and
// the instantiation.
class CaseChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CaseChecks, FailedCheckPrintsItsLineAndStops) {
  const CheckCase& c = GetParam();
  WorkDir dir;
  CaseRun r;
  // TWFIN=10 is the upper bound for the end times in the table: TEND_RESTART=10.5 and
  // TEND_ZONEPRESSURE=11 fail only because they lie beyond it.
  read_text(r, dir, std::string("title\n&NUMERIC_PARAMETER\n TWFIN=10. /\n") + c.group_text);
  ASSERT_TRUE(r.stopped) << r.out.str();
  EXPECT_EQ(r.stage, c.stage);
  // The table entries start with one blank and another is added here, which gives the two blanks
  // before FATAL ERROR. For the read errors `line` is empty and this matches any line that starts
  // with a blank, so there the stage checks decide.
  EXPECT_NE(r.out.str().find(std::string("\n ") + c.line), std::string::npos) << r.out.str();
  // The stop prints its own line after the check lines, and its text carries the same stage as the
  // exception.
  EXPECT_NE(r.out.str().find(std::string("  TESSOLA: ERROR in ") + c.stage + "\n"),
            std::string::npos);
}

const std::string kPad(256 - 9, ' ');  // "K-EPSILON" padded to 256 characters

// Names in the messages do not always equal the group name: SPONGELAYER reports as SPONGE_LAYER
// and SENSOR_FREESURFACE as SENSOR, while the stage keeps the group name. The numeric suffixes
// differ between groups too, so a new entry needs its stage taken from the code that reads the
// group.
INSTANTIATE_TEST_SUITE_P(
    Groups, CaseChecks,
    ::testing::Values(
        CheckCase{"&FLUID_PARAMETER\n ICYL=2 /\n",
                  " FATAL ERROR in FLUID_PARAMETER namelist: icyl= 2 is invalid; must be betwenn 0 "
                  "and 1!",
                  "FLUID_PARAMETER Namelist-3"},
        CheckCase{"&FLUID_PARAMETER\n RHOF=-1 /\n",
                  " FATAL ERROR in FLUID_PARAMETER namelist: rhof= -1.0 is invalid; must be > 0.0!",
                  "FLUID_PARAMETER Namelist-3"},
        CheckCase{"&BOUNDARY\n SOMMERFIELD='Standard' /\n",
                  " FATAL ERROR in BOUNDARY namelist: sommerfield= Standard", "BOUNDARY Namelist"},
        CheckCase{"&SPONGELAYER\n ISP=-3 /\n",
                  " FATAL ERROR in SPONGE_LAYER namelist: isp= -3 is invalid; must be > 0!",
                  "SPONGELAYER Namelist"},
        CheckCase{
            "&RESTART\n TEND_RESTART=10.5 /\n",
            " FATAL ERROR in RESTART namelist: tend_restart= 10.5 is invalid; must be between "
            "0.0 and twfin!",
            "RESTART Namelist"},
        CheckCase{
            "&ZONE_PRESSURE\n TEND_ZONEPRESSURE=11 /\n",
            " FATAL ERROR in ZONE_PRESSURE namelist: tend_ZonePressure= 11.0 is invalid; must "
            "be between 0.0 and twfin!",
            "ZONE_PRESSURE Namelist-3"},
        CheckCase{"&ENVELOPE\n X_ENV_INI_M=-1 /\n",
                  " FATAL ERROR in ENVELOPE namelist: x_env_ini_m= -1.0 is invalid; must be > 0.0!",
                  "ENVELOPE Namelist-3"},
        CheckCase{
            "&SENSOR_FREESURFACE\n NUM_FS_SENSOR=301 /\n",
            " FATAL ERROR in SENSOR namelist: num_fs_sensor= 301 is invalid; must be between 0 "
            "and 300!",
            "SENSOR_FREESURFACE Namelist"},
        CheckCase{"&TURBULENCE\n EDDYCOEF=0 /\n",
                  " FATAL ERROR in TURBULENCE namelist: eddycoef= 0.0 is invalid; must be > 0.0!",
                  "TURBULENCE Namelist-3"},
        CheckCase{"&FREESURFACE_TRACKING\n FREESURFACE_METHOD='youngs' /\n",
                  " FATAL ERROR in FREESURFACE_TRACKING namelist: freesurface_method= youngs",
                  "FREESURFACE_TRACKING Namelist"},
        // A read error stops before any check, with the read-failure stage name.
        CheckCase{"&FLUID_PARAMETER\n RHO=1 /\n", "", "FLUID_PARAMETER Namelist-2"},
        CheckCase{"&ENVELOPE\n ENVELOPEON=1.5 /\n", "", "ENVELOPE Namelist-1"}));

// Group and key names ignore letter case, but option values do not: 'k-epsilon' is accepted in the
// turbulence test below, 'K-EPSILON' is not. The message prints the padded value, so 247 blanks
// stand between the keyword and " not implemented!".
TEST(CaseInput, KeywordIsPaddedTo256AndCaseSensitive) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir, "t\n&TURBULENCE\n KEMODEL='K-EPSILON' /\n");
  ASSERT_TRUE(r.stopped);
  EXPECT_NE(r.out.str().find("  FATAL ERROR in TURBULENCE namelist: kemodel= K-EPSILON" + kPad +
                             " not implemented!\n"),
            std::string::npos);
}

TEST(CaseInput, PressureSolverIsOneOfTheTwo) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir, "t\n&NUMERIC_PARAMETER\n PRESSURE_SOLVER='mg' /\n");
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stage, "NUMERIC_PARAMETER Namelist");
  EXPECT_NE(r.out.str().find("  FATAL ERROR in NUMERIC_PARAMETER namelist: pressure_solver= mg"),
            std::string::npos);
}

// Both values lie just past an upper limit that the next test accepts, 1 for ALPHA and 0.5 for
// CON. Two check lines followed by a single stop line show that a failed check only marks the
// group and that the stop waits until the remaining checks have run.
TEST(CaseInput, AllChecksOfAGroupRunBeforeTheStop) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir, "t\n&NUMERIC_PARAMETER\n ALPHA=1.0000001, CON=0.51 /\n");
  ASSERT_TRUE(r.stopped);
  EXPECT_EQ(r.stage, "NUMERIC_PARAMETER Namelist");
  EXPECT_EQ(count(r.out.str(), "FATAL ERROR in NUMERIC_PARAMETER namelist"), 2);
  EXPECT_EQ(count(r.out.str(), "TESSOLA: ERROR in"), 1);
}

// End times equal to TWFIN are still inside their range, so the upper bound is inclusive: 3
// against 3 passes, where 10.5 against 10 is refused above.
TEST(CaseInput, BoundaryValuesAccepted) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir,
            "t\n&NUMERIC_PARAMETER\n ALPHA=1, CON=0.5, TWFIN=3 /\n"
            "&RESTART\n TEND_RESTART=3 /\n&OUTPUT\n TEND_OUTPUT=3 /\n"
            "&WAVE_PARAMETER\n H0=0.5 /\n&BOUNDARY\n H0R=0.7 /\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  // H0R does not keep the 0.7 given in the case; it ends up equal to H0.
  EXPECT_EQ(r.m.p.H0R, 0.5);
  // 1.3*CON = 0.65 > FCVLIM: raised.
  EXPECT_EQ(r.m.p.FCVLIM, double(1.3f) * 0.5);
}

// Reading a case also prepares the run: it creates output directories and files for the options
// switched on. The logical values are deliberately spelled in different ways (.true., T, .FALSE.).
TEST(CaseInput, TurbulenceSetUpAndDirectories) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir,
            "t\n&FLUID_PARAMETER\n XNU=0. /\n&TURBULENCE\n KEMODEL='k-epsilon' /\n"
            "&OUTPUT\n WRITEON=.true., WRITE_VOF=T, WRITE_U=.FALSE. /\n"
            "&ZONE_PRESSURE\n ZONEPRESSUREON=T /\n&ZONE_Q\n ZONEQON=T, WRITEBIN_ZONEQ=T /\n"
            "&NUMERIC_PARAMETER\n KL=5 /\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  namespace fs = std::filesystem;
  // With a turbulence model on, a zero viscosity is replaced by 1e-6, in single precision widened
  // to double, and the change is noted in the log.
  EXPECT_EQ(r.m.p.XNU, 9.999999974752427e-07);
  EXPECT_NE(dir.read("mesh_info.out").find(" warning: xnu=0.0 when turbulence model on.\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists("Turbulence/info_k.out"));
  EXPECT_TRUE(fs::is_directory("filesVof"));
  // WRITE_U is false, so its directory must not appear even though WRITEON is true; WRITE_VOF in
  // the same group does get one.
  EXPECT_FALSE(fs::exists("filesU"));
  for (const char* f :
       {"ZonePressure/Pressure_left.out", "ZonePressure/Pressure_right.out",
        "ZonePressure/Pressure_bottom.out", "ZonePressure/Pressure_top.out", "ZoneQ/q.dat"})
    EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_EQ(r.m.derived.fixed_p_left, 1.0);
  EXPECT_FALSE(r.m.p.SYM);
}

// Counterpart of the test above: without a turbulence model the zero is kept and nothing is logged
// about it.
TEST(CaseInput, ViscosityZeroWithoutTurbulenceStaysZero) {
  WorkDir dir;
  CaseRun r;
  read_text(r, dir, "t\n&FLUID_PARAMETER\n XNU=0., ICYL=1 /\n");
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(r.m.p.XNU, 0.0);
  // Compared exactly with a constant of ten digits. A full-precision 2*pi, 6.283185307179586,
  // would not be equal.
  EXPECT_EQ(r.m.derived.twopi, 6.283185307);
  EXPECT_EQ(r.m.derived.cyl, 1.0);
  // The search is for lower-case "warning", the form used in the viscosity message; the notices
  // about absent groups are written in capitals.
  EXPECT_EQ(dir.read("mesh_info.out").find("warning"), std::string::npos);
}

TEST(CaseInput, MissingCaseFileNamesIt) {
  WorkDir dir;
  Model m;
  std::ostringstream out;
  m.console = &out;
  try {
    // No file of this name is created, so the read has to end in an IoError, not in a
    // StopExecution.
    read_case(m, "nowhere.nml");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere.nml"), std::string::npos);
  }
}

// The option keys are decided on as enums, parsed once when their group is read.
TEST(CaseInput, OptionKeysAreParsedIntoEnums) {
  WorkDir dir;
  CaseRun r;
  // The constant-mass wave needs no series files, so none are written and the read still goes
  // through.
  read_text(r, dir,
            "t\n&WAVE_PARAMETER\n WAVE_TYPE='constant-mass', WAVE_GENERATION_SIDE='none' /\n"
            "&TURBULENCE\n KEMODEL='k-epsilon-anisotropic' /\n"
            "&BOUNDARY\n WEAK_REFLEXION='mass-reflexion', SOMMERFIELD='varesko',\n"
            " SLIP_SOLID_BOUNDARY='logartimic' /\n"
            "&SPONGELAYER\n SPONGE_LAYER='between-both-boundaries' /\n"
            "&FREESURFACE_TRACKING\n FREESURFACE_METHOD='mac' /\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  const Params& p = r.m.p;
  EXPECT_EQ(p.wave_type, WaveType::ConstantMass);
  EXPECT_EQ(p.generation_side, GenerationSide::None);
  EXPECT_EQ(p.kemodel, KeModel::KEpsilonAnisotropic);
  EXPECT_EQ(p.weak_reflexion, Reflexion::MassReflexion);
  EXPECT_EQ(p.sommerfield, Radiation::Varesko);
  // The value is spelled 'logartimic' in the case file, unlike the name of the enumerator, so one
  // cannot be derived from the other.
  EXPECT_EQ(p.slip_solid_boundary, WallLaw::Logarithmic);
  EXPECT_EQ(p.sponge_layer, SpongeLayer::Between);
  EXPECT_EQ(p.freesurface_method, SurfaceMethod::Mac);
  EXPECT_EQ(p.WAVE_TYPE, "constant-mass");  // the strings stay for the messages

  // Absent groups leave the defaults.
  WorkDir dir2;
  CaseRun r2;
  read_text(r2, dir2, "t\n");
  ASSERT_FALSE(r2.stopped) << r2.out.str();
  EXPECT_EQ(r2.m.p.wave_type, WaveType::None);
  // The default side is Left even though the default wave type is None, so the side alone does not
  // show that a wave is generated.
  EXPECT_EQ(r2.m.p.generation_side, GenerationSide::Left);
  EXPECT_EQ(r2.m.p.freesurface_method, SurfaceMethod::None);
}

TEST(CaseInput, WaveSeriesAreRead) {
  WorkDir dir;
  // The second to fourth numbers are the levels (3), the samples (2) and the period of the series
  // (1.25); they set how many values are taken from the other files.
  dir.write("info_ext.in", "0 3 2 1.25\n");
  // Pairs of time and surface value, separated by blanks or a comma. The last time, 0.5, becomes
  // ser_tend.
  dir.write("eta_ext.in", "0.0 0.0\n0.5, 0.1\n");
  // One record for each level with a value for each sample. The third record is split over two
  // lines and still has to give 5 and 6.
  dir.write("u_ext.in", "1 2\n3 4\n5\n 6\n");
  dir.write("v_ext.in", "0 0\n0 0\n0 0\n");
  CaseRun r;
  read_text(r, dir, "t\n&WAVE_PARAMETER\n WAVE_TYPE='static-paddle', H0=1 /\n");
  ASSERT_FALSE(r.stopped) << r.out.str();
  const BoundaryState& b = r.m.boundary;
  EXPECT_EQ(b.nlev, 3);
  EXPECT_EQ(b.nser, 2);
  EXPECT_EQ(b.XXT, 1.25);     // the period of the series
  EXPECT_EQ(r.m.p.XXT, 0.0);  // the case key keeps its value
  // Samples are counted from 1, so index 2 is the second pair, (0.5, 0.1). ser_u_at below likewise
  // takes level and sample from 1.
  EXPECT_EQ(b.ser_eta[2], 0.1);
  EXPECT_EQ(b.ser_u_at(3, 1), 5.0);  // a read may continue over lines
  EXPECT_EQ(b.ser_u_at(3, 2), 6.0);
  EXPECT_EQ(b.ser_tend, 0.5);
  EXPECT_TRUE(b.ser_on);

  // A short file ends the run with a message naming it.
  WorkDir dir2;
  // Two samples are announced but eta_ext.in holds only one pair, so the data run out during the
  // read.
  dir2.write("info_ext.in", "0 3 2 1.25\n");
  dir2.write("eta_ext.in", "0.0 0.0\n");
  CaseRun r2;
  // The exception passes through read_text, which catches only StopExecution; r2.stopped would
  // stay false here and cannot be used to detect this failure.
  EXPECT_THROW(read_text(r2, dir2, "t\n&WAVE_PARAMETER\n WAVE_TYPE='static-paddle' /\n"), IoError);
}

}  // namespace
}  // namespace tessola
