#!/usr/bin/python3
"""Wave heights along the flume, mean water level at the generator and the
reflection coefficient of a regular-wave run.

    analyse.py RUN_DIR HEIGHT PERIOD DEPTH [--mirror LENGTH]

Each gauge's mean zero-up-crossing height is taken over two windows: one
after the ramp and before the waves reflected from the far end could return
to the gauge, and the last ten periods (the steady state). The first window
ends when the full-height front, sent back by the start of the sponge layer
(`ISP2`, read with the face positions of "xc_info.out"), comes back to the
gauge; a gauge whose clean window holds fewer than three periods has no
early height (shown as "-") and does not count in the largest deviation. With --mirror the
gauge positions are measured from the right end (x' = LENGTH - x)."""
import re
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "post"))
from tessola_post import analysis, records  # noqa: E402


def main(argv):
    run = Path(argv[1])
    H, T, h = float(argv[2]), float(argv[3]), float(argv[4])
    mirror = float(argv[6]) if len(argv) > 6 and argv[5] == "--mirror" else None
    case = (run / "case.nml").read_text()
    xs = [float(v) for v in case.split("XOUT_FS")[1].split("\n")[0].strip(" =").split(",")]
    gauges = []
    for n, x in enumerate(xs, 1):
        g = records.read_gauge(run / "Sensor_freeSurface" / f"heig{n}")
        gauges.append((mirror - x if mirror else x, g.t, g.h - h))
    gauges.sort(key=lambda g: g[0])
    c = analysis.wavenumber(np.array([1.0 / T]), h)
    k = float(c[0])
    L = 2 * np.pi / k
    cg = 0.5 * (1 + 2 * k * h / np.sinh(2 * k * h)) * (L / T)
    tend = gauges[0][1][-1]
    ramp = 3.0
    xs = mirror - sponge_start(run, case, "ISP") if mirror else sponge_start(run, case, "ISP2")
    print(f"L = {L:.4f} m, group celerity {cg:.3f} m/s, run to t = {tend:.1f} s, "
          f"sponge from {xs:.2f} m from the generator")
    print(" x (m)   x/L   H early  (window)        H steady  (window)   MWL steady")
    worst = 0.0
    for x, t, eta in gauges:
        # The full-height front passes the gauge at ramp + x/cg; the window
        # starts two periods later and ends ten periods later or when that
        # front, reflected at the start of the sponge, is back at the gauge.
        t0 = ramp + x / cg + 2 * T
        t1 = min(t0 + 10 * T, ramp + (2 * xs - x) / cg, tend)
        early = window_height(t, eta, t0, t1) if t1 - t0 >= 3 * T else float("nan")
        late = window_height(t, eta, tend - 10 * T, tend)
        mwl = float(np.mean(eta[(t >= tend - 10 * T)]))
        worst = max(worst, abs(late / H - 1))
        if np.isfinite(early):
            worst = max(worst, abs(early / H - 1))
            text = f"{early:.4f} ({t0:5.1f}-{t1:5.1f})"
        else:
            text = f"  -    (clean {max(t1 - t0, 0.0):3.1f} s) "
        print(f"{x:6.2f}  {x / L:5.2f}  {text}  {late:.4f} "
              f"({tend - 10 * T:5.1f}-{tend:5.1f})  {mwl:+.5f}")
    print(f"largest deviation from H = {H}: {100 * worst:.1f} %")
    x0, t, eta = gauges[0]
    for a, b in ((ramp + 2 * T, tend), (tend - 10 * T, tend)):
        sel = (t >= a) & (t <= b)
        print(f"MWL at the generator gauge (x = {x0} m), {a:.1f}-{b:.1f} s: "
              f"{float(np.mean(eta[sel])):+.5f} m = {100 * float(np.mean(eta[sel])) / H:+.1f} % of H")
    # Three gauges between one and three metres from the generator.
    sel3 = [g for g in gauges if 0.9 <= g[0] <= 3.1][:3]
    if len(sel3) == 3:
        a, b = tend - 16 * T, tend
        ts = sel3[0][1]
        m = (ts >= a) & (ts <= b)
        r = analysis.reflection_three_gauges(
            ts[m], [g[2][m] for g in sel3], [g[0] for g in sel3], h,
            fmin=0.7 / T, fmax=1.3 / T)
        print(f"reflection coefficient (gauges at {[g[0] for g in sel3]} m, {a:.0f}-{b:.0f} s): "
              f"Kr = {r.Kr:.3f}, incident H = {r.Hm0_incident:.4f} m")


def sponge_start(run, case, key):
    """The inner edge of the sponge, xi(key + 1) for key ISP2 (right) or ISP
    (left), from the face positions x(i) of "xc_info.out" (line i)."""
    m = re.search(rf"\b{key}\s*=\s*(\d+)", case)
    n = int(m.group(1))
    x = [float(v) for v in (run / "xc_info.out").read_text().split()]
    return 0.5 * (x[n - 1] + x[n])


def window_height(t, eta, a, b):
    sel = (t >= a) & (t <= b)
    if sel.sum() < 10:
        return float("nan")
    w = analysis.zero_crossing(t[sel], eta[sel] - np.mean(eta[sel]))
    return float(np.mean(w.heights)) if len(w.heights) else float("nan")


if __name__ == "__main__":
    main(sys.argv)
