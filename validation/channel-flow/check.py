"""Channel flow: the laminar Poiseuille profile of a closed channel, and the
law of the wall in a turbulent open channel.

Both channels are periodic along x and driven by a small GX. The laminar
figure is the largest deviation of the last snapshot's velocities from the
parabola, over its largest velocity (acceptance 1 %). The open channel runs
both k-epsilon models over a smooth and a rough bed; the turbulent figure is
the largest deviation from the law of the wall between 0.2 h and 0.8 h
(acceptance 5 %). The verdict's figure is the larger of the two figures over
their acceptances: at most 1 to pass."""

import math

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.validation import Verdict, set_key

LEVELS = {"coarse": [1.0], "full": [1.0]}  # the channels are small at full size
ACCEPT = 0.01  # laminar: largest deviation over the largest velocity
LAW_ACCEPT = 0.05  # turbulent: largest deviation from the law of the wall, 0.2-0.8 h
MODELS = ("k-epsilon", "k-epsilon-anisotropic")


def profile(run, depth):
    """Heights above the bed and the last snapshot's velocity of the rows
    below depth, averaged over the columns."""
    m = run.mesh
    u = run.snapshots("u")
    y = m.yc - m.ye[1]
    rows = [j for j in range(2, m.jmax) if y[j - 1] < depth]
    cols = [n for n, i in enumerate(u.columns) if 2 <= i < m.imax]
    vals = np.array([u.values[-1, j - 1, cols].mean() for j in rows])
    prev = np.array([u.values[-2, j - 1, cols].mean() for j in rows])
    change = float(np.abs(vals - prev).max() / np.abs(vals).max())
    return y[np.array(rows) - 1], vals, float(u.t[-1]), change


