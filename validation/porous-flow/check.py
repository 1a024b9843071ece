"""Porous flow: the head loss across a porous block in steady flow against
the resistance law of the porous cells.

From the last snapshot: along each row below the lower water level, the
pressure drop between a node two cells inside each face of the block is
compared with the same integral of the law over the faces between them,
evaluated with the velocities of the run. The snapshot before it shows that
the flow is steady.

A second flume (long-wave/) sends long regular waves through a porous block
standing across the whole depth; the transmission and reflection
coefficients, from three gauges on each side of the block, are reported
next to Madsen's (1974) long-wave theory, with the linearised friction f
taken by Lorentz's principle of equivalent work from the resistance law and
the velocity amplitudes of the run inside the block."""

import cmath
import math

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.analysis import separate
from tessola_post.namelist import get, parse_groups
from tessola_post.validation import G, Verdict, set_key

LEVELS = {"coarse": [2.0], "full": [1.0]}
ACCEPT = 0.02
SPONGE_X = 18.0  # where the long-wave flume's sponge begins (m)
WINDOW = (28.0, 60.0)  # analysed gauge records (s): eight periods after the flume settles


def madsen(n, S, f, k, l):
    """Madsen's long-wave transmission and reflection coefficients (complex)
    of a porous block of width l: porosity n, inertia coefficient S,
    linearised friction f, wave number k of the water outside."""
    q = cmath.sqrt(S - 1j * f)
    eps = n / q
    th = 1j * k * l * q
    den = (1 + eps) ** 2 * cmath.exp(th) - (1 - eps) ** 2 * cmath.exp(-th)
    return 4 * eps / den, (1 - eps * eps) * (cmath.exp(th) - cmath.exp(-th)) / den


def lorentz_f(amplitudes, n, a, b, d50, period):
    """The friction f of Madsen's linearised momentum equation,
    (S/n) du/dt + (f w/n) u = -g d(eta)/dx, that dissipates over a period
    and over the cells the same work as the solver's resistance law
    (a + b (1 + 7.5/KC) |u|) u with the filter-velocity amplitudes given."""
    w = 2 * math.pi / period
    phase = np.linspace(0.0, 2 * math.pi, 721)[:-1]
    work = energy = 0.0
    for U in amplitudes:
        u = U * np.cos(phase)
        kc = np.maximum(np.abs(u), 0.01) * max(1.0, period) / (n * d50)
        work += np.mean((a + b * (1 + 7.5 / kc) * np.abs(u)) * u * u)
        energy += np.mean(u * u)
    return n * work / energy / w


