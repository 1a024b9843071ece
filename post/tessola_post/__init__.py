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
``logs`` and ``waveinput``. The parameter-file reader, ``namelist``, needs
nothing beyond the standard library: tessola-campaign reads its files with it.
"""

from typing import TYPE_CHECKING, Any

from .errors import FormatError

if TYPE_CHECKING:
    from .run import Run

__all__ = ["FormatError", "Run"]


def __getattr__(name: str) -> Any:
    # Run needs numpy, which importing the package for its parameter-file reader must not
    # pull in, so it is loaded on first use.
    if name == "Run":
        from .run import Run
        return Run
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