def evaluate(ctx):
    ref = ctx.reference()
    kappa, B = ref["law"][0]
    h, gx, nu = ref["poiseuille"][0]
    f = ctx.factors(LEVELS)[0]
    lam = ctx.run(f, tag="poiseuille")
    y, u, t_lam, change_lam = profile(lam, h)
    exact = gx / (2 * nu) * y * (h - y)
    umax = gx * h * h / (8 * nu)
    lam_err = np.abs(u - exact) / umax
    figure = float(lam_err.max())

    ho, gxo, nuo, ks = ref["open-channel"][0]
    us = math.sqrt(gxo * ho)
    turb = {}
    for model in MODELS:
        for rough in (False, True):
            def edit(c, model=model, rough=rough):
                c = set_key(c, "KEMODEL", f"'{model}'")
                if rough:
                    c += f"&BOUNDARY\n  ROUGH_SOLID_BOUNDARY = T, SD = {ks!r}, NKS = 1\n/\n"
                return c
            tag = f"open-{model}-{'rough' if rough else 'smooth'}"
            run = ctx.run(f, tag=tag, edit=edit, inputs="open-channel")
            yo, uo, t_o, change = profile(run, ho)
            law = np.log(30 * yo / ks) / kappa if rough else np.log(yo * us / nuo) / kappa + B
            core = (yo > 0.2 * ho) & (yo < 0.8 * ho)
            dev = uo[core] / us / law[core] - 1
            turb[(model, rough)] = dict(y=yo, u=uo, law=law, core=core, dev=dev, t=t_o, change=change)

    reported = {"Poiseuille: largest velocity (m/s)": umax,
                "Poiseuille: time of the profile (s)": t_lam,
                "Poiseuille: change over the last 10 s / u_max": change_lam,
                "open channel: u* (m/s)": us}
    for (model, rough), r in turb.items():
        bed = "rough" if rough else "smooth"
        reported[f"{model}, {bed} bed: mean deviation from the law (0.2-0.8 h)"] = \
            float(np.mean(r["dev"]))
        reported[f"{model}, {bed} bed: largest |deviation|"] = float(np.abs(r["dev"]).max())
        reported[f"{model}, {bed} bed: change over the last 100 s"] = r["change"]
    worst_law = max(float(np.abs(r["dev"]).max()) for r in turb.values())

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(11, 4.5))
    a1.plot(exact * 1e3, y * 1e3, "k-", label="Poiseuille parabola")
    a1.plot(u * 1e3, y * 1e3, "o", ms=4, label=f"run, t = {t_lam:.0f} s")
    a1.set(xlabel="u (mm/s)", ylabel="y (mm)", title="laminar closed channel")
    a1.legend(fontsize=8)
    for k, ((model, rough), r) in enumerate(turb.items()):
        bed = "rough" if rough else "smooth"
        a2.plot(r["u"] / us, r["y"] / ho, "o" if model == MODELS[0] else "x", ms=4,
                color=f"C{k}", label=f"{model}, {bed}")
        a2.plot(r["law"], r["y"] / ho, "-", lw=0.8, color=f"C{k}")
    a2.axhspan(0.2, 0.8, color="0.92", zorder=0)
    a2.set(xlabel="u / u*", ylabel="y / h", yscale="log",
           title="open channel: runs (markers), law of the wall (lines)")
    a2.legend(fontsize=7)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, (b1, b2) = plt.subplots(1, 2, figsize=(11, 4.5))
    b1.plot(100 * lam_err, y * 1e3, "o-")
    b1.axvline(100 * ACCEPT, color="r", lw=0.8, label="acceptance")
    b1.set(xlabel="|u - parabola| / u_max (%)", ylabel="y (mm)", title="laminar error")
    b1.legend(fontsize=8)
    for k, ((model, rough), r) in enumerate(turb.items()):
        bed = "rough" if rough else "smooth"
        b2.plot(100 * r["dev"], r["y"][r["core"]] / ho, "o-" if model == MODELS[0] else "x--",
                color=f"C{k}",
                label=f"{model}, {bed}")
    for s in (-1, 1):
        b2.axvline(s * 100 * LAW_ACCEPT, color="r", lw=0.8)
    b2.set(xlabel="u / law - 1 (%)", ylabel="y / h", title="open channel: deviation from the law")
    b2.legend(fontsize=7)
    fig.tight_layout()
    ctx.figure("error", fig)

    notes = ("Closed channel 1 cm high, 20 rows; open channel 0.1 m deep, two columns, "
             "EDDYCOEF = 1 (the default limit of the eddy viscosity, 50 XNU, would cap it "
             "here), 1200 s: the flow takes about 1000 s to become steady. The open channel's "
             "rows are made for the wall functions, which act at the centre of the row on the "
             "bed: a 2 cm row puts it 1 cm off the bed (y+ = 99 on the smooth bed, twice the "
             "rough bed's ks, 0.1 h), under eight rows about 1 cm high. With 20 rows of 5 mm "
             "(first centre at y+ = 25, in the buffer layer, and at half the roughness height) "
             "the profiles lie +5.8 % (smooth) and +7.3 % (rough) above the law, and finer rows "
             "of one height are no better. The same equations solved finely in one column "
             "(kepsilon_column.py) lie +2.3 % / +2.2 % above the law with the wall functions "
             "1 cm off the bed, +3.8 % / +4.4 % at 2.5 mm. The surface lies a tenth of a row "
             "above the top face of the full rows: the free-surface conditions take the "
             "tangential velocities of a surface cell from the cell below, so a surface on a "
             "cell face would keep a row's share of the driving force from the flow. ")
    notes += (f"Poiseuille {100 * figure:.2f} % (asked: {100 * ACCEPT:.0f} %); open channel "
              f"within {100 * worst_law:.1f} % of the law of the wall "
              f"(asked: {100 * LAW_ACCEPT:.0f} %).")
    reported["Poiseuille: largest deviation / u_max"] = figure
    reported["open channel: largest |deviation| from the law of the wall"] = worst_law
    score = max(figure / ACCEPT, worst_law / LAW_ACCEPT)
    return Verdict(ctx.name, "larger of Poiseuille deviation / 1 % and law-of-the-wall "
                   "deviation / 5 %", score, 1.0, reported=reported, notes=notes)
