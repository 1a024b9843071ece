// Water is counted as F times the pore weight (the open fraction, or the porosity in porous
// material) times the cell volume. The geometric advection moves that water: a partly
// filled cut or porous donor gives what lies in its pore strip, every cell divides the net
// volume by its own pore volume, and the runs keep the weighted sum where water crosses
// cut cells and porous cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_conditions.hpp"
#include "driver/initialize.hpp"
#include "output/cycle_records.hpp"
#include "support/flume_run.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/surface_flags.hpp"
#include "surface/youngs.hpp"

namespace tessola {
namespace {

// A small model (6 x 5 unless told: a row of cells to work on) set up for the geometric
// advection, run in a working folder of its own.
struct StripModel {
  test::WorkDir dir;
  Model m;
  std::ostringstream console;
  explicit StripModel(int imax = 6, int jmax = 5) {
    test::make_tiny_model(m, imax, jmax);
    m.console = &console;
    youngs_setup(m);
    youngs_allocate(m);
  }
};

// ---------------------------------------------------------------------------
// One face of a tiny model: donor (3, 3) of cells 0.1 x 0.1 spanning x = 0.1 .. 0.2.

struct PoreFaceCase {
  const char* name;
  double porosity;  // 1: clear cell
  double ac, ar;    // open fraction of the donor and of its right face
  double F, xnorm;  // a vertical interface; xnorm > 0: fluid on the right
  double Udt;       // U * delt on the right face (delt = 0.02)
  double expected;  // water through the face
};

TEST(PoreStrip, FluxIsTheWaterOfTheDonorsPoreStrip) {
  // Darcy strip S = U * AR * delt * dy; the water crosses the donor's pores at the pore
  // velocity, so the strip cut from its rectangle is S / (w dy) deep and holds w times
  // its area of water.
  for (PoreFaceCase c : {
           // Pore strip 0.02 deep, inside the fluid half: the whole Darcy strip.
           PoreFaceCase{"porous, fluid right, shallow", 0.5, 1.0, 1.0, 0.5, 1.0, 0.01, 0.001},
           // Pore strip 0.06 deep passes the interface at x = 0.15: all of the donor's
           // water, 0.5 * 0.5 * 0.01, less than the Darcy strip 0.003.
           PoreFaceCase{"porous, fluid right, deep", 0.5, 1.0, 1.0, 0.5, 1.0, 0.03, 0.0025},
           // Fluid on the left: the pore strip from x = 0.14 holds 0.01 of it.
           PoreFaceCase{"porous, fluid left", 0.5, 1.0, 1.0, 0.5, -1.0, 0.03, 0.5 * 0.01 * 0.1},
           // A strip deeper than the donor takes its water and no more.
           PoreFaceCase{"porous, strip beyond the donor", 0.25, 1.0, 1.0, 0.5, -1.0, 0.03,
                        0.25 * 0.05 * 0.1},
           // A half-open cut cell with a half-open face: the strip is as deep as the
           // clear one, the water half of it.
           PoreFaceCase{"cut cell, fluid right", 1.0, 0.5, 0.5, 0.5, 1.0, 0.03, 0.5 * 0.03 * 0.1},
           PoreFaceCase{"cut cell, fluid left", 1.0, 0.5, 0.5, 0.5, -1.0, 0.03, 0.0},
           PoreFaceCase{"clear, fluid left", 1.0, 1.0, 1.0, 0.5, -1.0, 0.03, 0.0},
       }) {
    SCOPED_TRACE(c.name);
    StripModel strip;
    Model& m = strip.m;
    Geometry& g = m.g;
    VofState& v = m.vof;
    const int ij = g.ij(3, 3);
    if (c.porosity < 1.0) {
      g.porous_model = 2;
      g.matid[ij] = 2;
      g.Porosity[ij] = c.porosity;
    }
    g.AC[ij] = c.ac;
    g.AR[ij] = c.ar;
    m.run.delt = 0.02;
    m.f.F[ij] = c.F;
    v.xnorm[ij] = c.xnorm;
    v.ynorm[ij] = 0.0;
    reconstruct_interface(m);
    m.f.U[ij] = c.Udt / m.run.delt;
    v.xdep[ij] = g.x[3] - m.f.U[ij] * g.AR[ij] * m.run.delt;
    v.youngs_vol.fill(0.01);
    for (int k = 1; k <= g.ncells; ++k) v.fadv[k] = m.f.F[k];
    sweep_x(m);
    EXPECT_NEAR(v.vflux[ij], c.expected, 1e-15);
    // The donor loses in its pore volume what the clear acceptor gains.
    const double w = c.porosity < 1.0 ? c.porosity : c.ac;
    EXPECT_NEAR((c.F - v.fadv[ij]) * w * 0.01, c.expected, 1e-15);
    EXPECT_NEAR(v.fadv[ij + 1] * 0.01, c.expected, 1e-15);
    EXPECT_GE(v.fadv[ij], -1e-15);
  }
}

// The second sweep cuts its fluxes from the fraction at the start of the step,
// after the first sweep has already moved water. Cells (2..4, 3) of 0.1 x 0.1 in a
// row; `held` is what the middle cell holds when the x sweep starts (fadv), F its
// fraction at the start of the step, with its fluid on the left (xnorm = -1) when
// partly filled. Its left neighbour is full, its right one empty.
struct SecondSweepCase {
  const char* name;
  int sweep;          // 1 or 2 (the last)
  double F, held;     // middle cell
  double left_dt;     // U * delt on the left face (> 0: the full neighbour pours in)
  double right_dt;    // U * delt on the right face
  double flux_left;   // expected water through the left face (signed)
  double flux_right;  // and through the right face
};

TEST(PoreStrip, NoFaceTakesMoreThanItsDonorHolds) {
  for (SecondSweepCase c : {
           // Full at the start, so the strip of the right face is full, but the first
           // sweep left only 0.1 of it: the face takes that and no more (it took 0.003).
           SecondSweepCase{"asked again after the first sweep", 2, 1.0, 0.1, 0.0, 0.03, 0.0, 0.001},
           // Both faces draw on it: they share what it holds in proportion (0.003 and
           // 0.001 asked, 0.002 held).
           SecondSweepCase{"both faces of one direction", 2, 1.0, 0.2, -0.01, 0.03, -0.0005,
                           0.0015},
           SecondSweepCase{"holding enough", 2, 1.0, 0.5, 0.0, 0.03, 0.0, 0.003},
           // Half full with its fluid on the left at the start: the strip of the right
           // face is air. The first sweep has filled it to 0.9 and the full left
           // neighbour pours in 0.003: the air it would pass is no longer there, so
           // the right face passes water until the cell is just full.
           SecondSweepCase{"air it no longer holds", 2, 0.5, 0.9, 0.03, 0.03, 0.003, 0.002},
           // In the first sweep a cell may rise above full: the compression of one
           // direction that the other undoes.
           SecondSweepCase{"first sweep may overfill", 1, 0.5, 0.9, 0.03, 0.03, 0.003, 0.0},
       }) {
    SCOPED_TRACE(c.name);
    StripModel strip;
    Model& m = strip.m;
    Geometry& g = m.g;
    VofState& v = m.vof;
    Fields& f = m.f;
    const int W = g.ij(2, 3), C = g.ij(3, 3), E = g.ij(4, 3);
    m.run.delt = 0.02;
    f.F[W] = 1.0;
    f.F[C] = c.F;
    f.nf.fill(kNfEmpty);
    f.nf[W] = kNfFull;
    f.nf[C] = c.F < 1.0 ? kNfEmptyRight : kNfFull;
    v.xnorm.fill(0.0);
    v.ynorm.fill(0.0);
    v.xnorm[C] = -1.0;
    reconstruct_interface(m);
    f.U[W] = c.left_dt / m.run.delt;
    f.U[C] = c.right_dt / m.run.delt;
    for (int k = 1; k <= g.ncells; ++k) v.xdep[k] = g.x[(k - 1) % g.imax + 1] - f.U[k] * m.run.delt;
    v.youngs_vol.fill(0.01);
    for (int k = 1; k <= g.ncells; ++k) v.fadv[k] = f.F[k];
    v.fadv[C] = c.held;
    v.sweep = c.sweep;
    const double before = (v.fadv[W] + v.fadv[C] + v.fadv[E]) * 0.01;
    sweep_x(m);
    EXPECT_NEAR(v.vflux[W], c.flux_left, 1e-15);
    EXPECT_NEAR(v.vflux[C], c.flux_right, 1e-15);
    EXPECT_GE(v.fadv[C], -1e-15);
    if (c.sweep == v.nsweep) {
      EXPECT_LE(v.fadv[C], 1.0 + 1e-13);
    }
    // What one cell gives, the other receives.
    EXPECT_NEAR((v.fadv[W] + v.fadv[C] + v.fadv[E]) * 0.01, before - v.vflux[g.ij(1, 3)], 1e-15);
  }
}

TEST(PoreStrip, CleaningTotalCountsThePoreVolume) {
  StripModel strip(5, 5);
  Model& m = strip.m;
  Geometry& g = m.g;
  g.porous_model = 2;
  m.vof.youngs_vol.fill(0.01);
  m.f.nf.fill(kNfEmpty);
  // A full porous cell, a half-full cut cell beside it, a closed cell that the mesh
  // marked full.
  g.matid(3, 2) = 2;
  g.Porosity(3, 2) = 0.4;
  m.f.F(3, 2) = 1.0;
  m.f.nf(3, 2) = kNfFull;
  g.AC(4, 2) = 0.5;
  m.f.F(4, 2) = 0.5;
  m.f.nf(4, 2) = kNfEmptyAbove;
  g.AC(2, 2) = 0.0;
  m.f.F(2, 2) = 1.0;
  const double total = cleaning_pass(m, 2);
  EXPECT_NEAR(total, 0.4 * 0.01 + 0.5 * 0.5 * 0.01, 1e-17);
  EXPECT_NEAR(total, fluid_volume(m), 1e-17);
}

// The last pass of the clean-up deletes remnants, empties and fills cells near
// 0 and 1 and clips over- and undershoots; the water each of these takes out of
// the interior (or puts in) is kept, so the start volume less it is the total.
// The first pass cleans only the copy the second reconstruction reads and
// counts nothing.
TEST(PoreStrip, CleanUpCountsTheWaterItRemoves) {
  StripModel strip(7, 5);
  Model& m = strip.m;
  Geometry& g = m.g;
  m.vof.youngs_vol.fill(0.01);
  m.f.nf.fill(kNfEmpty);
  m.f.F.fill(0.0);
  struct Cell {
    int i, j, nf;
    double ac, F, after;
  };
  const Cell cells[] = {
      {2, 2, 0, 1.0, 1.0, 1.0},        // full: anchors (3, 2)
      {3, 2, 3, 1.0, 5e-7, 0.0},       // almost empty beside a full cell: emptied
      {3, 3, 3, 0.5, 0.9999995, 1.0},  // almost full, cut: filled
      {4, 4, 3, 1.0, 5e-4, 0.0},       // a droplet alone in the air: deleted
      {5, 2, 3, 1.0, 1.02, 1.0},       // overshoot: clipped
      {6, 2, 3, 0.25, -0.01, 0.0},     // undershoot: clipped
      {6, 3, 3, 1.0, 0.4, 0.4},        // an ordinary surface cell: kept
  };
  double before = 0.0, removed = 0.0;
  for (const Cell& c : cells) {
    g.AC(c.i, c.j) = c.ac;
    m.f.F(c.i, c.j) = c.F;
    m.f.nf(c.i, c.j) = c.nf;
    before += c.F * c.ac * 0.01;
    removed += (c.F - c.after) * c.ac * 0.01;
  }
  const RField F0 = m.f.F;
  const IField nf0 = m.f.nf;
  m.vof.fadv = m.f.F;  // what the sweeps delivered
  cleaning_pass(m, 1);
  EXPECT_EQ(m.vof.cleanup_removed, 0.0);
  m.f.F = F0;
  const double total = cleaning_pass(m, 2);
  for (const Cell& c : cells) EXPECT_EQ(m.f.F(c.i, c.j), c.after) << c.i << "," << c.j;
  EXPECT_NEAR(m.vof.cleanup_removed, removed, 1e-17);
  EXPECT_NEAR(before - m.vof.cleanup_removed, total, 1e-17);
  // The pass accumulates over the run.
  m.f.F = F0;
  m.f.nf = nf0;
  cleaning_pass(m, 2);
  EXPECT_NEAR(m.vof.cleanup_removed, 2 * removed, 1e-17);
}

// A remnant below the removal threshold that touches no full cell gives its water to its
// fullest face neighbour holding water of its own and room for it, so the water stays in
// the total; only a remnant with no such neighbour is deleted, and counted.
TEST(PoreStrip, RemnantJoinsTheWaterBesideIt) {
  struct Cell {
    int i, j, nf;
    double ac, F;
  };
  struct Case {
    const char* name;
    double porosity;  // of the remnant at (4, 3), F = 5e-4; 1: clear
    std::vector<Cell> beside;
    int to_i, to_j;  // the receiver; 0: the remnant is deleted
  };
  const Case cases[] = {
      {"beside a surface cell", 1.0, {{5, 3, 3, 1.0, 0.4}}, 5, 3},
      {"the fullest of two", 1.0, {{5, 3, 3, 1.0, 0.4}, {4, 2, 3, 1.0, 0.7}}, 4, 2},
      {"a small cut cell has no room", 1.0, {{5, 3, 3, 4e-4, 0.5}, {3, 3, 2, 1.0, 0.2}}, 3, 3},
      {"from porous pores into a clear cell", 0.4, {{4, 2, 3, 1.0, 0.3}}, 4, 2},
      {"a droplet alone in the air", 1.0, {}, 0, 0},
      {"beside another remnant only", 1.0, {{5, 3, 3, 1.0, 9e-4}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StripModel strip(7, 6);
    Model& m = strip.m;
    Geometry& g = m.g;
    g.porous_model = 2;
    m.vof.youngs_vol.fill(0.01);
    m.f.nf.fill(kNfEmpty);
    m.f.F.fill(0.0);
    g.matid(4, 3) = c.porosity < 1.0 ? 2 : 1;
    g.Porosity(4, 3) = c.porosity;
    m.f.F(4, 3) = 5e-4;
    m.f.nf(4, 3) = kNfIsolated;
    for (const Cell& b : c.beside) {
      g.AC(b.i, b.j) = b.ac;
      m.f.F(b.i, b.j) = b.F;
      m.f.nf(b.i, b.j) = b.nf;
    }
    const double water = 5e-4 * c.porosity * 0.01;
    double before = water;
    for (const Cell& b : c.beside) before += b.F * b.ac * 0.01;
    m.vof.fadv = m.f.F;
    const double total = cleaning_pass(m, 2);
    EXPECT_EQ(m.f.F(4, 3), 0.0);
    EXPECT_EQ(m.f.nf(4, 3), kNfEmpty);
    double lost = c.to_i ? 0.0 : water;
    for (const Cell& b : c.beside) {
      const bool receives = b.i == c.to_i && b.j == c.to_j;
      const double expected = receives ? b.F + water / (b.ac * 0.01) : b.F < 1e-3 ? 0.0 : b.F;
      EXPECT_NEAR(m.f.F(b.i, b.j), expected, 1e-15) << b.i << "," << b.j;
      if (!receives && b.F < 1e-3) lost += b.F * b.ac * 0.01;
    }
    EXPECT_NEAR(m.vof.cleanup_removed, lost, 1e-18);
    EXPECT_NEAR(total, before - lost, 1e-17);
  }
}

TEST(PoreStrip, ConvectionLimitWatchesThePoreVelocity) {
  struct Case {
    const char* name;
    int porous_i;  // column of the porous cell beside the face (3|4), 0: none
    double Udt;    // on the right face of (3, 3); FCVLIM * delx = 0.039
    bool repeat;
  };
  for (Case c : {
           Case{"clear", 0, 0.03, false},
           Case{"leaving a porous cell at twice the speed", 3, 0.03, true},
           Case{"entering a porous cell", 4, 0.03, false},
           Case{"leaving a porous cell slowly", 3, 0.015, false},
           Case{"leaving a porous cell leftwards", 4, -0.03, true},
       }) {
    SCOPED_TRACE(c.name);
    StripModel strip;
    Model& m = strip.m;
    test::fill_rows(m, 3);
    set_surface_flags(m);
    m.g.porous_model = 2;
    if (c.porous_i) {
      m.g.matid(c.porous_i, 3) = 2;
      m.g.Porosity(c.porous_i, 3) = 0.5;
    }
    m.run.delt = 0.005;
    m.f.U(3, 3) = c.Udt / m.run.delt;
    geometric_advection(m);
    EXPECT_EQ(m.run.repeat_cycle, c.repeat);
  }
}

// ---------------------------------------------------------------------------
// Whole runs on coarse meshes built by tessola-mesh.

std::string case_file(double twfin, const std::string& extra = "") {
  std::ostringstream s;
  s << "&NUMERIC_PARAMETER\n  TWFIN = " << twfin << extra
    << "\n/\n&FREESURFACE_TRACKING\n  FREESURFACE_METHOD = 'young'\n/\n";
  return s.str();
}

// A closed tank 0.4 x 0.2 m, 1 cm cells, a water column 0.1 x 0.1 m at the left wall and
// a solid step from x = 0.2 m to the right wall whose top cuts a row of cells in half.
const char* const kStep = R"(cut step
&DOMAIN
  XMIN = 0.0, XMAX = 0.4, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.01, DY = 0.01
/
&SOLID
  X = 0.2, 0.4, 0.4, 0.2
  Y = 0.0, 0.0, 0.035, 0.035
/
&WATER_POLYGON
  X = 0.0, 0.1, 0.1, 0.0
  Y = 0.0, 0.0, 0.1, 0.1
/
&OUTPUT
  SVG_FILE = 'none'
/
)";

// A dam break through a porous block: reservoir 0.29 m long and 0.35 m deep, 2.5 cm of
// water downstream, the block from x = 0.30 to 0.59 m (cells of about 1 cm, with grid
// lines at both water levels).
const char* const kPorousDamBreak = R"(porous dam break
&DOMAIN
  XMIN = 0.0, XMAX = 0.89, YMIN = 0.0, YMAX = 0.58
/
&GRID
  DX = 0.01, MAX_RATIO = 2.0
/
&YZONE
  Y0 = 0.0, Y1 = 0.025, DY = 0.00625
/
&YZONE
  Y0 = 0.025, Y1 = 0.35, DY = 0.0125
/
&YZONE
  Y0 = 0.35, Y1 = 0.58, DY = 0.0115
/
&MATERIAL
  ID = 1, POROSITY = 0.49, ALPHA = 200.0, BETA = 1.1, GAMMA = 0.34, D50 = 0.0159
/
&POROUS
  MATERIAL = 1
  X = 0.30, 0.59, 0.59, 0.30
  Y = 0.0, 0.0, 0.58, 0.58
/
&WATER
  LEVEL = 0.025
/
&WATER_POLYGON
  X = 0.0, 0.29, 0.29, 0.0
  Y = 0.0, 0.0, 0.35, 0.35
/
&OUTPUT
  SVG_FILE = 'none'
/
)";

// A dam break running up a 1:3 slope of exact cut cells and draining back.
const char* const kSlope = R"(slope
&DOMAIN
  XMIN = 0.0, XMAX = 0.6, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.01, DY = 0.01
/
&SOLID
  BOTTOM_PROFILE = T
  X = 0.3, 0.6
  Y = 0.0, 0.1
/
&WATER_POLYGON
  X = 0.0, 0.1, 0.1, 0.0
  Y = 0.0, 0.0, 0.08, 0.08
/
&OUTPUT
  SVG_FILE = 'none'
/
)";

// Value after `label` on the first line of the log that holds it.
double logged_first(const std::string& log, const std::string& label) {
  const auto at = log.find(label);
  if (at == std::string::npos) return NAN;
  return std::stod(log.substr(at + label.size()));
}

struct RunCase {
  const char* name;
  const char* mesh;
  std::string case_text;
  double volume0;           // the weighted volume at the start
  double tolerance = 1e-3;  // largest change allowed, a fraction of volume0
};

// Runs the case and checks that the weighted water volume stays within its tolerance (0.1 %
// unless the case says otherwise) of its start
// after every cycle the run keeps, and that the start-up and the record count it alike.
void expect_water_kept(const RunCase& c) {
  {
    SCOPED_TRACE(c.name);
    test::WorkDir dir;
    std::ostringstream console;
    double v0 = NAN, worst = 0.0, record0 = NAN, unbalanced = 0.0;
    int watched = 0;
    const auto r = test::run_flume(c.mesh, c.case_text, console, [&](const Model& m) {
      const double v = test::weighted_volume(m);
      if (watched++ == 0) v0 = v, record0 = fluid_volume(m);
      worst = std::max(worst, std::fabs(v - v0));
      // In a closed tank only the clean-up changes the water, and it says how much.
      unbalanced = std::max(unbalanced, std::fabs(v0 - m.vof.cleanup_removed - v));
    });
    EXPECT_NEAR(v0, c.volume0, 1e-12);
    EXPECT_GT(r.cycles, 100);
    EXPECT_LE(worst, c.tolerance * v0) << "largest change of the water volume";
    EXPECT_LE(unbalanced, 1e-12 * v0) << "water lost or made beside the clean-up's count";
    // The start-up's count and the record's count are the same sum.
    const double initial = logged_first(dir.read("Youngs.err"), "Initial fluid volume = ");
    EXPECT_NEAR(initial, v0, 1e-15);
    EXPECT_NEAR(record0, v0, 1e-15);
  }
}

TEST(PoreVolume, WaterCrossingCutAndPorousCellsIsKept) {
  // The sweeps keep the water exactly and, since no face may take more water
  // or air than its donor holds, leave no cell below empty or above full for
  // the clean-up to clip (undershoots set to zero had added 0.46 % of the
  // water, overfilled cells set to full taken 0.14 %). The spray of the splash
  // over the step (cells below 1e-3 away from full cells) joins the surface
  // cell beside it instead of being deleted (deleting it took 0.07 %). The
  // cut-cell fault this test guards against lost 9 %.
  expect_water_kept(RunCase{"cut step", kStep, case_file(1.0), 0.01});
  expect_water_kept(RunCase{"porous dam break", kPorousDamBreak, case_file(1.6),
                            0.29 * 0.35 + 0.025 * 0.31 + 0.49 * 0.025 * 0.29});
}

// Run at the default Courant number and at a smaller one (four times the cycles). The
// sheet draining back down the slope leaves remnants below 1e-3 away from full cells, a
// fifth of them in the slope's cut cells; deleting them took 1.2 % of the water, which
// now joins the surface cells beside them.
TEST(PoreVolume, DamBreakUpACutSlopeKeepsItsWater) {
  expect_water_kept(RunCase{"1:3 slope", kSlope, case_file(3.0), 0.1 * 0.08});
  expect_water_kept(
      RunCase{"1:3 slope, small steps", kSlope, case_file(3.0, ", CON = 0.1"), 0.1 * 0.08});
}

// A reservoir drains into a closed porous block until the level is the same on both
// sides: h0 L0 + n hb Lb = h (L0 + n Lb).
TEST(PoreVolume, ReservoirDrainsIntoPorousBlockToTheConservedLevel) {
  const double L0 = 0.2, Lb = 0.2, h0 = 0.15, hb = 0.03, n = 0.5, dy = 0.01;
  const double h = (h0 * L0 + n * hb * Lb) / (L0 + n * Lb);  // 0.11
  const char* mesh = R"(reservoir and porous block
&DOMAIN
  XMIN = 0.0, XMAX = 0.4, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.01, DY = 0.01
/
&MATERIAL
  ID = 1, POROSITY = 0.5, ALPHA = 200.0, BETA = 1.1, GAMMA = 0.34, D50 = 0.05
/
&POROUS
  MATERIAL = 1
  X = 0.2, 0.4, 0.4, 0.2
  Y = 0.0, 0.0, 0.2, 0.2
/
&WATER_POLYGON
  X = 0.0, 0.2, 0.2, 0.0
  Y = 0.0, 0.0, 0.15, 0.15
/
&WATER_POLYGON
  X = 0.2, 0.4, 0.4, 0.2
  Y = 0.0, 0.0, 0.03, 0.03
/
&OUTPUT
  SVG_FILE = 'none'
/
)";
  test::WorkDir dir;
  std::ostringstream console;
  std::vector<double> level;  // water height of each interior column at the end
  double v0 = NAN, v_end = NAN;
  test::run_flume(mesh, case_file(6.0), console, [&](const Model& m) {
    const double v = test::weighted_volume(m);
    if (std::isnan(v0)) v0 = v;
    v_end = v;
    level.assign(m.g.imax + 1, 0.0);
    for (int i = 2; i <= m.g.im1; ++i)
      for (int j = 2; j <= m.g.jm1; ++j) level[i] += m.f.F(i, j) * m.g.dely[j];
  });
  EXPECT_NEAR(v0, h0 * L0 + n * hb * Lb, 1e-12);
  EXPECT_NEAR(v_end, v0, 1e-3 * v0);
  ASSERT_EQ(level.size(), 43u);  // 40 columns and the ring
  for (int i = 2; i <= 41; ++i) EXPECT_NEAR(level[i], h, dy) << "column " << i;
}

