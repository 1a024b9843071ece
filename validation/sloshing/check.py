"""Sloshing: the first mode's period against linear theory, and the decay
of its amplitude against the viscous rate.

The gauge in the first column gives the elevation at the left wall; the
period is the mean interval between its up-crossings of the still level, the
amplitude of each wave (up-crossing to up-crossing) half its range, and the
decay rate the slope of a straight-line fit of log amplitude against time."""

import math

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.validation import G, Verdict

LEVELS = {"coarse": [2.0], "full": [2.0, 1.0, 0.5]}
ACCEPT = 0.01  # relative period error
NU = 1.0e-6


def up_crossings(t, eta):
    s = np.nonzero((eta[:-1] < 0) & (eta[1:] >= 0))[0]
    return t[s] - eta[s] * (t[s + 1] - t[s]) / (eta[s + 1] - eta[s])


def evaluate(ctx):
    L, h, A = ctx.reference()["tank"][0]
    k = math.pi / L
    T1 = 2 * math.pi / math.sqrt(G * k * math.tanh(k * h))
    viscous = 2 * NU * k * k
    res = {}
    for f in ctx.factors(LEVELS):
        run = ctx.run(f)
        g = run.gauges()[1]
        eta = g.h - h
        up = up_crossings(g.t, eta)
        T = float(np.mean(np.diff(up))) if len(up) >= 2 else float("nan")
        # Half the range of each whole wave between two up-crossings.
        amps, mids = [], []
        for t0, t1 in zip(up[:-1], up[1:]):
            sel = (g.t >= t0) & (g.t < t1)
            amps.append(0.5 * (eta[sel].max() - eta[sel].min()))
            mids.append(0.5 * (t0 + t1))
        rate = -np.polyfit(mids, np.log(amps), 1)[0] if len(amps) >= 2 else float("nan")
        res[0.01 * f] = dict(t=g.t, eta=eta, T=T, amps=np.array(amps), mids=np.array(mids),
                             rate=float(rate))
    dx = min(res) if ctx.level == "full" else max(res)
    acc_dx = 0.01 if 0.01 in res else dx
    r = res[acc_dx]
    err = abs(r["T"] - T1) / T1
    reported = {"linear period T1 (s)": T1, "viscous amplitude decay rate (1/s)": viscous}
    for d, x in sorted(res.items()):
        reported[f"dx = {d * 100:g} cm: period (s)"] = x["T"]
        reported[f"dx = {d * 100:g} cm: period error"] = abs(x["T"] - T1) / T1
        reported[f"dx = {d * 100:g} cm: amplitude decay rate (1/s)"] = x["rate"]

    fig, ax = plt.subplots(figsize=(9, 4))
    for d, x in sorted(res.items()):
        ax.plot(x["t"], x["eta"] * 1000, lw=0.9, label=f"dx = {d * 100:g} cm")
    tt = np.linspace(0, r["t"][-1], 600)
    ax.plot(tt, A * np.cos(2 * math.pi * tt / T1) * math.cos(k * 0.5 * acc_dx) * 1000, "k:",
            label="linear theory (no damping)")
    ax.set(xlabel="t (s)", ylabel="elevation at the left wall (mm)", title="first mode")
    ax.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(10, 4))
    ds = sorted(res)
    a1.plot([d * 100 for d in ds], [100 * abs(res[d]["T"] - T1) / T1 for d in ds], "o-")
    a1.axhline(100 * ACCEPT, color="r", lw=0.8, label="acceptance")
    a1.set(xlabel="cell size (cm)", ylabel="period error (%)", title="period",
           ylim=(0, 1.2 * 100 * ACCEPT))
    a1.legend(fontsize=8)
    for d in ds:
        a2.plot(res[d]["mids"], res[d]["amps"] * 1000, "o-", label=f"dx = {d * 100:g} cm")
    a2.plot(res[ds[0]]["mids"], res[ds[0]]["amps"][0] * 1000 *
                np.exp(-viscous * (res[ds[0]]["mids"] - res[ds[0]]["mids"][0])), "k:",
                label="viscous decay")
    a2.set(xlabel="t (s)", ylabel="amplitude per wave (mm)", title="decay",
           ylim=(0.9 * A * 1000, 1.02 * A * 1000))
    a2.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("error", fig)
    return Verdict(ctx.name, f"period error at dx = {acc_dx * 100:g} cm", float(err), ACCEPT,
                   reported=reported,
                   notes="Gauge in the first column; period from up-crossings; the decay "
                         "rate is reported against the viscous rate 2 nu k^2.")
