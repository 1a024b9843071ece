// The time-driven records of the new-cycle step: sensors, paddle record,
// zone records, envelope and fluid volume, on a 5 x 4 mesh in a temporary
// directory.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/binio.hpp"
#include "common/format.hpp"
#include "input/read_case.hpp"
#include "output/cycle_records.hpp"
#include "output/record_text.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace tessola {
namespace {

std::string as_text(const std::vector<std::byte>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

struct Records : ::testing::Test {
  test::WorkDir dir;
  Model m;
  std::ostringstream console;

  void SetUp() override {
    m.console = &console;
    m.p.DELT = 0.05;
    test::make_tiny_model(m, 5, 4);
    allocate_output_fields(m);
    m.out.log.open("mesh_info.out");
  }
  void flush_all() {
    m.out.log.flush();
    for (auto& f : m.out.zone_pressure) f.flush();
    m.out.zone_runup.flush();
    m.out.zone_q.flush();
    m.os.paddle.os.flush();
  }
  std::string file(const std::string& name) {
    flush_all();
    return dir.read(name);
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }
  void at(double t, int iter = 1) {
    m.run.t = t;
    m.run.iter = iter;
  }

  // Free-surface sensor 1 in column 3 (the velocity and pressure sensors share it).
  void one_sensor_column() {
    m.p.NUM_FS_SENSOR = 1;
    m.z.fscol[1] = 3;
  }
  void velocity_sensor(bool binary) {
    one_sensor_column();
    m.p.SENSOR_VELOCITYON = true;
    m.p.WRITEBIN_SENSOR = binary;
    m.p.NUM_V_SENSOR = 1;
    m.p.TINIT_V_SENSOR = 0.0, m.p.TEND_V_SENSOR = 10.0, m.p.FREQ_V_SENSOR = 0.1;
    create_directory("Sensor_uHorizontal");
    create_directory("Sensor_vVertical");
  }
  void open_zone_pressure(bool binary) {
    m.p.ZONEPRESSUREON = true;
    m.p.WRITEBIN_ZONEPRESSURE = binary;
    m.p.TINIT_ZONEPRESSURE = 0.0, m.p.TEND_ZONEPRESSURE = 10.0, m.p.FREQ_ZONEPRESSURE = 0.1;
    create_directory("ZonePressure");
    const char* sides[4] = {"left", "right", "bottom", "top"};
    for (int s = 0; s < 4; ++s)
      m.out.zone_pressure[s].open(
          std::string("ZonePressure/Pressure_") + sides[s] + (binary ? ".dat" : ".out"),
          binary ? std::ios::binary : std::ios::out);
  }
};

// ---------------------------------------------------------------------------
// Text and timing helpers

TEST(FixedText, ValuesTooWideForThirteenCharactersAreAsterisks) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{0.5, "     0.500000"},           {-0.25, "    -0.250000"},
                        {999999.999999, "999999.999999"}, {1000000.0, "*************"},
                        {-99999.999999, "-99999.999999"}, {-100000.0, "*************"}};
  for (const Case& c : cases) {
    FixedTextRecord rec;
    rec.add(c.v);
    EXPECT_EQ(rec.take(), std::string(c.text) + "\n") << c.v;
  }
  FixedTextRecord rec;
  rec.add(1.0);
  rec.add(2.0);
  EXPECT_EQ(rec.take(), "     1.000000     2.000000\n");
}

TEST(NextInstant, AdvancesByWholeIntervalsAndAlwaysEnds) {
  struct Case {
    double tnext, freq, t;
    bool at_least_once;
    double expect;
  };
  const Case cases[] = {
      {0.0, 0.25, 0.6, true, 0.75},  // missed instants are skipped
      {0.5, 0.25, 0.5, true, 0.75},  // at least once, even when already at t
      {0.5, 0.25, 0.5, false, 0.5},  // the snapshots' rule: only while below t
      {0.0, 0.0, 3.0, true, 0.0},    // an interval of 0: due in every cycle
      {0.0, -1.0, 3.0, true, 0.0},
  };
  for (const Case& c : cases) {
    double tnext = c.tnext;
    advance_instant(tnext, c.freq, c.t, c.at_least_once);
    EXPECT_EQ(tnext, c.expect) << c.tnext << " " << c.freq << " " << c.t;
  }
  // Intervals that addition cannot finish (or not in reasonable time).
  for (double freq : {1.0e-300, 1.0e-9, std::numeric_limits<double>::denorm_min()}) {
    double tnext = 0.5;
    advance_instant(tnext, freq, 1.0e3, true);
    EXPECT_GE(tnext, 1.0e3) << freq;
    EXPECT_LE(tnext, 1.0e3 + 1.0e-6) << freq;
  }
}

