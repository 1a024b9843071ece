"""Dam break: surge front and residual column against Martin & Moyce.

The front is the right face of the last bottom cell at least half full, the
residual column the water height in the first column at the left wall, both
read from the VOF snapshots. The experiment's time origin is uncertain, so the
front is compared twice: as run, and shifted in time so that Z = 1.44 at
T = 1.19 (the usual alignment). A second, continuous reading of the front is
reported beside it: the water length of the bottom row (the sum of F dx from
the left wall to the first empty cell), which moves with the partly filled
cells at the tip instead of in whole cells."""

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.validation import G, Verdict

A = 0.05715
CELLS_PER_A = 20  # of mesh.nml: factor f gives 20 / f cells per a
# The coarse level (CI) runs 10 cells per a and holds it to the same figure;
# the acceptance proper is at 20 cells per a, in the full level.
LEVELS = {"coarse": [2.0], "full": [2.0, 1.0, 0.5]}
ACCEPT = 0.05  # aligned mean |dZ|
ALIGN_T, ALIGN_Z = 1.19, 1.44
EMPTY = 1e-3  # F below which a bottom cell ends the continuous reading


def measure(run):
    s = run.snapshots("vof")
    m = run.mesh
    cols = list(s.columns)
    bottom = s.values[:, 1, :]  # row j = 2
    front = np.zeros(len(s.t))
    length = np.zeros(len(s.t))
    inside = [(n, i) for n, i in enumerate(cols) if 2 <= i <= m.imax - 1]
    dx = m.dx
    for k in range(len(s.t)):
        wet = [i for n, i in inside if bottom[k, n] >= 0.5]
        front[k] = m.xe[max(wet)] if wet else 0.0
        x = m.xe[inside[0][1] - 1] if inside else 0.0
        for n, i in inside:
            if bottom[k, n] < EMPTY:
                break
            x += bottom[k, n] * dx[i - 1]
        length[k] = x
    n2 = cols.index(2)
    dy = m.dy
    height = s.values[:, 1:m.jmax - 1, n2] @ dy[1:m.jmax - 1]
    return s.t, front / A, height / (2 * A), length / A


def crossing(T, Z, level):
    """The first time Z reaches `level`, by linear interpolation."""
    k = int(np.argmax(Z >= level))
    if Z[k] < level:
        return float("nan")
    if k == 0:
        return float(T[0])
    return float(T[k - 1] + (level - Z[k - 1]) * (T[k] - T[k - 1]) / (Z[k] - Z[k - 1]))


