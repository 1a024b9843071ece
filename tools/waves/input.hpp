// The description read by tessola-waves, in the parameter-group syntax of the
// case file:
//
//   &WAVES      THEORY, HEIGHT, PERIOD, DEPTH, DURATION, choose_time_step, RAMP,
//               CURRENT, GAMMA, SEED, N_COMPONENTS, RANDOM_AMPLITUDE,
//               FOCUS_TIME, FOCUS_X, ORDER (solitary: 1 or 3; cnoidal: 1 to
//               5, default 5), RECORD_FILE, F_MAX (THEORY = 'file')
//   &GENERATOR  KIND, MESH_FILE, SIDE, PADDLE_BEGIN, PLOTS, PADDLE_ORDER (2:
//               second-order piston motion for regular waves)
//
// and the generating column of the mesh it names. Every fault is an IoError
// naming the file and the key.
#pragma once

#include <string>
#include <vector>

namespace tessola::waves {

struct WaveInput {
  std::string file;
  std::string theory;
  double height = 0, period = 0, depth = 0;               // depth 0: measured from the mesh
  double duration = 60.0, time_step = 0.01, ramp = -1.0;  // ramp < 0: two periods
  std::string current = "mass";
  double gamma = 3.3;
  int seed = 1, n_components = 256;
  bool random_amplitude = false;
  double focus_time = -1.0, focus_x = 0.0;  // focus_time < 0: half the record
  int order = 3;
  std::string record_file;
  double f_max = 0.0;  // 0: four times the peak frequency

  std::string kind = "static";
  std::string mesh_file = "Mesh.mes";
  std::string side = "left";
  double paddle_begin = 0.0;
  bool plots = true;
  int paddle_order = 1;
  bool absorbing = false;  // the paddle runs with active absorption (AA1 = 1)
};

WaveInput read_wave_input(const std::string& path);
WaveInput parse_wave_input(const std::string& text, const std::string& file);

// The mesh rows of the generating column: centre heights above the still-
// water level, closed or not, and the depth the column holds.
struct GeneratingColumn {
  int jmax = 0;
  std::vector<double> z;     // z[j], j = 1..jmax (element 0 unused)
  std::vector<bool> closed;  // closed cells of the column (and the ring row 1)
  std::vector<double> dz;    // row heights
  double level = 0;          // still-water level (mesh y)
  double depth = 0;          // water the column holds
  double x_face = 0;         // x of the generating face
};

// Reads the mesh and measures the generating column (first interior column
// for SIDE = 'left', last for 'right'). Throws IoError when the mesh cannot be
// read or the column holds no water.
GeneratingColumn read_generating_column(const std::string& mesh_file, const std::string& side);

}  // namespace tessola::waves