// ---------------------------------------------------------------------------
// Sensors

TEST_F(Records, SensorInstantsAreStrictAtBothEndsZoneInstantsInclusive) {
  velocity_sensor(false);
  m.p.TINIT_V_SENSOR = 0.1, m.p.TEND_V_SENSOR = 0.3, m.p.FREQ_V_SENSOR = 0.0;
  m.p.ZONERUNUPON = true;
  m.p.TINIT_ZONERUNUP = 0.1, m.p.TEND_ZONERUNUP = 0.3, m.p.FREQ_ZONERUNUP = 0.0;
  create_directory("ZoneRunup");
  m.out.zone_runup.open("ZoneRunup/run-up.out");
  for (double t : {0.05, 0.1, 0.2, 0.3, 0.35}) {
    at(t);
    sensor_records(m);
    zone_runup_records(m);
  }
  EXPECT_EQ(file("Sensor_uHorizontal/xu1"), "     0.200000     0.000000     0.000000\n");
  EXPECT_EQ(file("ZoneRunup/run-up.out"), "     0.100000\n     0.200000\n     0.300000\n");
}

TEST_F(Records, FirstOutputTimesOfZeroStartSensorsAfterTheFirstCycle) {
  velocity_sensor(false);
  m.p.ZONERUNUPON = true;
  m.p.TEND_ZONERUNUP = 10.0;
  create_directory("ZoneRunup");
  m.out.zone_runup.open("ZoneRunup/run-up.out");
  at(0.0, 0);
  sensor_records(m);
  zone_runup_records(m);
  EXPECT_FALSE(exists("Sensor_uHorizontal/xu1"));
  // The run-up file holds its header (two lines) and the record at t = 0.
  EXPECT_EQ(file("ZoneRunup/run-up.out"), "     0.000000\n     0.000000\n     0.000000\n");
}

TEST_F(Records, SensorFilesAppendAcrossRuns) {
  for (int run = 0; run < 2; ++run) {
    Model r;
    r.console = &console;
    test::make_tiny_model(r, 5, 4);
    r.p.SENSOR_PRESSUREON = true;
    r.p.NUM_P_SENSOR = 1;
    r.z.fscol[1] = 2;
    r.p.TEND_P_SENSOR = 10.0;
    r.f.p(2, 2) = 1.5 + run;
    create_directory("Sensor_p");
    r.run.t = 0.5 + run;
    sensor_records(r);
  }
  EXPECT_EQ(file("Sensor_p/p1"),
            "     0.500000     1.500000     0.000000\n"
            "     1.500000     2.500000     0.000000\n");
}

TEST_F(Records, SensorTextRecordsAndAsterisks) {
  one_sensor_column();
  m.p.SENSOR_PRESSUREON = true;
  m.p.NUM_P_SENSOR = 1;
  m.p.TEND_P_SENSOR = 10.0;
  m.p.SENSOR_FREESURFACEON = true;
  m.p.TEND_FS_SENSOR = 10.0;
  create_directory("Sensor_p");
  create_directory("Sensor_freeSurface");
  m.f.p(3, 2) = 1.0e6;
  m.f.p(3, 3) = -1.0e5;
  m.f.F(3, 2) = 1.0, m.f.F(3, 3) = 0.5;
  at(0.25);
  sensor_records(m);
  EXPECT_EQ(file("Sensor_p/p1"), "     0.250000**************************\n");
  // Water column: 0.1 * 1 + 0.1 * 0.5.
  const double h = 1.0 * (m.g.y[2] - m.g.y[1]) + 0.5 * (m.g.y[3] - m.g.y[2]);
  EXPECT_EQ(file("Sensor_freeSurface/heig1"), list_line({0.25, h}) + "\n");
}

