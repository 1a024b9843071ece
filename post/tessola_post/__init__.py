"""tessola-post: readers of every TESSOLA output, wave analysis, plots,
ParaView files and the run report.

The readers return numpy arrays with their times and positions:

    from tessola_post import Run
    run = Run("examples/dam-break/run")
    run.mesh                      # Mesh: x, y faces, AC, AR, AT, F, matid ...
    run.snapshots("vof")          # Snapshots: t, values[time, row, column]
    run.gauges()                  # {n: Gauge(t, h)}
    run.zone_pressure("left")     # ZonePressure: x, y, t, p[time, entry]

and the file-level readers live in ``mesh``, ``snapshots``, ``records``,
``logs`` and ``waveinput``.
"""

from .errors import FormatError  # noqa: F401
from .run import Run  # noqa: F401
