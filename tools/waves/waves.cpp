#include "waves/waves.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "common/errors.hpp"
#include "waves/input.hpp"
#include "waves/paddle.hpp"
#include "waves/report.hpp"
#include "waves/sea_state.hpp"
#include "waves/series.hpp"
#include "waves/svg.hpp"
#include "waves/theory.hpp"

namespace tessola::waves {
namespace {

std::string num(double v, int digits = 7) {
  std::ostringstream s;
  s.precision(digits);
  s << v;
  return s.str();
}

// Reads a two-column record (time, elevation), uniformly sampled.
void read_record(const std::string& path, std::vector<double>& t, std::vector<double>& eta) {
  std::ifstream f(path);
  if (!f) throw IoError(path, "cannot be opened");
  std::string line;
  long long no = 0;
  while (std::getline(f, line)) {
    ++no;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#' || line[first] == '!') continue;
    std::istringstream ls(line);
    double a, b;
    if (!(ls >> a >> b) || !std::isfinite(a) || !std::isfinite(b))
      throw IoError(path,
                    "line " + std::to_string(no) + ": expected two numbers, time and elevation");
    t.push_back(a), eta.push_back(b);
    if (t.size() > 20000000) throw IoError(path, "more than 2e7 samples");
  }
  if (t.size() < 8) throw IoError(path, "a record needs at least 8 samples");
  const double dt = (t.back() - t.front()) / (t.size() - 1);
  if (!(dt > 0.0)) throw IoError(path, "times must increase");
  for (std::size_t i = 1; i < t.size(); ++i)
    if (std::fabs(t[i] - t[i - 1] - dt) > 1e-6 * dt + 1e-9)
      throw IoError(path, "line of sample " + std::to_string(i + 1) +
                              ": the record must be sampled at a uniform step");
}

struct Built {
  std::unique_ptr<RegularWave> regular;
  std::unique_ptr<SolitaryWave> solitary;
  std::unique_ptr<ComponentSet> comp;
  double XXT = 0;
};

[[noreturn]] void refuse(const WaveInput& in, const std::string& what) {
  throw IoError(in.file, what);
}

Built build(WaveInput& in, double h, std::ostream& out) {
  Built b;
  const Current cur = in.current == "mass" ? Current::mass : Current::eulerian;
  const std::string& th = in.theory;
  auto print_params = [&](const WaveParameters& p) {
    out << " kh = " << num(p.kh) << ", H/L = " << num(p.steepness)
        << ", H/h = " << num(p.relative_height) << ", Ursell number HL^2/h^3 = " << num(p.ursell)
        << "\n";
    out << " chart of wave theories: h/(gT^2) = " << num(h / (kGravity * p.T * p.T), 4)
        << ", H/(gT^2) = " << num(p.H / (kGravity * p.T * p.T), 4) << ": '" << fitting_theory(p)
        << "' region; breaking height (Miche) " << num(p.breaking_height, 5) << " m\n";
    for (const std::string& w : range_warnings(th, p)) out << " " << w << "\n";
  };
  if (th == "linear" || th == "stokes2" || th == "stokes5" || th == "stream" || th == "cnoidal") {
    const WaveParameters p0 = wave_parameters(h, in.height, in.period);
    if (in.height > p0.breaking_height)
      refuse(in, "&WAVES: HEIGHT = " + num(in.height) + " m is above the breaking limit " +
                     num(p0.breaking_height, 5) + " m (Miche) for this period and depth");
    RegularWave w;
    try {
      if (th == "linear")
        w = linear_wave(h, in.height, in.period, cur);
      else if (th == "stokes2")
        w = stokes2_wave(h, in.height, in.period, cur);
      else if (th == "stokes5")
        w = stokes5_wave(h, in.height, in.period, cur);
      else if (th == "stream")
        w = stream_wave(h, in.height, in.period, cur);
      else
        w = cnoidal_wave(h, in.height, in.period, cur, in.order);
    } catch (const std::runtime_error& e) {
      refuse(in, "&WAVES: THEORY = '" + th + "': " + e.what());
    }
    out << " wave: " << th << (th == "cnoidal" ? " (order " + std::to_string(in.order) + ")" : "")
        << ", H = " << num(in.height) << " m, T = " << num(in.period) << " s, h = " << num(h)
        << " m\n";
    out << " celerity c = " << num(w.c) << " m/s, length L = " << num(w.L) << " m, crest "
        << num(w.crest) << " m, trough " << num(w.trough) << " m\n";
    out << " mean currents: Eulerian " << num(w.u1) << " m/s, mass transport " << num(w.u2)
        << " m/s\n";
    if (th == "stream")
      out << " stream function: " << w.terms << " Fourier terms, " << w.steps << " height steps\n";
    if (th == "cnoidal") {
      out << " cnoidal parameter m = 1 - " << num(w.m1);
      if (w.order > 1) out << ", depth under the trough " << num(w.ht) << " m";
      out << "\n";
    }
    print_params(wave_parameters(h, in.height, in.period, w.L));
    b.XXT = in.period;
    b.regular = std::make_unique<RegularWave>(w);
    if (th != "cnoidal") b.comp = std::make_unique<ComponentSet>(regular_components(w));
  } else if (th == "solitary") {
    if (in.height >= 0.78 * h)
      refuse(in, "&WAVES: HEIGHT = " + num(in.height) + " m: a solitary wave breaks at H/h = 0.78");
    SolitaryWave s = solitary_wave(h, in.height, in.order);
    const double X = solitary_half_length(s, 1e-3);
    s.x0 = -X;  // crest outside the flume, where the wave is 0.1 % of its height
    b.XXT = 2.0 * X / s.c;
    out << " wave: solitary ("
        << (in.order == 1 ? "first order, Boussinesq" : "third order, Grimshaw")
        << "), H = " << num(in.height) << " m, h = " << num(h) << " m, H/h = " << num(in.height / h)
        << "\n";
    out << " celerity c = " << num(s.c) << " m/s; crest " << num(X) << " m before the generator "
        << "at t = 0, passing it at t = " << num(X / s.c) << " s\n";
    b.solitary = std::make_unique<SolitaryWave>(s);
  } else {
    SeaState ss;
    ss.kind = th == "pm"    ? SpectrumKind::pm
              : th == "tma" ? SpectrumKind::tma
                            : SpectrumKind::jonswap;
    ss.Hm0 = in.height, ss.Tp = in.period, ss.gamma = th == "pm" ? 1.0 : in.gamma, ss.h = h;
    ss.n = in.n_components, ss.seed = static_cast<std::uint64_t>(in.seed);
    ss.random_amplitude = in.random_amplitude;
    ss.duration = in.duration;
    ComponentSet c;
    if (th == "focused") {
      c = focused_components(ss, in.height / 2.0, in.focus_time, in.focus_x, cur);
      out << " focused group (NewWave, JONSWAP gamma = " << num(ss.gamma) << "), linear crest "
          << num(in.height / 2.0) << " m at t = " << num(in.focus_time) << " s, " << num(in.focus_x)
          << " m from the generator\n";
    } else if (th == "file") {
      std::vector<double> t, eta;
      read_record(in.record_file, t, eta);
      double fmax = in.f_max;
      if (fmax == 0.0)
        fmax = in.period > 0.0 ? 4.0 / in.period : 0.25 * (t.size() - 1) / (t.back() - t.front());
      c = record_components(t, eta, h, fmax, cur);
      if (c.E.empty())
        refuse(in, "&WAVES: RECORD_FILE '" + in.record_file + "' holds no component below F_MAX");
      if (!(in.period > 0.0)) {
        std::size_t best = 0;
        for (std::size_t n = 1; n < c.E.size(); ++n)
          if (c.E[n] > c.E[best]) best = n;
        in.period = 2.0 * kPi / c.omega[best];
        if (in.time_step > in.period / 20.0)
          refuse(in, "&WAVES: TIME_STEP = " + num(in.time_step) +
                         " is larger than the record's peak period / 20");
      }
      double m0 = 0;
      for (double a : c.E) m0 += 0.5 * a * a;
      in.height = 4.0 * std::sqrt(m0);
      out << " measured record '" << in.record_file << "': " << t.size() << " samples, "
          << c.E.size() << " components, Hm0 = " << num(in.height) << " m\n";
    } else {
      const WaveParameters pp = wave_parameters(h, in.height, in.period);
      if (in.height > pp.breaking_height)
        refuse(in, "&WAVES: HEIGHT = " + num(in.height) + " m (Hm0) is above the breaking limit " +
                       num(pp.breaking_height, 5) + " m (Miche) at the peak period");
      c = irregular_components(ss, cur);
      out << " irregular sea: " << th << " spectrum, Hm0 = " << num(in.height)
          << " m, Tp = " << num(in.period) << " s"
          << (th == "pm" ? "" : ", gamma = " + num(ss.gamma)) << ", " << c.E.size()
          << " components, seed " << in.seed
          << (in.random_amplitude ? ", random amplitudes" : ", random phases") << "\n";
    }
    const WaveParameters p = wave_parameters(h, in.height, in.period);
    out << " peak wave: L = " << num(p.L) << " m, c = " << num(p.L / p.T) << " m/s\n";
    print_params(p);
    b.XXT = in.period;
    b.comp = std::make_unique<ComponentSet>(std::move(c));
  }
  return b;
}

void plots(const WaveInput& in, const Built& b, const SeriesSource& src,
           const GeneratingColumn* col, const PaddleRecord* pad, double h, std::ostream& out) {
  std::vector<Curve> panels;
  Curve e{"surface elevation at the generator (m)", {}, {}};
  GeneratingColumn flat;
  if (!col) {
    flat.jmax = 1, flat.z = {0, 1e9}, flat.closed = {true, true}, flat.dz = {0, 0};
    col = &flat;
  }
  const double step = std::max(in.time_step, in.duration / 4000.0);
  const SurfaceSeries s = surface_series(src, *col, in.duration, step);
  e.x = s.t, e.y = s.eta;
  panels.push_back(e);
  if (pad) {
    Curve d{"paddle displacement (m)", pad->t, pad->x};
    Curve v{"paddle velocity (m/s)", pad->t, pad->u};
    panels.push_back(d);
    panels.push_back(v);
  }
  write_text_file("waves.svg", plot_svg("tessola-waves: " + in.theory, "t (s)", panels));
  // Profile under the crest, read as a profile: z upwards, u across.
  Curve u{"level z above the still-water level (m) against u under the crest", {}, {}};
  double crest = 0;
  auto vel = [&](double z, double& uu) {
    double vv;
    if (b.regular)
      velocity_at(*b.regular, 0.0, z, uu, vv);
    else if (b.solitary)
      solitary_velocity(*b.solitary, 0.0, z, uu, vv);
  };
  if (b.regular)
    crest = b.regular->crest;
  else if (b.solitary)
    crest = b.solitary->H;
  if (b.regular || b.solitary) {
    for (int i = 0; i <= 100; ++i) {
      const double z = -h + (crest + h) * i / 100.0;
      double uu = 0;
      vel(z, uu);
      u.x.push_back(uu), u.y.push_back(z);
    }
    write_text_file("profile.svg", plot_svg("velocity under the crest", "u (m/s)", {u}, 560, 520));
    out << " wrote waves.svg, profile.svg\n";
  } else {
    out << " wrote waves.svg\n";
  }
}

}  // namespace

int run_waves(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: tessola-waves DESCRIPTION.nml\n";
    return 2;
  }
  try {
    WaveInput in = read_wave_input(args[0]);
    out << " tessola-waves: " << args[0] << "\n";
    const bool statik = in.kind != "piston", piston = in.kind != "static";
    std::unique_ptr<GeneratingColumn> col;
    if (statik || in.depth <= 0.0) {
      col = std::make_unique<GeneratingColumn>(read_generating_column(in.mesh_file, in.side));
      out << " mesh " << in.mesh_file << ": generating column on the " << in.side << " side, "
          << col->jmax << " rows, still-water level y = " << num(col->level) << " m, depth "
          << num(col->depth) << " m\n";
    }
    const double h = in.depth > 0.0 ? in.depth : col->depth;
    if (col && in.depth > 0.0 && std::fabs(col->depth - in.depth) > 0.01 * in.depth)
      out << " WARNING: DEPTH = " << num(in.depth) << " m but the generating column holds "
          << num(col->depth) << " m of water\n";
    Built b = build(in, h, out);

    SeriesSource src;
    src.components = b.comp.get();
    src.cnoidal = b.comp ? nullptr : b.regular.get();
    src.solitary = b.solitary.get();
    src.h = h;
    src.ramp = in.ramp;
    src.direction = in.side == "right" ? -1.0 : 1.0;
    if (statik) {
      write_surface_files("", src, *col, in.duration, in.time_step, b.XXT);
      out << " wrote eta_ext.in, u_ext.in, v_ext.in, info_ext.in: "
          << static_cast<long long>(std::floor(in.duration / in.time_step + 1e-9)) + 1
          << " records of " << num(in.time_step) << " s, " << col->jmax << " rows, ramp "
          << num(in.ramp) << " s\n";
    }
    PaddleRecord pad;
    if (piston) {
      if (b.solitary)
        pad = paddle_solitary(*b.solitary, in.duration, in.time_step);
      else if (!b.comp)
        pad = paddle_cnoidal(*b.regular, in.duration, in.time_step, in.ramp);
      else
        pad = paddle_components(*b.comp, in.duration, in.time_step, in.ramp, in.paddle_order,
                                in.absorbing);
      if (in.absorbing && b.comp && !b.comp->E.empty())
        out << " absorbing paddle: target motion of the first component scaled by "
            << num(absorbing_gain_factor(b.comp->k[0] * h, b.comp->omega[0], h))
            << " for the long-wave gain of the absorbing law\n";
      if (in.paddle_order == 2) {
        const double kh = b.comp->k[0] * h;
        out << " second-order paddle motion (Madsen): amplitude "
            << num(second_order_piston_amplitude(kh, 2.0 * b.comp->E[0], h))
            << " m at twice the wave frequency\n";
        if (kh > 1.0)
          out << " WARNING: kh = " << num(kh)
              << " > 1: the second-order paddle correction leaves out the evanescent modes, "
                 "which matter here\n";
      }
      write_paddle_file("wave_paddle.in", pad, src.direction);
      double lo = 0, hi = 0;
      for (double x : pad.x) lo = std::min(lo, x), hi = std::max(hi, x);
      out << " wrote wave_paddle.in: " << pad.t.size() << " records, stroke " << num(hi - lo)
          << " m (from " << num(src.direction * lo) << " to " << num(src.direction * hi)
          << " m about PADDLE_BEGIN = " << num(in.paddle_begin) << " m)\n";
    }
    if (in.plots) plots(in, b, src, col.get(), piston ? &pad : nullptr, h, out);
    return 0;
  } catch (const IoError& e) {
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace tessola::waves
