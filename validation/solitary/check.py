"""Solitary waves: celerity against sqrt(g (h + H)) and the crest height kept
over 20 depths, for H/h = 0.1, 0.3 and 0.5.

The crest time and height at each gauge come from the parabola through the
highest sample and its two neighbours; the celerity is the distance from the
first to the last gauge (20 depths) over the difference of crest times."""

import math

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.analysis import crest
from tessola_post.validation import G, Verdict, set_key

LEVELS = {"coarse": [2.0], "full": [1.0]}
ACCEPT = 0.02  # relative celerity error, the largest of the three heights


def evaluate(ctx):
    ref = ctx.reference()
    h = ref["depth"][0][0]
    f = ctx.factors(LEVELS)[0]
    res = {}
    for eps in [r[0] for r in ref["heights"]]:
        H = eps * h
        run = ctx.run(f, tag=f"H{eps:g}", waves_edit=lambda w: set_key(w, "HEIGHT", f"{H!r}"))
        xs = run.gauge_positions()
        gauges = run.gauges()
        crests = [crest(gauges[n].t, gauges[n].h) for n in sorted(gauges)]
        tc = np.array([c[0] for c in crests])
        amp = np.array([c[1] - h for c in crests])
        c = (xs[-1] - xs[0]) / (tc[-1] - tc[0])
        c_th = math.sqrt(G * (h + H))
        res[eps] = dict(x=np.array(xs), tc=tc, amp=amp, c=c, c_th=c_th, H=H,
                        err=abs(c - c_th) / c_th, gauges=gauges)
    worst = max(r["err"] for r in res.values())
    reported = {}
    for eps, r in res.items():
        reported[f"H/h = {eps:g}: celerity (m/s)"] = r["c"]
        reported[f"H/h = {eps:g}: sqrt(g(h+H)) (m/s)"] = r["c_th"]
        reported[f"H/h = {eps:g}: celerity error"] = r["err"]
        reported[f"H/h = {eps:g}: crest height first/last gauge / H"] = [
            float(r["amp"][0] / r["H"]), float(r["amp"][-1] / r["H"])]

    fig, ax = plt.subplots(figsize=(9, 4))
    for k, (eps, r) in enumerate(sorted(res.items())):
        for n, g in r["gauges"].items():
            ax.plot(g.t, (g.h - h) / h, color=f"C{k}", lw=0.8,
                    label=f"H/h = {eps:g}" if n == 1 else None)
    ax.set(xlabel="t (s)", ylabel="eta / h", title="gauges at 1, 2, 3, 4, 5 m (20 depths)")
    ax.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(10, 4))
    e = sorted(res)
    a1.plot(e, [100 * (res[x]["c"] / res[x]["c_th"] - 1) for x in e], "o-")
    a1.axhspan(-100 * ACCEPT, 100 * ACCEPT, color="g", alpha=0.15, label="acceptance")
    a1.set(xlabel="H/h", ylabel="celerity error (%)", title="celerity over 20 depths")
    a1.legend(fontsize=8)
    for eps in e:
        r = res[eps]
        a2.plot((r["x"] - r["x"][0]) / h, r["amp"] / r["H"], "o-", label=f"H/h = {eps:g}")
    a2.set(xlabel="distance travelled / h", ylabel="crest height / H", title="crest height")
    a2.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("error", fig)
    return Verdict(ctx.name, "largest celerity error", float(worst), ACCEPT, reported=reported,
                   notes=f"h = {h:g} m, cells {0.02 * f:g} m long; static generating boundary, "
                         "absorbing far end.")