TEST_F(Records, SensorStreamLayouts) {
  velocity_sensor(true);
  m.p.SENSOR_FREESURFACEON = true;
  m.p.WRITEBIN_FS = true;
  m.p.TEND_FS_SENSOR = 10.0;
  create_directory("Sensor_freeSurface");
  m.f.U(3, 2) = 0.5, m.f.U(3, 3) = -0.25, m.f.V(3, 2) = 0.125;
  m.f.F(3, 2) = 1.0;
  at(0.25);
  sensor_records(m);
  at(0.375);
  sensor_records(m);
  std::vector<std::byte> u, v, h;
  for (double t : {0.25, 0.375}) {
    put_r8(u, t), put_r4(u, 0.5f), put_r4(u, -0.25f);
    put_r8(v, t), put_r4(v, 0.125f), put_r4(v, 0.0f);
    put_r8(h, t), put_r8(h, 1.0 * (m.g.y[2] - m.g.y[1]));
  }
  EXPECT_EQ(file("Sensor_uHorizontal/xu1"), as_text(u));
  EXPECT_EQ(file("Sensor_vVertical/xv1"), as_text(v));
  EXPECT_EQ(file("Sensor_freeSurface/heig1"), as_text(h));
  EXPECT_GE(m.out.tnext_v_sensor, 0.375);
}

TEST_F(Records, SensorWithoutColumnIsSkippedWithOneWarning) {
  m.p.SENSOR_PRESSUREON = true;
  m.p.NUM_P_SENSOR = 2;
  m.z.fscol[1] = 3;  // sensor 2 has no column
  m.p.TEND_P_SENSOR = 10.0;
  create_directory("Sensor_p");
  for (double t : {0.25, 0.5}) {
    at(t);
    sensor_records(m);
  }
  EXPECT_TRUE(exists("Sensor_p/p1"));
  EXPECT_FALSE(exists("Sensor_p/p2"));
  const std::string log = file("mesh_info.out");
  EXPECT_NE(log.find("sensor 2"), std::string::npos);
  EXPECT_EQ(log.find('\n'), log.size() - 1);  // one line
}

TEST_F(Records, PaddleRecordEveryCycleFromTheFirst) {
  m.p.SENSOR_DYNAMICPADDLEON = true;
  m.p.WAVE_TYPE = "dynamic-paddle";
  parse_options(m.p);
  m.p.WRITEBIN_DP = true;
  m.run.ipaddle = 1;  // the column in front of the paddle is 3
  m.f.F(3, 2) = 1.0;
  m.run.xpaddle = 0.05, m.run.upaddle = 0.5, m.run.paddle_force = 12.0, m.run.paddle_power = 6.0;
  for (double t : {0.0, 0.05}) {
    at(t, 0);
    paddle_record(m);
  }
  std::vector<std::byte> b;
  for (double t : {0.0, 0.05})
    for (double v : {t, 0.1, 0.05, 0.5, 12.0, 6.0}) put_r8(b, v);
  EXPECT_EQ(file("DynamicPaddle/heig_at_wave_paddle.dat"), as_text(b));

  m.p.WAVE_TYPE = "none";  // a fixed generation side: no paddle record
  parse_options(m.p);
  at(0.1);
  paddle_record(m);
  EXPECT_EQ(file("DynamicPaddle/heig_at_wave_paddle.dat").size(), b.size());
}

// ---------------------------------------------------------------------------
// Zones

TEST_F(Records, ZonePressureTextHeaderOnlyInTheFirstCycle) {
  open_zone_pressure(false);
  m.z.zp_right.add(2, 2, m.g.ij(2, 2));  // written to "Pressure_left"
  m.z.zp_right.add(3, 2, m.g.ij(2, 3));
  m.f.p(2, 2) = 0.1, m.f.p(2, 3) = 2.5;
  at(0.0, 0);
  zone_pressure_records(m);
  at(0.1, 0);  // t past delt: no longer the first cycle
  zone_pressure_records(m);
  EXPECT_EQ(file("ZonePressure/Pressure_left.out"),
            "   2     0.100000     0.100000\n"
            "   2     0.100000     0.200000\n"
            "     0.000000     0.100000     2.500000\n"
            "     0.100000     0.100000     2.500000\n");
  // An empty list: the counts alone, then the times alone.
  EXPECT_EQ(file("ZonePressure/Pressure_top.out"), "   0\n   0\n     0.000000\n     0.100000\n");
}