def evaluate(ctx):
    ref = ctx.reference()
    Tr, Zr = np.array(ref["front"]).T
    taur, Hr = np.array(ref["column"]).T
    Tscale, tauscale = np.sqrt(2 * G / A), np.sqrt(G / A)
    res = {}
    for f in ctx.factors(LEVELS):
        t, Z, H, Zc = measure(ctx.run(f))
        T = t * Tscale
        shift = ALIGN_T - crossing(T, Z, ALIGN_Z)
        shift_c = ALIGN_T - crossing(T, Zc, ALIGN_Z)
        cont = np.abs(np.interp(Tr - shift_c, T, Zc) - Zr)
        raw = np.abs(np.interp(Tr, T, Z) - Zr)
        aligned = np.abs(np.interp(Tr - shift, T, Z) - Zr)
        # For comparison only: the shift that fits the whole record best.
        fits = [(float(np.mean(np.abs(np.interp(Tr - x, T, Z) - Zr))), float(x))
                for x in np.linspace(0.0, 0.6, 601)]
        best, best_shift = min(fits)
        col = np.abs(np.interp(taur, t * tauscale, H) - Hr)
        res[CELLS_PER_A / f] = dict(T=T, Z=Z, tau=t * tauscale, H=H, shift=shift, raw=raw,
                                    aligned=aligned, col=col, best=best, best_shift=best_shift,
                                    cont=cont, shift_c=shift_c)
    n_acc = CELLS_PER_A if CELLS_PER_A in res else min(res)
    r = res[n_acc]
    reported = {}
    for n, x in sorted(res.items()):
        reported[f"{n:g} cells/a: raw mean |dZ|"] = float(np.mean(x["raw"]))
        reported[f"{n:g} cells/a: aligned mean |dZ|"] = float(np.mean(x["aligned"]))
        reported[f"{n:g} cells/a: time shift dT"] = float(x["shift"])
        reported[f"{n:g} cells/a: mean |dZ| with the best-fitting shift (shift)"] = [
            x["best"], x["best_shift"]]
        reported[f"{n:g} cells/a: residual column mean |dH/2a|"] = float(np.mean(x["col"]))
        reported[f"{n:g} cells/a: continuous reading, aligned mean |dZ| (shift)"] = [
            float(np.mean(x["cont"])), float(x["shift_c"])]

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(10, 4))
    for n, x in sorted(res.items()):
        a1.plot(x["T"] + x["shift"], x["Z"], label=f"{n:g} cells/a (aligned)")
        a2.plot(x["tau"], x["H"], label=f"{n:g} cells/a")
    a1.plot(Tr, Zr, "ko", label="Martin & Moyce")
    a1.set(xlim=(0, 3.6), ylim=(1, 4.5), xlabel="T = t sqrt(2g/a)", ylabel="Z = x/a",
           title="surge front")
    a2.plot(taur, Hr, "ko", label="Martin & Moyce")
    a2.set(xlim=(0, 8), ylim=(0, 1.05), xlabel="tau = t sqrt(g/a)", ylabel="H/2a",
           title="residual column")
    a1.legend(fontsize=8)
    a2.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(10, 4))
    for c, (n, x) in enumerate(sorted(res.items())):
        a1.plot(Tr, x["aligned"], "o-", color=f"C{c}", label=f"{n:g} cells/a aligned")
        a1.plot(Tr, x["raw"], "x:", color=f"C{c}", label=f"{n:g} cells/a raw")
    a1.axhline(ACCEPT, color="r", lw=0.8, label="acceptance (mean)")
    a1.set(xlabel="T", ylabel="|dZ|", title="front error")
    a1.legend(fontsize=7)
    ns = sorted(res)
    a2.plot(ns, [np.mean(res[n]["aligned"]) for n in ns], "o-", label="aligned mean |dZ|")
    a2.plot(ns, [np.mean(res[n]["raw"]) for n in ns], "x:", label="raw mean |dZ|")
    a2.plot(ns, [np.mean(res[n]["col"]) for n in ns], "s--", label="column mean |dH/2a|")
    a2.axhline(ACCEPT, color="r", lw=0.8)
    a2.set(xlabel="cells per a", ylabel="mean error", title="resolution", xticks=ns,
           ylim=(0, None))
    a2.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("error", fig)

    notes = ("Front Z = x/a of the last bottom cell at least half full; aligned so that "
             "Z = 1.44 at T = 1.19. Residual column: water height in the first column.")
    if np.mean(r["aligned"]) > ACCEPT:
        notes += (" Missed: the alignment point Z = 1.44 lies early in the surge, while the "
                  "front is still slow; the finer meshes reach it sooner (larger shifts, "
                  "reported) but move on no faster, so aligned there their curves trail the "
                  "measurements later on. The whole-cell reading moves the shift by up to "
                  "half a cell (steps of 0.1 in Z at 10 cells/a, 0.05 at 20 and 40); the "
                  "continuous reading (reported) gives "
                  f"{np.mean(r['cont']):.3f} at {n_acc:g} cells/a, "
                  + ("so the reading is not the whole of the miss."
                     if np.mean(r["cont"]) > ACCEPT else "within the acceptance.")
                  + " A time shift fitted to the whole record (reported) "
                  "brings every resolution within "
                  f"{max(x['best'] for x in res.values()):.3f}; the acceptance stays with the "
                  "usual alignment.")
    return Verdict(ctx.name, f"aligned mean |dZ| at {n_acc:g} cells/a",
                   float(np.mean(r["aligned"])),
                   ACCEPT, reported=reported, notes=notes)