// Still water over a sloping bottom of cut cells and through a porous block stays still
// and level.
TEST(PoreVolume, StillWaterOverCutSlopeAndThroughPorousBlockStaysStill) {
  const char* mesh = R"(still water
&DOMAIN
  XMIN = 0.0, XMAX = 0.6, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.02, DY = 0.01
/
&SOLID
  BOTTOM_PROFILE = T
  X = 0.3, 0.6
  Y = 0.0, 0.1
/
&MATERIAL
  ID = 1, POROSITY = 0.4, ALPHA = 200.0, BETA = 1.1, GAMMA = 0.34, D50 = 0.02
/
&POROUS
  MATERIAL = 1
  X = 0.1, 0.2, 0.2, 0.1
  Y = 0.0, 0.0, 0.2, 0.2
/
&WATER
  LEVEL = 0.06
/
&OUTPUT
  SVG_FILE = 'none'
/
)";
  test::WorkDir dir;
  std::ostringstream console;
  std::vector<double> F0;
  double speed = 0.0, dF = 0.0;
  int cut_cells = 0, porous_wet = 0;
  const auto r = test::run_flume(mesh, case_file(2.0), console, [&](const Model& m) {
    const Geometry& g = m.g;
    if (F0.empty()) {
      F0 = m.f.F.storage();
      for (int j = 2; j <= g.jm1; ++j)
        for (int i = 2; i <= g.im1; ++i) {
          const int ij = g.ij(i, j);
          if (g.AC[ij] > 0.0 && g.AC[ij] < 1.0 && m.f.F[ij] == 1.0) ++cut_cells;
          if (g.matid[ij] != 1 && m.f.F[ij] == 1.0) ++porous_wet;
        }
    }
    for (int j = 2; j <= g.jm1; ++j)
      for (int i = 1; i <= g.im1; ++i) {
        const int ij = g.ij(i, j);
        speed = std::max({speed, std::fabs(m.f.U[ij]), std::fabs(m.f.V[ij])});
        if (i >= 2) dF = std::max(dF, std::fabs(m.f.F[ij] - F0[ij]));
      }
  });
  EXPECT_GT(cut_cells, 3);  // the water covers cut cells of the slope
  EXPECT_GT(porous_wet, 5);
  EXPECT_GE(r.t_end, 2.0);
  EXPECT_LT(speed, 1e-8);
  EXPECT_LT(dF, 1e-12);
}

}  // namespace
}  // namespace tessola
