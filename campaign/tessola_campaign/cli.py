"""tessola-campaign: many cases from one base case, on Slurm or on the local cores."""

import argparse
import os
import sys
from collections.abc import Sequence

from . import campaign as campaign_file
from . import runner, slurm
from .campaign import CampaignError
from .collect import collect
from .prepare import prepare
from .status import case_states, to_run
from .store import SETTINGS, Prepared

USAGE = """\
tessola-campaign prepare CAMPAIGN.nml
tessola-campaign run (--local [-j N] | --slurm [--partition P] [--time T] [--mem M]
                     [--throttle K] [--account A]) [CAMPAIGN]
tessola-campaign status [CAMPAIGN]
tessola-campaign resume [--local [-j N] | --slurm ...] [CAMPAIGN]
tessola-campaign collect [CAMPAIGN]

CAMPAIGN is the campaign file or the directory it was prepared in (default: the current
directory)."""


def _open(where):
    """The prepared campaign named by a directory or by its campaign file."""
    where = where or "."
    if os.path.isfile(where) and not os.path.basename(where) == SETTINGS:
        c = campaign_file.read(where)
        return Prepared(c.directory)
    return Prepared(where)


def _warn(text):
    print(f"tessola-campaign: warning: {text}", file=sys.stderr)


def _add_run_options(p):
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--local", action="store_true", help="run on this machine's cores")
    mode.add_argument("--slurm", action="store_true", help="submit a Slurm job array")
    p.add_argument("-j", "--jobs", type=int, default=None,
                   help="local processes at once (default: the number of cores)")
    p.add_argument("--partition")
    p.add_argument("--time", dest="time_limit", help="time limit of each case (Slurm form)")
    p.add_argument("--mem", help="memory of each case, e.g. 2G")
    p.add_argument("--throttle", type=int, help="cases running at once on the cluster")
    p.add_argument("--account")
    p.add_argument("campaign", nargs="?")


def _mode_file(prep):
    return os.path.join(prep.dir, "state", "mode")


def _run(args, resume):
    prep = _open(args.campaign)
    mode = "slurm" if args.slurm else "local" if args.local else None
    if mode is None:
        if not resume:
            raise CampaignError("say where to run: --local or --slurm")
        try:
            with open(_mode_file(prep), encoding="ascii") as f:
                mode = f.read().strip()
        except OSError:
            raise CampaignError("the campaign has not been run yet: say --local or --slurm")
    if mode == "local" and any(v is not None for v in (args.partition, args.time_limit,
                                                       args.mem, args.throttle, args.account)):
        raise CampaignError("--partition, --time, --mem, --throttle and --account are Slurm "
                            "options")
    if mode == "slurm" and args.jobs is not None:
        raise CampaignError("-j is for local runs; the cluster's throttle is --throttle")
    names = to_run(prep, _warn)
    if not names:
        done = sum(1 for st in case_states(prep).values() if st.state == "done")
        print(f"nothing to run: {done} case(s) done, the others queued or running")
        return 0
    with open(_mode_file(prep), "w", encoding="ascii") as f:
        f.write(mode + "\n")
    if mode == "slurm":
        opts = slurm.options(prep, args.partition, args.time_limit, args.mem, args.throttle,
                             args.account)
        aid, cid = slurm.submit(prep, names, opts)
        print(f"submitted {len(names)} case(s) as job array {aid} and the collection job {cid}")
        print(f"array job: {aid}")
        print(f"collect job: {cid}")
        return 0
    jobs = args.jobs if args.jobs is not None else (os.cpu_count() or 1)
    if jobs < 1:
        raise CampaignError("-j needs at least 1")
    print(f"running {len(names)} case(s) on {jobs} local process(es)", flush=True)
    failed = runner.run_local(prep, names, jobs)
    collect(prep)
    if failed:
        print(f"{len(failed)} case(s) failed: {', '.join(failed)}; see "
              f"'tessola-campaign status', fix them and 'tessola-campaign resume'")
        return 1
    return 0


def _status(args):
    prep = _open(args.campaign)
    states = case_states(prep, _warn)
    width = max(len("case"), *(len(n) for n, _ in prep.cases))
    print(f"{'case':<{width}}  {'status':<8}  detail")
    counts: dict[str, int] = {}
    for name, _ in prep.cases:
        st = states[name]
        counts[st.state] = counts.get(st.state, 0) + 1
        print(f"{name:<{width}}  {st.state:<8}  {st.detail}".rstrip())
    order = ("done", "failed", "running", "pending")
    print(f"{len(prep.cases)} case(s): " +
          ", ".join(f"{counts.get(s, 0)} {s}" for s in order))
    return 0


def _run_case(args):
    prep = Prepared(args.directory)
    if args.index is not None:
        name = prep.case_by_index(args.index)
    elif args.case:
        name = args.case
        prep.index_of(name)
    else:
        raise CampaignError("run-case needs a case name or --index")
    return runner.run_case(prep, name)


def main(argv: Sequence[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="tessola-campaign", usage=USAGE,
                                     description=__doc__)
    sub = parser.add_subparsers(dest="command", metavar="COMMAND")
    p = sub.add_parser("prepare", help="write one directory per case and the manifest")
    p.add_argument("campaign_file")
    p = sub.add_parser("run", help="run the cases that are not done")
    _add_run_options(p)
    p = sub.add_parser("resume", help="run the failed and missing cases again")
    _add_run_options(p)
    p = sub.add_parser("status", help="pending / running / done / failed per case")
    p.add_argument("campaign", nargs="?")
    p = sub.add_parser("collect", help="summary table and plots")
    p.add_argument("campaign", nargs="?")
    p.add_argument("--no-plots", action="store_true")
    p = sub.add_parser("run-case", help="run one case (used by the job array and local runs)")
    p.add_argument("--index", type=int, help="the case's row in manifest.csv")
    p.add_argument("directory")
    p.add_argument("case", nargs="?")
    args = parser.parse_args(argv)
    try:
        if args.command == "prepare":
            prepare(campaign_file.read(args.campaign_file))
            return 0
        if args.command in ("run", "resume"):
            return _run(args, resume=args.command == "resume")
        if args.command == "status":
            return _status(args)
        if args.command == "collect":
            collect(_open(args.campaign), plots=not args.no_plots)
            return 0
        if args.command == "run-case":
            return _run_case(args)
        parser.print_usage(sys.stderr)
        return 2
    except CampaignError as e:
        print(f"tessola-campaign: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("tessola-campaign: interrupted", file=sys.stderr)
        return 130