TEST_F(Records, ZonePressureStreamLayoutAndNoHeaderAfterARestart) {
  open_zone_pressure(true);
  m.z.zp_left.add(2, 4, m.g.ij(4, 2));  // written to "Pressure_right"
  m.f.p(4, 2) = -3.0;
  at(0.0, 0);
  zone_pressure_records(m);
  std::vector<std::byte> b;
  put_i4(b, 1), put_r4(b, static_cast<float>(m.g.x[4]));
  put_i4(b, 1), put_r4(b, static_cast<float>(m.g.y[2]));
  put_r8(b, 0.0), put_r4(b, -3.0f);
  EXPECT_EQ(file("ZonePressure/Pressure_right.dat"), as_text(b));

  // A resumed run: iter is 0 but t is past the first step.
  Model r;
  r.console = &console;
  r.p.DELT = 0.05;
  test::make_tiny_model(r, 5, 4);
  r.p.ZONEPRESSUREON = r.p.WRITEBIN_ZONEPRESSURE = true;
  r.p.TEND_ZONEPRESSURE = 10.0;
  for (int s = 0; s < 4; ++s)
    r.out.zone_pressure[s].open("resumed" + std::to_string(s) + ".dat", std::ios::binary);
  r.run.t = 2.0, r.run.iter = 0;
  zone_pressure_records(r);
  for (auto& f : r.out.zone_pressure) f.close();
  std::vector<std::byte> time;
  put_r8(time, 2.0);
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ(file("resumed" + std::to_string(s) + ".dat"), as_text(time));
}

TEST_F(Records, RunupAndDischargeStreamLayouts) {
  Params& p = m.p;
  p.ZONERUNUPON = p.WRITEBIN_ZONERUNUP = true;
  p.ZONEQON = p.WRITEBIN_ZONEQ = true;
  p.TEND_ZONERUNUP = p.TEND_ZONEQ = 10.0;
  m.out.zone_runup.open("run-up.dat", std::ios::binary);
  m.out.zone_q.open("q.dat", std::ios::binary);
  m.z.zr_cells.add(2, 3, m.g.ij(3, 2));
  m.z.zr_cells.add(3, 3, m.g.ij(3, 3));
  m.g.AC(3, 3) = 1.0e-6;  // nearly closed: shows F * AC
  m.f.F(3, 2) = 0.75, m.f.F(3, 3) = 0.5;
  m.z.zq_range = {2, 2, 2, 3};
  m.z.zq_cells = {m.g.ij(2, 2), m.g.ij(2, 3)};
  m.z.zq_face_i = {2, 2, 2};
  m.z.zq_face_j = {2, 3, 4};
  m.f.F(2, 2) = 1.0, m.f.U(2, 2) = 0.5;
  m.f.F(2, 3) = 0.5, m.f.U(2, 3) = 0.25, m.g.AC(2, 3) = 1.0e-6;
  at(0.0, 0);
  zone_runup_records(m);
  zone_q_records(m);
  m.out.zone_runup.close();
  m.out.zone_q.close();

  std::vector<std::byte> r;
  put_i4(r, 2), put_r4(r, 0.2f), put_r4(r, 0.2f);
  put_i4(r, 2), put_r4(r, 0.1f), put_r4(r, 0.2f);
  put_r8(r, 0.0), put_r4(r, 0.75f), put_r4(r, static_cast<float>(0.5 * 1.0e-6));
  EXPECT_EQ(file("run-up.dat"), as_text(r));

  std::vector<std::byte> q;
  put_r8(q, 0.0), put_i4(q, 3);
  for (int k = 0; k < 3; ++k) put_r4(q, 0.1f);
  put_r8(q, 0.0), put_i4(q, 1);  // one column
  for (int j : {2, 3, 4}) put_r4(q, static_cast<float>(m.g.y[j]));
  put_r8(q, 0.0), put_r4(q, 0.5f), put_r4(q, static_cast<float>(0.5 * 0.25 * 1.0e-6));
  put_r8(q, 0.0), put_r4(q, 0.5f), put_r4(q, static_cast<float>(0.25 * 1.0e-6));
  EXPECT_EQ(file("q.dat"), as_text(q));
}

