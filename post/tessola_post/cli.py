"""tessola-post COMMAND RUN_DIR [options]: pictures, numbers and files from
a finished (or running) case directory."""

import argparse
import sys
import time
from collections.abc import Sequence
from pathlib import Path

from .errors import FormatError


def _out(args, run, default):
    return Path(args.output) if args.output else run.dir / default


def cmd_report(args: argparse.Namespace) -> None:
    from .report import write_report
    t0 = time.process_time()
    path, seconds = write_report(args.run_dir, args.case, args.output)
    print(f"{path}  ({seconds:.1f} s, {time.process_time() - t0:.1f} s of CPU)")


def cmd_vtk(args: argparse.Namespace) -> None:
    from . import paraview
    from .run import Run
    run = Run(args.run_dir, args.case)
    print(paraview.write_run(run, args.output))


def cmd_gauges(args: argparse.Namespace) -> None:
    from . import plots
    from .run import Run
    run = Run(args.run_dir, args.case)
    print(plots.save(plots.figure_gauges(run), _out(args, run, "gauges.png")))


def cmd_mesh(args: argparse.Namespace) -> None:
    from . import plots
    from .run import Run
    run = Run(args.run_dir, args.case)
    print(plots.save(plots.figure_mesh(run), _out(args, run, "mesh.png")))


def cmd_frame(args: argparse.Namespace) -> None:
    from . import plots
    from .run import Run
    run = Run(args.run_dir, args.case)
    r = plots.FrameRenderer(run, args.field)
    k = r.vof.at(args.time) if args.time is not None else args.index
    if not -len(r.vof.t) <= k < len(r.vof.t):
        raise ValueError(f"there are {len(r.vof.t)} snapshots; no index {k}")
    print(plots.save(r.draw(k), _out(args, run, "frame.png")))


def cmd_animate(args: argparse.Namespace) -> None:
    from . import animation
    from .run import Run
    run = Run(args.run_dir, args.case)
    frames, times = animation.render_frames(run, args.field)
    out = _out(args, run, "free_surface.gif")
    if out.suffix.lower() in (".html", ".htm"):
        print(animation.write_html_player(frames, times, out, run.title))
    else:
        print(animation.write_gif(frames, out))


def cmd_zones(args: argparse.Namespace) -> None:
    from . import plots
    from .run import Run
    run = Run(args.run_dir, args.case)
    made = []
    for name, fn in (("zone_pressure", plots.figure_zone_pressure), ("runup", plots.figure_runup),
                     ("discharge", plots.figure_discharge), ("envelope", plots.figure_envelope)):
        try:
            fig = fn(run)
        except ValueError as e:
            print(f"  ({e})")
            continue
        made.append(plots.save(fig, run.dir / f"{name}.{args.format}"))
    for p in made:
        print(p)


def cmd_waves(args: argparse.Namespace) -> None:
    import numpy as np

    from . import analysis
    from .run import Run
    run = Run(args.run_dir, args.case)
    gauges = run.gauges()
    pos = run.gauge_positions()
    head = ("gauge", "x", "waves", "H1/3", "Hmax", "Tmean", "Hm0", "Tp", "mean level")
    print(("{:>6} {:>8} {:>6}" + " {:>10}" * 6).format(*head))
    for n, g in gauges.items():
        sel = g.t >= args.start
        eta = analysis.elevation(g.h, args.depth)
        s = analysis.wave_stats(g.t[sel], eta[sel])
        x = pos[n - 1] if n - 1 < len(pos) else float("nan")
        print(f"{n:>6} {x:>8.4g} {s.n_waves:>6} {s.H_13:>10.4g} {s.H_max:>10.4g} "
              f"{s.T_mean:>10.4g} {s.Hm0:>10.4g} {s.Tp:>10.4g} {s.mean_level:>10.4g}")
    if args.reflection:
        nums = [int(v) for v in args.reflection.split(",")]
        if len(nums) not in (2, 3) or any(n not in gauges for n in nums):
            raise ValueError("--reflection takes two or three gauge numbers, e.g. 1,2,3")
        t = gauges[nums[0]].t
        sel = t >= args.start
        etas = [np.interp(t, gauges[n].t, analysis.elevation(gauges[n].h, args.depth))[sel]
                for n in nums]
        depth = args.depth if args.depth is not None else float(gauges[nums[0]].h[0])
        r = analysis.separate(t[sel], etas, [pos[n - 1] for n in nums], depth)
        print(f"incident Hm0 {r.Hm0_incident:.4g} m, reflected Hm0 {r.Hm0_reflected:.4g} m, "
              f"reflection coefficient {r.Kr:.3f} (gauges {args.reflection}, depth {depth:g} m)")


