"""Results read with tessola-post's readers and wave analysis: wave heights at a gauge, the
peak horizontal force on a zone face, the highest run-up and the volume through a column of
the discharge zone.

tessola_post is a package of the same distribution (the launcher puts its folder on the path
in the checkout); it needs numpy and scipy, so it is imported only when a campaign asks for one
of these quantities.
"""

import math
from typing import Any


def _post():
    try:
        from tessola_post import analysis, plots
        from tessola_post.run import Run
    except ImportError as e:
        raise RuntimeError(f"tessola-post cannot be loaded: {e}")
    return Run, analysis, plots


def _window(t, r):
    import numpy as np
    t0 = float(r.get("t0", -math.inf))
    t1 = float(r.get("t1", math.inf))
    return (np.asarray(t) >= t0) & (np.asarray(t) <= t1)


def _open(run_dir, error):
    Run, analysis, plots = _post()
    from tessola_post import FormatError
    try:
        return Run(run_dir), analysis, plots, FormatError
    except FormatError as e:
        raise error(str(e))


def _wave(stat):
    def f(run_dir, r, error):
        run, analysis, _, FormatError = _open(run_dir, error)
        try:
            gauges = run.gauges()
        except FormatError as e:
            raise error(str(e))
        g = gauges.get(int(r["gauge"]))
        if g is None:
            raise error(f"no record of gauge {r['gauge']} in {run_dir}")
        # Elevation above the water at rest: the gauge's first record.
        eta = analysis.elevation(g.h)
        sel = _window(g.t, r)
        if sel.sum() < 3:
            raise error(f"gauge {r['gauge']}: fewer than 3 records in the time window")
        stats = analysis.wave_stats(g.t[sel], eta[sel])
        value = getattr(stats, stat)
        if not math.isfinite(value):
            raise error(f"gauge {r['gauge']}: no whole wave in the time window")
        return value
    return f


def force_max(run_dir: str, r: dict[str, Any], error: type[Exception]) -> float:
    """Peak horizontal force per unit width on the obstacle faces of a zone-pressure record:
    the pressures times their row heights, positive towards the obstacle."""
    run, _, plots, FormatError = _open(run_dir, error)
    try:
        zp = run.zone_pressure(r["face"])
        if zp is None:
            raise error(f"no ZonePressure/Pressure_{r['face']} record in {run_dir}")
        force = plots.zone_force(run, zp, 1 if r["face"] == "left" else -1)
    except (FormatError, ValueError) as e:
        raise error(str(e))
    sel = _window(zp.t, r)
    if not sel.any() or zp.p.shape[1] == 0:
        raise error(f"Pressure_{r['face']}: no face or no record in the time window")
    return float(force[sel].max())


def runup_max(run_dir: str, r: dict[str, Any], error: type[Exception]) -> float:
    """Highest top of a run-up cell holding at least half water."""
    import numpy as np
    run, _, _, FormatError = _open(run_dir, error)
    try:
        ru = run.runup()
    except FormatError as e:
        raise error(str(e))
    if ru is None or ru.fraction.shape[1] == 0:
        raise error(f"no run-up record in {run_dir}")
    sel = _window(ru.t, r)
    wet = ru.fraction[sel] >= 0.5
    if not wet.any():
        raise error("no run-up cell is wet in the time window")
    return float(np.max(np.where(wet, ru.y[None, :], -np.inf)))


def discharge_volume(run_dir: str, r: dict[str, Any], error: type[Exception]) -> float:
    """Volume per unit width through the right face of one column of the discharge zone (the
    time integral of its discharge, trapezoidal over the records): overtopping when the
    column stands behind the crest."""
    import numpy as np
    run, _, _, FormatError = _open(run_dir, error)
    try:
        q = run.discharge()
        if q is None:
            raise error(f"no ZoneQ record in {run_dir}")
        m = run.mesh
        j0 = m.row_with_top(q.face_y[0])
        dy = m.dy[j0 - 1:j0 - 1 + q.cells_per_column]
        flow = q.discharge(dy)
    except FormatError as e:
        raise error(str(e))
    c = int(r.get("column", 1))
    if not 1 <= c <= flow.shape[1]:
        raise error(f"the discharge zone has {flow.shape[1]} column(s), not {c}")
    sel = _window(q.t, r)
    t, v = q.t[sel], flow[sel, c - 1]
    if len(t) < 2:
        raise error("fewer than 2 discharge records in the time window")
    return float(np.sum(0.5 * (v[1:] + v[:-1]) * np.diff(t)))


# name -> (function, required keys, optional keys)
QUANTITIES = {
    "wave_h13": (_wave("H_13"), ("gauge",), ("t0", "t1")),
    "wave_hmax": (_wave("H_max"), ("gauge",), ("t0", "t1")),
    "wave_hm0": (_wave("Hm0"), ("gauge",), ("t0", "t1")),
    "wave_period": (_wave("T_mean"), ("gauge",), ("t0", "t1")),
    "force_max": (force_max, ("face",), ("t0", "t1")),
    "runup_max": (runup_max, (), ("t0", "t1")),
    "discharge_volume": (discharge_volume, (), ("column", "t0", "t1")),
}