TEST_F(Records, DischargeTextHeaderIsAFreeFormatList) {
  m.p.ZONEQON = true;
  m.p.TINIT_ZONEQ = 1.0;  // header only
  m.out.zone_q.open("q.out");
  m.z.zq_range = {2, 3, 2, 2};
  m.z.zq_face_i = {2, 2, 3, 3};
  m.z.zq_face_j = {2, 3, 2, 3};
  at(0.0, 0);
  zone_q_records(m);
  EXPECT_EQ(file("q.out"), " 0.0 4 0.1 0.1 0.2 0.2\n 0.0 2 0.1 0.2 0.1 0.2\n");
}

// ---------------------------------------------------------------------------
// Envelope and fluid volume

TEST_F(Records, EnvelopeFirstUpdateIsFThenMaxMinAndMean) {
  Params& p = m.p;
  p.ENVELOPEON = true;
  p.WRITEBIN_ENVELOPE = true;
  p.TINIT_ENVELOPE = 0.0, p.TEND_ENVELOPE = 0.2, p.FREQ_ENVELOPE = 0.1;
  allocate_output_fields(m);
  create_directory("Envelope");
  m.z.env_range = {2, 3, 2, 2};  // cells (2,2), (3,2)
  auto update = [&](double t, double f22, double f32) {
    m.f.F(2, 2) = f22, m.f.F(3, 2) = f32;
    at(t);
    envelope_update(m);
  };
  auto values = [](std::initializer_list<double> v) {
    std::vector<std::byte> b;
    for (double x : v) put_r8(b, x);
    return as_text(b);
  };
  update(0.0, 0.25, 1.0);
  EXPECT_EQ(file("Envelope/upper_env.dat"), values({0.25, 1.0}));
  EXPECT_EQ(file("Envelope/lower_env.dat"), values({0.25, 1.0}));
  EXPECT_EQ(file("Envelope/MWL.dat"), values({0.25, 1.0}));
  update(0.05, 0.0, 0.0);  // not due
  update(0.1, 0.75, 0.5);
  update(0.2, 0.5, 0.0);  // inclusive end: the last update
  EXPECT_EQ(file("Envelope/upper_env.dat"), values({0.75, 1.0}));
  EXPECT_EQ(file("Envelope/lower_env.dat"), values({0.25, 0.0}));
  EXPECT_EQ(file("Envelope/MWL.dat"), values({1.5 / 3.0, 1.5 / 3.0}));
  EXPECT_TRUE(m.os.env_done);
  update(0.3, 1.0, 1.0);
  EXPECT_EQ(m.os.env_count, 3);

  // Text files: one value per line.
  m.os.env_count = 0, m.os.env_done = false, m.out.tnext_envelope = 0.0;
  p.WRITEBIN_ENVELOPE = false;
  update(0.1, 0.5, 1.0);
  EXPECT_EQ(file("Envelope/MWL.txt"), " 0.5\n 1.0\n");
}

TEST_F(Records, FluidVolumeWeightsPorousCellsAndSkipsThePeriodicColumn) {
  test::fill_rows(m, 2);  // row 2 full: 3 interior cells of 0.1 x 0.1
  EXPECT_NEAR(fluid_volume(m), 0.03, 1e-15);
  m.g.porous_model = 1;
  m.g.matid(2, 2) = 2;
  m.g.Porosity(2, 2) = 0.4;
  m.g.AC(3, 2) = 0.5;
  EXPECT_NEAR(fluid_volume(m), 0.01 * (0.4 + 0.5 + 1.0), 1e-15);
  m.p.KR = kSidePeriodic;  // column imax-1 = 4 repeats column 2
  EXPECT_NEAR(fluid_volume(m), 0.01 * (0.4 + 0.5), 1e-15);
}

TEST_F(Records, NewCycleRecordsKeepTheVolumeAtTimeZeroAndLogTheCycle) {
  test::fill_rows(m, 2);
  at(0.0, 0);
  write_cycle_records(m);
  EXPECT_NEAR(m.out.volume0, 0.03, 1e-15);
  test::fill_rows(m, 3);
  at(0.05, 3);
  write_cycle_records(m);
  EXPECT_NEAR(m.out.volume0, 0.03, 1e-15);  // only t = 0 sets it
  // Per call: the cycle line, then the empty line of the information records.
  const std::string log = file("mesh_info.out");
  EXPECT_EQ(log.substr(0, 15), "  iter =     0 ");
  EXPECT_NE(log.find("\n\n  iter =     3 "), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 2), "\n\n");
}

}  // namespace
}  // namespace tessola
