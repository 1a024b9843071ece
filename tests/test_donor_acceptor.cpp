// The donor-acceptor step of F and the surface-elevation step on tiny meshes:
// the flux of one face in each of its regimes, the alternating sweep order,
// the conservation of the pore-weighted water, the convection checks, column
// packing, the divergence correction, the elevation path, and the order of
// the step's parts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/flume_run.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"
#include "surface/donor_acceptor_step.hpp"

namespace tessola {
namespace {

using test::make_tiny_model;

constexpr double kDx = 0.1, kDt = 0.01;

// A tiny model with a 0.1 m mesh, a 0.01 s step, in its first cycle.
void setup(Model& m, int imax, int jmax) {
  make_tiny_model(m, imax, jmax, kDx, kDx);
  // The sweep moves the surface with the blended velocities; still unless a case sets them.
  m.f.tempU.fill(0.0);
  m.f.tempV.fill(0.0);
  m.run.delt = kDt;
  m.run.ncyc = 1;
}

void set_F(Model& m, int i, int j, double F) {
  m.f.F(i, j) = F;
  m.f.Fn(i, j) = F;
}

// Water of the cells, F*w*V, over the whole mesh or the interior.
double water(const Model& m, bool interior_only) {
  const Geometry& g = m.g;
  const int lo = interior_only ? 2 : 1;
  double v = 0.0;
  for (int j = lo; j <= (interior_only ? g.jm1 : g.jmax); ++j)
    for (int i = lo; i <= (interior_only ? g.im1 : g.imax); ++i)
      v += m.f.F(i, j) * g.pore_weight(g.ij(i, j)) * g.delx[i] * g.dely[j];
  return v;
}

void make_porous(Model& m, int i, int j, double n) {
  m.g.porous_model = 1;
  m.g.matid(i, j) = 2;
  m.g.Porosity(i, j) = n;
}

// One x face in a one-row flume: donor (3, 2), acceptor (4, 2), the cell
// behind the donor (2, 2); mirrored for a negative velocity. Flux length
// |cu| = 0.02 m, a fifth of the cell.
struct FaceCase {
  const char* name;
  double Fu, Fd, Fa;
  double Fd_now;  // the donor's current F (a donor may have lost fluid already); <0: as Fd
  int nf_d;
  bool empty_above;  // the row above is empty (else every flag is 0: full fluid)
  double u;
  double porosity_d;  // 1: clear donor
  bool closed_face;
  double want_d, want_a;
};

TEST(DonorAcceptor, FluxOfOneFace) {
  const FaceCase cases[] = {
      {"full into full passes the whole strip", 1, 1, 1, -1, kNfFull, true, 2.0, 1, false, 0.8,
       1.2},
      {"negative velocity, mirrored", 1, 1, 1, -1, kNfFull, true, -2.0, 1, false, 0.8, 1.2},
      // Into an empty cell only the donor fluid within reach of the face.
      {"half donor, empty both sides", 0, 0.5, 0, -1, kNfFull, true, 2.0, 1, false, 0.4, 0.1},
      {"half donor backed by full fluid", 1, 0.5, 0, -1, kNfFull, true, 2.0, 1, false, 0.5, 0.0},
      // The acceptor's fraction leads while the surface crosses the flow, the
      // donor's while it lies along it (fluid below the donor, kNfEmptyAbove).
      {"acceptor leads", 1, 0.5, 0.25, -1, kNfEmptyRight, true, 2.0, 1, false, 0.45, 0.3},
      {"surface along the flow", 1, 0.5, 0.25, -1, kNfEmptyAbove, true, 2.0, 1, false, 0.4, 0.35},
      // A bubble within full fluid passes by its own fraction.
      {"bubble donor", 1, 0.5, 1, -1, kNfFull, false, 2.0, 1, false, 0.4, 1.1},
      // Never more than the donor held at the start, nor than it still holds.
      {"start content caps", 1, 0.1, 1, -1, kNfFull, true, 2.0, 1, false, 0.0, 1.1},
      {"current content caps", 1, 1, 1, 0.05, kNfFull, true, 2.0, 1, false, 0.0, 1.05},
      {"closed face", 1, 1, 1, -1, kNfFull, true, 2.0, 1, true, 1.0, 1.0},
      // A porous donor (n = 0.5) gives the Darcy volume 0.02*dy: 0.4 of its
      // pores, 0.2 of the clear acceptor.
      {"porous donor", 1, 1, 1, -1, kNfFull, true, 2.0, 0.5, false, 0.6, 1.2},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    setup(m, 7, 4);
    const bool neg = c.u < 0.0;
    const int id = neg ? 4 : 3, ia = neg ? 3 : 4, iu = neg ? 5 : 2;
    set_F(m, iu, 2, c.Fu);
    set_F(m, id, 2, c.Fd);
    set_F(m, ia, 2, c.Fa);
    if (c.Fd_now >= 0.0) m.f.F(id, 2) = c.Fd_now;
    m.f.nf(id, 2) = c.nf_d;
    if (c.empty_above)
      for (int i = 1; i <= 7; ++i) m.f.nf(i, 3) = kNfEmpty;
    if (c.porosity_d != 1.0) make_porous(m, id, 2, c.porosity_d);
    if (c.closed_face) m.g.AR(3, 2) = 0.0;
    m.f.tempU(3, 2) = c.u;
    const double before = water(m, false);
    donor_acceptor(m);
    EXPECT_NEAR(m.f.F(id, 2), c.want_d, 1e-14);
    EXPECT_NEAR(m.f.F(ia, 2), c.want_a, 1e-14);
    EXPECT_EQ(m.f.F(iu, 2), c.Fu);
    EXPECT_NEAR(water(m, false), before, 1e-15);
  }
}

// A donor with less fluid than its two faces ask for gives what it has to the
// face treated first: the right face in odd cycles, the top face in even ones.
TEST(DonorAcceptor, SweepOrderAlternatesBetweenCycles) {
  for (int ncyc : {1, 2}) {
    SCOPED_TRACE(ncyc);
    Model m;
    setup(m, 6, 6);
    m.run.ncyc = ncyc;
    for (int ij = 1; ij <= m.g.ncells; ++ij) m.f.F[ij] = m.f.Fn[ij] = 1.0;
    m.f.F(3, 3) = 0.3;  // lost fluid earlier in the cycle; flags all 0
    m.f.tempU(3, 3) = 2.5;
    m.f.tempV(3, 3) = 2.5;  // each face asks for 0.25
    donor_acceptor(m);
    const double first = 1.25, second = 1.05;
    EXPECT_NEAR(m.f.F(4, 3), ncyc % 2 ? first : second, 1e-14);
    EXPECT_NEAR(m.f.F(3, 4), ncyc % 2 ? second : first, 1e-14);
    EXPECT_EQ(m.f.F(3, 3), 0.0);
  }
}

// In a closed box the sweep moves water between cells of any weight and flag
// and keeps its sum; no donor goes below empty.
TEST(DonorAcceptor, ClosedBoxKeepsItsPoreWeightedWater) {
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int ncyc : {1, 2}) {
    SCOPED_TRACE(ncyc);
    Model m;
    setup(m, 12, 10);
    m.run.ncyc = ncyc;
    Geometry& g = m.g;
    for (int j = 2; j <= g.jm1; ++j)
      for (int i = 2; i <= g.im1; ++i) {
        const int ij = g.ij(i, j);
        const double r = unit(rng);
        set_F(m, i, j, r < 0.2 ? 0.0 : r > 0.7 ? 1.0 : unit(rng));
        m.f.nf[ij] = static_cast<int>(unit(rng) * 7.0);
        if ((i + 2 * j) % 7 == 0) make_porous(m, i, j, 0.4);
        if ((2 * i + j) % 9 == 0) g.AC[ij] = 0.6;  // a cut cell
      }
    // Random faces inside, none through the walls.
    for (int j = 2; j <= g.jm1; ++j)
      for (int i = 2; i <= g.im2; ++i) m.f.tempU(i, j) = 3.0 * (unit(rng) - 0.5);
    for (int j = 2; j <= g.jm2; ++j)
      for (int i = 2; i <= g.im1; ++i) m.f.tempV(i, j) = 3.0 * (unit(rng) - 0.5);
    const double before = water(m, true);
    donor_acceptor(m);
    EXPECT_NEAR(water(m, true), before, 1e-14 * before);
    for (int ij = 1; ij <= g.ncells; ++ij) EXPECT_GE(m.f.F[ij], 0.0) << ij;
    for (int i = 1; i <= g.imax; ++i) EXPECT_EQ(m.f.F(i, 1), 0.0);
  }
}

// The cycle is repeated when a face moves more than FCVLIM of an open cell,
// or a cell inside full fluid (two cells in from the ring) lost fluid; the
// margin left for the time-step control is that of the last cell swept.
TEST(DonorAcceptor, ConvectionChecksAndMargin) {
  struct Case {
    const char* name;
    int i, j;
    double u, F;
    bool closed, repeat;
  };
  const Case cases[] = {
      {"beyond the limit", 2, 4, 4.0, 1.0, false, true},
      {"beyond the limit in a closed cell", 2, 4, 4.0, 1.0, true, false},
      {"within the limit", 2, 4, 3.8, 1.0, false, false},
      {"inner full cell lost fluid", 4, 4, 0.0, 0.98, false, true},
      {"full cell beside the ring lost fluid", 2, 4, 0.0, 0.98, false, false},
      {"inner full cell just above the threshold", 4, 4, 0.0, 0.995, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    setup(m, 8, 8);
    for (int ij = 1; ij <= m.g.ncells; ++ij) m.f.F[ij] = m.f.Fn[ij] = 1.0;
    m.f.F(c.i, c.j) = c.F;
    m.f.tempU(c.i, c.j) = c.u;
    if (c.closed) m.g.AC(c.i, c.j) = 0.0;
    m.run.repeat_cycle = !c.repeat;  // the sweep clears it first
    donor_acceptor(m);
    EXPECT_EQ(m.run.repeat_cycle, c.repeat);
  }
  Model m;
  setup(m, 8, 8);
  m.f.tempU(m.g.im1, m.g.jm1) = 1.0;  // cu = 0.01 m
  donor_acceptor(m);
  const double lim = double(0.39f);
  EXPECT_NEAR(m.run.vof_margin, ((lim * kDx - 0.01) / lim) * kDx, 1e-16);
}

// The water of each column is laid from the bottom without gaps; a closed
// cell counts as full; a porous cell holds n*dy per unit of F.
TEST(DonorAcceptor, PackColumnsStacksTheWaterOfEachColumn) {
  Model m;
  setup(m, 6, 7);
  const double col3[] = {0.5, 0.0, 1.0, 0.25};  // rows 2..5
  for (int k = 0; k < 4; ++k) m.f.F(3, 2 + k) = col3[k];
  make_porous(m, 4, 2, 0.5);
  m.f.F(4, 2) = 0.2, m.f.F(4, 3) = 0.6;
  m.g.AC(4, 5) = 0.0;  // closed
  m.f.F(5, 6) = 0.75;  // above the packed rows: left alone
  const double before = water(m, false);
  pack_columns(m, 1, m.g.im1, 2, m.g.jm2);
  const double want3[] = {1.0, 0.75, 0.0, 0.0};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(m.f.F(3, 2 + k), want3[k]) << k;
  EXPECT_DOUBLE_EQ(m.f.F(4, 2), 1.0);    // 0.7*dy of water fills the pores (0.5*dy) ...
  EXPECT_NEAR(m.f.F(4, 3), 0.2, 1e-15);  // ... and 0.2 of the next cell
  EXPECT_EQ(m.f.F(4, 4), 0.0);
  EXPECT_EQ(m.f.F(4, 5), 1.0);
  EXPECT_EQ(m.f.F(5, 6), 0.75);
  EXPECT_NEAR(water(m, false), before, 1e-15);
}

// F grows by delt*Fn*div(u)/w in cells holding fluid; empty and closed cells
// are left alone.
TEST(DonorAcceptor, DivergenceCorrection) {
  struct Case {
    const char* name;
    double F, AC, n, want;
  };
  const Case cases[] = {
      {"clear cell", 0.4, 1.0, 1.0, 0.42},  // div = 0.5/0.1 = 5 per second
      {"porous cell", 0.4, 1.0, 0.5, 0.44},
      {"empty cell", 0.0, 1.0, 1.0, 0.0},
      {"closed cell", 0.4, 0.0, 1.0, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    setup(m, 6, 6);
    set_F(m, 3, 3, c.F);
    m.g.AC(3, 3) = c.AC;
    if (c.n != 1.0) make_porous(m, 3, 3, c.n);
    m.f.tempU(3, 3) = 0.5;
    divergence_correction(m, 2, m.g.im1, 2, m.g.jm1);
    EXPECT_NEAR(m.f.F(3, 3), c.want, 1e-15);
  }
}

// Still water keeps its elevation and the same flat F, full up to a surface
// lying on a face; a moving column passes what it loses to its neighbour.
TEST(DonorAcceptor, ElevationPath) {
  for (bool on_face : {false, true}) {
    SCOPED_TRACE(on_face);
    Model m;
    setup(m, 6, 7);
    const double H0 = on_face ? m.g.y[4] : 0.25;  // y(4) = 0.3 m
    m.boundary.H0 = H0;
    for (int k = 0; k < 3; ++k) advance_eta(m);
    for (int i = 2; i <= m.g.im1; ++i) {
      EXPECT_EQ(m.boundary.eta[i], 0.0);
      for (int j = 2; j <= m.g.jm1; ++j) {
        const double top = m.g.y[j], bottom = m.g.y[j - 1];
        const double want = top <= H0 ? 1.0 : bottom < H0 ? (H0 - bottom) / kDx : 0.0;
        EXPECT_NEAR(m.f.F(i, j), want, 1e-15) << i << "," << j;
      }
      if (on_face) {
        EXPECT_EQ(m.f.F(i, 4), 1.0);
        EXPECT_EQ(m.f.F(i, 5), 0.0);
      } else {
        EXPECT_NEAR(m.f.F(i, 4), 0.5, 1e-15);
      }
    }
  }

  // A closed box with random face velocities (new and old, blended half and
  // half) and surface: the total elevation is kept.
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Model m;
  setup(m, 8, 7);
  m.boundary.H0 = 0.22;
  m.p.BETA = 0.5;
  for (int j = 2; j <= m.g.jm1; ++j)
    for (int i = 1; i <= m.g.imax; ++i) m.f.F(i, j) = unit(rng);
  for (int j = 2; j <= m.g.jm1; ++j)
    for (int i = 2; i <= m.g.im2; ++i) m.f.U(i, j) = unit(rng) - 0.5, m.f.Un(i, j) = unit(rng);
  advance_eta(m);
  double total = 0.0;
  for (int i = 2; i <= m.g.im1; ++i) total += m.boundary.eta[i] * m.g.delx[i];
  EXPECT_NEAR(total, 0.0, 1e-17);

  // One open face between two full columns 0.3 m deep: the blended velocity
  // 0.2 m/s carries 0.06 m2/s, so in 0.01 s the left column falls by 6 mm and
  // the right one rises as much.
  Model one;
  setup(one, 8, 7);
  one.boundary.H0 = 0.3;
  one.p.BETA = 0.5;
  for (int j = 2; j <= 4; ++j) {
    one.f.F(3, j) = one.f.F(4, j) = 1.0;
    one.f.U(3, j) = 0.3, one.f.Un(3, j) = 0.1;
  }
  advance_eta(one);
  EXPECT_NEAR(one.boundary.eta[3], -0.006, 1e-15);
  EXPECT_EQ(one.boundary.eta[4], -one.boundary.eta[3]);
  EXPECT_EQ(one.boundary.eta[5], 0.0);
  EXPECT_NEAR(one.f.F(3, 4), 0.94, 1e-13);
  EXPECT_NEAR(one.f.F(4, 5), 0.06, 1e-13);
}

// A resumed run recovers each column's elevation from the F the elevation
// path built from it, also for a surface on a face and a dry column.
TEST(DonorAcceptor, ElevationFromFInvertsTheRebuild) {
  Model m;
  setup(m, 8, 9);  // faces y(1..9) = 0 ... 0.8 m
  m.boundary.H0 = 0.33;
  const double eta[] = {0.0, 0.0, 0.012, -0.047, m.g.y[6] - 0.33, 0.2, -0.33, 0.0};
  for (int i = 2; i <= m.g.im1; ++i) m.boundary.eta[i] = eta[i];
  advance_eta(m);  // at rest: rebuilds F only
  for (int i = 2; i <= m.g.im1; ++i) m.boundary.eta[i] = 99.0;
  eta_from_f(m);
  for (int i = 2; i <= m.g.im1; ++i) EXPECT_NEAR(m.boundary.eta[i], eta[i], 1e-15) << i;
}

// A still tank run with "vof-eta": the start-up says when the mesh's water
// does not stand at H0 (the first cycle would move it there), and every
// information record adds a line to "eta": t and the elevation of the output
// columns IBG, IBG+INTERX, ... <= IEG, eight characters each.
TEST(ElevationRun, StartWarningAndEtaRecords) {
  const char* mesh = R"(tank
&DOMAIN
  XMIN = 0.0, XMAX = 0.4, YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.02, DY = 0.02
/
&WATER
  LEVEL = 0.1
/
&OUTPUT
  SVG_FILE = 'none'
/
)";
  for (double H0 : {0.0, 0.1}) {
    SCOPED_TRACE(H0);
    test::WorkDir dir;
    std::ostringstream console;
    const std::string case_text =
        "tank\n&NUMERIC_PARAMETER\n DELT = 0.01, AUTOT = 0.0, TWFIN = 0.05\n/\n"
        "&WAVE_PARAMETER\n H0 = " +
        std::to_string(H0) +
        "\n/\n&FREESURFACE_TRACKING\n FREESURFACE_METHOD = 'vof-eta'\n/\n"
        "&OUTPUT\n TINIT_OUTPUT = 0.0, TEND_OUTPUT = 0.05, IBG = 2, IEG = 8, INTERX = 3\n/\n";
    int cycles = 0;
    test::run_flume(mesh, case_text, console, [&](const Model&) { ++cycles; });
    const bool warned =
        console.str().find("WARNING: vof-eta starts every column at h0=") != std::string::npos;
    EXPECT_EQ(warned, H0 == 0.0) << console.str();
    if (H0 == 0.0) continue;
    std::ifstream in("eta");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "   0.000   0.000   0.000   0.000");
    for (std::size_t k = 1; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].size(), 32u) << lines[k];
      for (int c = 1; c <= 3 && lines[k].size() >= 32; ++c)  // round-off only: (-)0.000
        EXPECT_EQ(std::abs(std::stod(lines[k].substr(8 * c, 8))), 0.0) << lines[k];
      EXPECT_GT(std::stod(lines[k].substr(0, 8)), std::stod(lines[k - 1].substr(0, 8)));
    }
    EXPECT_GE(cycles, 5);
  }
}

}  // namespace
}  // namespace tessola