def cmd_validate(args: argparse.Namespace) -> None:
    from . import validation
    out = args.output or str(Path(args.case_dir) / "run" / args.level)
    factors = [float(f) for f in args.factors.split(",")] if args.factors else None
    v = validation.validate(args.case_dir, args.level, out, args.work, factors, args.reuse)
    print(v.line())
    for k, x in v.reported.items():
        print(f"  {k}: {validation.format_figure(x)}")
    if not v.passed:
        raise SystemExit(1)


def cmd_validation_report(args: argparse.Namespace) -> None:
    from . import validation
    print(validation.write_report(args.report_dir))


def main(argv: Sequence[str] | None = None) -> int:
    ap = argparse.ArgumentParser(prog="tessola-post", description=__doc__)
    sub = ap.add_subparsers(dest="command", required=True)

    def add(name, fn, help_text, output=True):
        p = sub.add_parser(name, help=help_text)
        p.add_argument("run_dir", help="the case directory of the run")
        p.add_argument("--case", help="the case file, when the directory holds several")
        if output:
            p.add_argument("-o", "--output", help="output file (.png or .svg) or directory")
        p.set_defaults(fn=fn)
        return p

    add("report", cmd_report, "RUN_DIR/report/index.html: the run report page")
    add("vtk", cmd_vtk, "RUN_DIR/vtk/fields.pvd and one .vtr per snapshot, for ParaView")
    add("gauges", cmd_gauges, "plot of the gauge records")
    add("mesh", cmd_mesh, "picture of the mesh, structures, gauges and zones")
    p = add("frame", cmd_frame, "one snapshot: the free surface, optionally a field")
    p.add_argument("--time", type=float, help="the snapshot nearest to this time")
    p.add_argument("--index", type=int, default=-1, help="snapshot number (default: the last)")
    p.add_argument("--field", choices=["velocity", "pressure", "k", "vorticity"])
    p = add("animate", cmd_animate, "animated GIF (or .html player) of the free surface")
    p.add_argument("--field", choices=["velocity", "pressure", "k", "vorticity"])
    p = add("zones", cmd_zones, "plots of the zone records and the envelope", output=False)
    p.add_argument("--format", choices=["png", "svg"], default="png")
    p = add("waves", cmd_waves, "wave statistics of the gauges (and reflection)", output=False)
    p.add_argument("--start", type=float, default=0.0, help="leave out the records before")
    p.add_argument("--depth", type=float, help="still-water depth (default: first record)")
    p.add_argument("--reflection", help="two or three gauge numbers, e.g. 1,2,3")
    p = sub.add_parser("validate", help="one validation case: figure against its acceptance")
    p.add_argument("case_dir", help="a case directory of validation/")
    p.add_argument("--level", choices=["coarse", "full"], default="full")
    p.add_argument("-o", "--output", help="directory of its figures and result.json")
    p.add_argument("--work", help="directory of its runs (default: OUTPUT/runs)")
    p.add_argument("--factors", help="run only these cell-size factors of the level, e.g. 2,1")
    p.add_argument("--reuse", action="store_true",
                   help="measure the runs already in the work directory when their inputs match")
    p.set_defaults(fn=cmd_validate)
    p = sub.add_parser("validation-report", help="index.html of the validation results")
    p.add_argument("report_dir", help="directory holding one result folder per case")
    p.set_defaults(fn=cmd_validation_report)
    args = ap.parse_args(argv)
    try:
        args.fn(args)
    except (FormatError, ValueError, OSError, RuntimeError) as e:
        print(f"tessola-post: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
