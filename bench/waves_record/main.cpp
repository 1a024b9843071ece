// Writes a 30-minute JONSWAP record (0.01 s step) for a generating column of
// 200 rows, half of them under water, and prints the wall time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "waves/sea_state.hpp"
#include "waves/series.hpp"

int main() {
  namespace w = tessola::waves;
  const double h = 0.5, dy = 0.005;
  w::GeneratingColumn col;
  col.jmax = 200;
  col.z.assign(201, 0.0), col.dz.assign(201, dy), col.closed.assign(201, false);
  for (int j = 1; j <= 200; ++j) col.z[j] = -h + (j - 1.5) * dy;
  col.closed[1] = true;
  const auto t0 = std::chrono::steady_clock::now();
  w::SeaState ss;
  ss.Hm0 = 0.1, ss.Tp = 2.0, ss.h = h, ss.duration = 1800.0, ss.n = 256;
  const w::ComponentSet c = w::irregular_components(ss, w::Current::mass);
  w::SeriesSource src;
  src.components = &c, src.h = h, src.ramp = 4.0;
  const std::filesystem::path dir =
      std::filesystem::path(std::getenv("TESSOLA_BENCH_DIR")
                                ? std::getenv("TESSOLA_BENCH_DIR")
                                : std::filesystem::temp_directory_path().string()) /
      "tessola-bench-waves";
  std::filesystem::create_directories(dir);
  w::write_surface_files(dir.string(), src, col, 1800.0, 0.01, 2.0);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("30-minute JONSWAP record, 180001 records x 200 rows: %.2f s\n", s);
  std::filesystem::remove_all(dir);
  return 0;
}
