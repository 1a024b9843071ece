"""Porous flow: the head loss across a porous block in steady flow against
the resistance law of the porous cells.

From the last snapshot: along each row below the lower water level, the
pressure drop between a node two cells inside each face of the block is
compared with the same integral of the law over the faces between them,
evaluated with the velocities of the run. The snapshot before it shows that
the flow is steady."""

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.validation import Verdict

LEVELS = {"coarse": [2.0], "full": [1.0]}
ACCEPT = 0.02


def evaluate(ctx):
    ref = ctx.reference()
    n, alpha, beta, d50 = ref["material"][0]
    nu = max(ref["nu"][0][0], 1.0e-6)
    a = alpha * ((1.0 - n) * (1.0 - n)) / (n * n * n) * nu / (d50 * d50)
    b = beta * (1.0 - n) / (n * n * n) / d50
    f = ctx.factors(LEVELS)[0]
    run = ctx.run(f)
    m = run.mesh
    rho = float(run.param("FLUID_PARAMETER", "RHOF", 1000.0))
    gx = float(run.param("FLUID_PARAMETER", "GX", 0.0))
    u, w, p, vof = (run.snapshots(k) for k in ("u", "w", "pressure", "vof"))
    k = len(p.t) - 1
    cols = list(p.columns)
    porous_cols = [i for i in cols if m.matid[m.jmax // 2 - 1, i - 1] > 1 and 2 <= i < m.imax]
    i0, i1 = porous_cols[0] + 2, porous_cols[-1] - 2
    # Rows full of water on both sides of the block, off the bottom row.
    rows = [j for j in range(3, m.jmax - 1)
            if vof.values[k, j - 1, cols.index(i1 + 3)] >= 1.0
            and vof.values[k, j, cols.index(i1 + 3)] >= 1.0]
    xc = m.xc
    meas, pred = [], []
    for j in rows:
        dp = (p.values[k, j - 1, cols.index(i0)] - p.values[k, j - 1, cols.index(i1)]) / rho
        s = 0.0
        for i in range(i0, i1):
            U = u.values[k, j - 1, cols.index(i)]
            V = w.values[k, j - 1, cols.index(i)]
            KC = max(abs(U), 0.01) / (n * d50)
            s += ((a + b * (1 + 7.5 / KC) * np.hypot(U, V)) * U - gx) * (xc[i] - xc[i - 1])
        meas.append(dp)
        pred.append(s)
    meas, pred = np.array(meas), np.array(pred)
    rel = np.abs(meas - pred) / np.abs(meas)
    ui = u.values[:, rows[0] - 1:rows[-1], cols.index((i0 + i1) // 2)].mean(axis=1)
    steady = abs(ui[-1] - ui[-2]) / abs(ui[-1])
    ymid = m.yc[np.array(rows) - 1]

    fig, ax = plt.subplots(figsize=(6, 4.5))
    ax.plot(meas, ymid, "o", label="run: (p_in - p_out)/rho")
    ax.plot(pred, ymid, "k-", label="resistance law with the run's velocities")
    ax.set_xlim(0, 1.1 * max(meas.max(), pred.max()))
    ax.set(xlabel="pressure drop / rho (m2/s2)", ylabel="y (m)",
           title=f"across {xc[i1 - 1] - xc[i0 - 1]:.2f} m of the block, t = {p.t[k]:.0f} s")
    ax.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(10, 4))
    a1.plot(100 * rel, ymid, "o-")
    a1.axvline(100 * ACCEPT, color="r", lw=0.8, label="acceptance")
    a1.set(xlabel="relative error (%)", ylabel="y (m)", title="head loss error per row")
    a1.legend(fontsize=8)
    a2.plot(u.t, ui, "o-")
    a2.set(xlabel="t (s)", ylabel="u in the block (m/s)", title="approach to steady flow")
    fig.tight_layout()
    ctx.figure("error", fig)
    return Verdict(ctx.name, "mean relative head-loss error", float(np.mean(rel)), ACCEPT,
                   reported={"a (1/s)": a, "b (1/m)": b, "GX (m/s2)": gx,
                             "u in the block (m/s)": float(ui[-1]),
                             "largest row error": float(rel.max()),
                             "change of u over the last snapshot interval": float(steady),
                             "Madsen long-wave transmission": "not run (see notes)"},
                   notes="Rows full of water on both sides; nodes two cells inside the block "
                         "faces. The long-wave transmission and reflection check against "
                         "Madsen (1974) is not built yet.")