def long_wave(ctx, factor, nu):
    """Runs the long-wave flume and measures transmission and reflection."""
    waves = parse_groups("waves\n" + ctx.text("long-wave/waves.nml"))  # no title line
    period = float(get(waves, "WAVES", "PERIOD", 0.0))
    height = float(get(waves, "WAVES", "HEIGHT", 0.0))
    dx = 0.05 * factor
    # The sponge's first column, so that its edge stays at SPONGE_X.
    isp2 = int(round(SPONGE_X / dx + 0.5))
    run = ctx.run(factor, tag=f"long-wave-x{factor:g}", inputs="long-wave",
                  edit=lambda c: set_key(c, "ISP2", isp2))
    m = run.mesh
    h = float(get(parse_groups(ctx.text("long-wave/mesh.nml")), "WATER", "LEVEL", 0.0))
    n, alpha, beta, gamma, d50 = m.materials[0]
    a = alpha * (1 - n) ** 2 / n ** 3 * nu / d50 ** 2
    b = beta * (1 - n) / n ** 3 / d50
    S = 1 + gamma * (1 - n) / n
    xs = run.gauge_positions()
    gauges = run.gauges()
    t0, t1 = WINDOW
    recs = []
    for k in sorted(gauges):
        g = gauges[k]
        sel = (g.t >= t0) & (g.t <= t1)
        recs.append((g.t[sel], g.h[sel] - h))
    t = recs[0][0]
    f0 = 1.0 / period
    band = dict(fmin=0.9 * f0, fmax=1.1 * f0)
    front = separate(t, [e for _, e in recs[:3]], xs[:3], h, **band)
    behind = separate(t, [e for _, e in recs[3:]], xs[3:], h, **band)
    Kt = behind.Hm0_incident / front.Hm0_incident

    # Velocity amplitudes at the period in the block's faces below the troughs.
    u = run.snapshots("u")
    cols = list(u.columns)
    mid = m.jmax // 2
    porous = [i for i in range(2, m.imax) if m.matid[mid, i - 1] > 1]
    inner = [i for i in porous if m.matid[mid, i] > 1]
    rows = [j for j in range(2, m.jmax) if m.ye[j] < h - height]
    w = 2 * math.pi / period
    A = np.stack([np.cos(w * u.t), np.sin(w * u.t), np.ones_like(u.t)], axis=1)
    amps = []
    for i in inner:
        for j in rows:
            c = np.linalg.lstsq(A, u.values[:, j - 1, cols.index(i)], rcond=None)[0]
            amps.append(math.hypot(c[0], c[1]))
    amps = np.array(amps)
    f = lorentz_f(amps, n, a, b, d50, period)
    k = w / math.sqrt(G * h)  # Madsen's theory is for long waves
    width = m.xe[porous[-1]] - m.xe[porous[0] - 1]
    Tm, Rm = madsen(n, S, f, k, width)
    return dict(run=run, t=t, recs=recs, xs=xs, h=h, Kt=Kt, Kr=front.Kr,
                Kt_madsen=abs(Tm), Kr_madsen=abs(Rm), f=f, S=S, kh=k * h, width=width,
                H_incident=front.Hm0_incident / math.sqrt(2), height=height,
                period=period, U=float(np.mean(amps)))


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

    lw = long_wave(ctx, f, nu)

    fig, (ax, bx) = plt.subplots(1, 2, figsize=(12, 4.5))
    ax.plot(meas, ymid, "o", label="run: (p_in - p_out)/rho")
    ax.plot(pred, ymid, "k-", label="resistance law with the run's velocities")
    ax.set_xlim(0, 1.1 * max(meas.max(), pred.max()))
    ax.set(xlabel="pressure drop / rho (m2/s2)", ylabel="y (m)",
           title=f"across {xc[i1 - 1] - xc[i0 - 1]:.2f} m of the block, t = {p.t[k]:.0f} s")
    ax.legend(fontsize=8)
    for k, (x, (t, e)) in enumerate(zip(lw["xs"], lw["recs"])):
        side = "in front" if k < 3 else "behind"
        bx.plot(t, e + (0.03 if k < 3 else -0.03), lw=0.8, color=f"C{k}",
                label=f"x = {x:g} m ({side}, offset)")
    hm = lw["H_incident"] * lw["Kt_madsen"] / 2
    for y in (-0.03 + hm, -0.03 - hm):
        bx.axhline(y, color="k", ls="--", lw=0.8)
    bx.plot([], [], "k--", lw=0.8, label="Madsen: transmitted crest and trough")
    bx.set(xlabel="t (s)", ylabel="eta (m)",
           title=f"long waves through a porous block, T = {lw['period']:g} s\n"
                 f"Kt {lw['Kt']:.3f} (Madsen {lw['Kt_madsen']:.3f}), "
                 f"Kr {lw['Kr']:.3f} (Madsen {lw['Kr_madsen']:.3f}), f = {lw['f']:.2f}")
    bx.legend(fontsize=7, loc="center", ncol=2)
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
                             "long waves: transmission Kt (run)": lw["Kt"],
                             "long waves: transmission Kt (Madsen)": lw["Kt_madsen"],
                             "long waves: reflection Kr (run)": lw["Kr"],
                             "long waves: reflection Kr (Madsen)": lw["Kr_madsen"],
                             "long waves: linearised friction f": lw["f"],
                             "long waves: inertia coefficient S": lw["S"],
                             "long waves: kh, block width (m)": [lw["kh"], lw["width"]],
                             "long waves: incident height (m), target": [lw["H_incident"],
                                                                          lw["height"]],
                             "long waves: mean velocity amplitude in the block (m/s)": lw["U"]},
                   notes="Rows full of water on both sides; nodes two cells inside the block "
                         "faces. Long waves (long-wave/): the figures are reported against "
                         "Madsen (1974) with the friction f from Lorentz's principle of "
                         "equivalent work over the run's velocity amplitudes in the block; "
                         "they carry no acceptance of their own.")
