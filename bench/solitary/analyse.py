#!/usr/bin/python3
"""Celerity and height of a solitary wave from the free-surface gauges.

    analyse.py RUN_DIR HEIGHT DEPTH

The crest time at each gauge is the vertex of the parabola through the
highest sample and its two neighbours; the celerity between two gauges is
their distance over the difference of crest times."""
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "post"))
from tessola_post import records  # noqa: E402
from tessola_post.analysis import crest  # noqa: E402


def main(argv):
    run = Path(argv[1])
    H, h = float(argv[2]), float(argv[3])
    case = (run / "case.nml").read_text()
    xs = [float(v) for v in case.split("XOUT_FS")[1].split("\n")[0].strip(" =").split(",")]
    c_th = np.sqrt(9.81 * (h + H))
    print(f"sqrt(g(h+H)) = {c_th:.4f} m/s")
    rows = []
    for n, x in enumerate(xs, 1):
        g = records.read_gauge(run / "Sensor_freeSurface" / f"heig{n}")
        tc, top = crest(g.t, g.h)
        rows.append((x, tc, top - h))
        print(f"x = {x:5.2f} m ({x / h:5.1f} h): crest at {tc:.4f} s, height {top - h:.5f} m "
              f"({100 * ((top - h) / H - 1):+.1f} %)")
    for (x0, t0, _), (x1, t1, _) in zip(rows[:-1], rows[1:]):
        c = (x1 - x0) / (t1 - t0)
        print(f"{x0:5.2f} -> {x1:5.2f} m: c = {c:.4f} m/s ({100 * (c / c_th - 1):+.1f} %)")
    x0, t0, a0 = rows[0]
    far = [r for r in rows if r[0] - x0 >= 20 * h - 1e-9]
    if far:
        x1, t1, a1 = far[0]
        c = (x1 - x0) / (t1 - t0)
        print(f"over {x1 - x0:.2f} m = {(x1 - x0) / h:.0f} depths: c = {c:.4f} m/s "
              f"({100 * (c / c_th - 1):+.1f} %), height {a0:.5f} -> {a1:.5f} m "
              f"({100 * (a1 / a0 - 1):+.1f} %)")


if __name__ == "__main__":
    main(sys.argv)
