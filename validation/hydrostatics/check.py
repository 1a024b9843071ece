"""Hydrostatics: still water over a slope and through a porous block stays
still and hydrostatic for 10 s.

Every snapshot of U, W and the pressure is read; the velocity figure is the
largest |U|, |W| of an interior face, the pressure figure the largest relative
departure from RHOF g (level - y) in the full cells (porous cells included)."""

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.validation import Verdict

G = 9.8100004196167  # the solver's single-precision gravity
U_LIMIT, P_LIMIT = 1e-8, 1e-3
LEVELS = {"coarse": [2.0], "full": [1.0]}


def evaluate(ctx):
    level = ctx.reference()["level"][0][0]
    f = ctx.factors(LEVELS)[0]
    run = ctx.run(f)
    m = run.mesh
    rho = float(run.param("FLUID_PARAMETER", "RHOF", 1000.0))
    u, w, p, vof = (run.snapshots(k) for k in ("u", "w", "pressure", "vof"))
    cols = np.array(u.columns)
    inner = (cols >= 2) & (cols <= m.imax - 1)
    rows = slice(1, m.jmax - 1)
    umax = np.array([max(np.abs(u.values[k, rows][:, inner]).max(),
                         np.abs(w.values[k, rows][:, inner]).max()) for k in range(len(u.t))])
    # Full open cells below the level: the hydrostatic pressure at their centres.
    yc = m.yc[:, None] * np.ones((1, len(cols)))
    ac = m.open_fraction[:, cols - 1]
    want = rho * G * (level - yc)
    dp = []
    for k in range(len(p.t)):
        full = (vof.values[k] >= 1.0) & (ac > 0) & (want > 0)
        full[0, :] = full[-1, :] = False
        full[:, ~inner] = False
        dp.append(np.max(np.abs(p.values[k][full] - want[full]) / want[full]))
    dp = np.array(dp)
    figure = max(umax.max() / U_LIMIT, dp.max() / P_LIMIT)

    fig, ax = plt.subplots(figsize=(6, 4.5))
    k = len(p.t) - 1
    porous = m.matid[:, cols - 1] > 1
    for (label, x), mk, size in zip((("open water", 0.25), ("porous block", 0.7),
                                     ("over the slope", 1.6)), "os^", (9, 6, 3)):
        n = int(np.argmin(np.abs(m.xc[cols - 1] - x)))
        sel = (vof.values[k][:, n] >= 1.0) & (ac[:, n] > 0)
        sel[0] = sel[-1] = False
        ax.plot(p.values[k][sel, n], m.yc[sel], mk, ms=size, mfc="none",
                label=f"{label} x = {m.xc[cols[n] - 1]:.2f} m" + (" (porous)" if porous[sel, n].any() else ""))
    y = np.linspace(0, level, 20)
    ax.plot(rho * G * (level - y), y, "k-", lw=0.8, label="rho g (level - y)")
    ax.set(xlabel="p (Pa)", ylabel="y (m)", title=f"pressure at t = {p.t[k]:.1f} s")
    ax.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, ax = plt.subplots(figsize=(6, 4.5))
    ax.semilogy(u.t, np.maximum(umax, 1e-30), "o-", label="max |u| (m/s)")
    ax.semilogy(p.t, np.maximum(dp, 1e-30), "s-", label="max relative pressure error")
    ax.axhline(U_LIMIT, color="C0", ls=":", label="velocity limit")
    ax.axhline(P_LIMIT, color="C1", ls=":", label="pressure limit")
    ax.set(xlabel="t (s)", title="departure from rest")
    ax.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("error", fig)

    return Verdict(ctx.name, "worst ratio to limit (max|u|/1e-8, dp/p / 1e-3)", float(figure),
                   1.0, reported={"max |u| (m/s)": float(umax.max()),
                                  "max relative pressure error": float(dp.max()),
                                  "cell size (m)": 0.02 * f, "snapshots": len(u.t)},
                   notes="Velocities of every interior face and the pressure of every full "
                         "open cell, in snapshots each second up to 10 s.")
