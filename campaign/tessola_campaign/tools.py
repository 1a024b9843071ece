"""Where the programs are: TESSOLA_BIN_DIR if set, else the build directory of this checkout,
then PATH. The absolute paths found at prepare time are stored with the campaign, so every case of
it, local or on the cluster, runs the same programs."""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT_BUILD = os.path.normpath(os.path.join(HERE, "..", "..", "build"))
PYTHON = "/usr/bin/python3"
# The command that runs one case (locally or in the job array): the checkout's launcher, or
# the `tessola-campaign` command of an installed copy, which has no launcher beside it.
_LAUNCHER = os.path.normpath(os.path.join(HERE, "..", "tessola-campaign"))
WRAPPER = (_LAUNCHER if os.path.isfile(_LAUNCHER)
           else shutil.which("tessola-campaign") or _LAUNCHER)


class ToolError(Exception):
    pass


def locate(name: str) -> str | None:
    """TESSOLA_BIN_DIR, when set, is the only place looked at: it says which build to use."""
    if os.environ.get("TESSOLA_BIN_DIR"):
        dirs, use_path = [os.environ["TESSOLA_BIN_DIR"]], False
    else:
        dirs, use_path = [CHECKOUT_BUILD], True
    for d in dirs:
        p = os.path.join(d, name)
        if os.path.isfile(p) and os.access(p, os.X_OK):
            return os.path.abspath(p)
    on_path = shutil.which(name) if use_path else None
    return os.path.abspath(on_path) if on_path else None


def find(need_waves: bool) -> dict[str, str]:
    from .campaign import CampaignError
    names = ["tessola", "tessola-mesh"] + (["tessola-waves"] if need_waves else [])
    found = {}
    for n in names:
        p = locate(n)
        if p is None:
            extra = (" (the base case has a wave description, which needs it)"
                     if n == "tessola-waves" else "")
            raise CampaignError(f"cannot find the program {n}{extra}: build it "
                                f"(cmake --build build), or set TESSOLA_BIN_DIR to the "
                                f"directory that holds it")
        found[n] = p
    return found
