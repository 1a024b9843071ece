"""Regular waves: the height along a flume twenty wavelengths long and the
flume's reflection, for kh = 0.5, 1, 2 and 3, from a static generating
boundary and from an absorbing piston paddle.

Every flume has the same wavelength L0 = 2 m, so the depth sets kh; the wave
enters at x = 0 (static boundary) or from a piston resting at 0.5 m, and a
sponge layer two wavelengths long closes the flume twenty wavelengths from
the generator. Gauges stand one wavelength apart from the generator to 19 L0.
Each gauge's mean zero-up-crossing height is taken over two windows: ten
periods from two periods after the front of the wave train (group celerity)
has passed it, before anything reflected from the far end can return, and
the last ten periods of the run, when the flume is steady. The reflection
comes from three gauges 16, 16.1 and 16.3 wavelengths from the generator
(Mansard & Funke) over the last ten periods, when the wave reflected at the
sponge has come back past them."""

import math

import numpy as np
import matplotlib.pyplot as plt

from tessola_post.analysis import reflection_three_gauges, zero_crossing
from tessola_post.validation import G, Verdict, set_key

LEVELS = {"coarse": [2.0], "full": [1.0]}
ACCEPT_HEIGHT = 0.05  # largest relative height deviation at any gauge
ACCEPT_KR = 0.10  # reflection coefficient
KINDS = ["static", "piston"]
# The coarse level (CI) runs kh = 1 only, from each generator: the four
# depths of the full level take about ten minutes of CPU even with cells
# twice as large.
COARSE_KH = [1.0]
SPONGE = 2.0  # the sponge's length in wavelengths
GAUGES = list(range(1, 20))  # gauges at whole wavelengths from the generator
TRIPLE = (16.0, 16.1, 16.3)  # the reflection gauges, in wavelengths
PADDLE_REST = 0.5  # the piston's rest position (m)


def dispersion(kh, L0):
    k = 2 * math.pi / L0
    h = kh / k
    w = math.sqrt(G * k * math.tanh(kh))
    T = 2 * math.pi / w
    cg = 0.5 * (1 + 2 * kh / math.sinh(2 * kh)) * w / k
    return h, T, cg


def mesh_text(h, H, L0, factor, length):
    """The flume for one kh: cells L0/60 long; H/6 high from 1.5 H below to
    1.5 H above the still-water level, H/3 above that, up to h/10 (at most
    4 cm) below; all times factor."""
    dx = L0 / 60 * factor
    band = 1.5 * H
    deep = min(h / 10, 0.04) * factor
    top = h + 3 * H
    return (f"regular-waves flume, h = {h!r} m\n"
            f"&DOMAIN\n  XMIN = 0.0, XMAX = {length!r}\n  YMIN = 0.0, YMAX = {top!r}\n/\n"
            f"&WATER\n  LEVEL = {h!r}\n/\n&GRID\n  SWL_LINE = T\n/\n"
            f"&XZONE\n  X0 = 0.0, X1 = {length!r}, DX = {dx!r}\n/\n"
            f"&YZONE\n  Y0 = 0.0, Y1 = {h - band!r}, DY = {deep!r}\n/\n"
            f"&YZONE\n  Y0 = {h - band!r}, Y1 = {h + band!r}, DY = {H / 6 * factor!r}\n/\n"
            f"&YZONE\n  Y0 = {h + band!r}, Y1 = {top!r}, DY = {H / 3 * factor!r}\n/\n"
            "&OUTPUT\n  MESH_FILE = 'Mesh.mes'\n  TITLE = 'regular waves'\n/\n")


def on_centre(x, dx):
    """x moved to the centre of the cell of size dx that holds it."""
    return (math.floor(x / dx) + 0.5) * dx


def one_run(ctx, factor, kind, kh, H, L0):
    h, T, cg = dispersion(kh, L0)
    x0 = PADDLE_REST if kind == "piston" else 0.0
    length = x0 + (20 + SPONGE) * L0
    dx = L0 / 60 * factor
    ramp = 2 * T
    # Long enough for the front to pass the last gauge and leave ten steady
    # periods there, and for the wave reflected at the sponge to come back
    # past the reflection gauges and leave ten periods there.
    tend = ramp + max((GAUGES[-1] * L0) / cg + 12 * T,
                      (20 + 20 - TRIPLE[0]) * L0 / cg + 11 * T)
    tend = math.ceil(tend)
    # The generator gauge, then the gauges in wavelengths from the generator
    # (in increasing order, as the case file wants them), each at the centre
    # of a cell of the finest mesh.
    where = sorted(set(GAUGES) | set(TRIPLE))
    xs = [x0 + 0.1 + (0.2 if kind == "piston" else 0.0)]
    xs += [on_centre(x0 + m * L0, L0 / 60) for m in where]
    isp2 = int(round((x0 + 20 * L0) / dx + 0.5))

    def edit(c):
        c = set_key(c, "TWFIN", f"{float(tend)!r}")
        c = set_key(c, "TEND_FS_SENSOR", f"{float(tend)!r}")
        c = set_key(c, "DTMAX", f"{T / 200!r}")
        c = set_key(c, "FREQ_FS_SENSOR", f"{T / 50!r}")
        c = set_key(c, "ISP2", isp2)
        c = set_key(c, "NUM_FS_SENSOR", len(xs))
        c = set_key(c, "XOUT_FS", ", ".join(f"{x!r}" for x in xs))
        if kind == "piston":
            c = set_key(c, "KL", 1)
            c = c.replace("WAVE_TYPE = 'static-paddle', AA = 1.0",
                          f"WAVE_TYPE = 'dynamic-paddle', AA1 = 1.0, H0 = {h!r},\n"
                          f"  PADDLE_BEGIN = {PADDLE_REST!r}, PADDLE_MAX = {2 * PADDLE_REST!r}")
        return c

    def waves(w):
        w = set_key(w, "HEIGHT", f"{H!r}")
        w = set_key(w, "PERIOD", f"{T!r}")
        w = set_key(w, "DURATION", f"{float(tend + 1)!r}")
        w = set_key(w, "TIME_STEP", f"{T / 40!r}")
        w = set_key(w, "RAMP", f"{ramp!r}")
        if kind == "piston":
            w = set_key(w, "KIND", "'piston'")
            w = set_key(w, "PADDLE_BEGIN", f"{PADDLE_REST!r}")
            w = w.replace("PLOTS = F", "PLOTS = F, ABSORBING = T")
        return w

    run = ctx.run(factor, tag=f"{kind}-kh{kh:g}-x{factor:g}", edit=edit,
                  mesh_edit=lambda _: mesh_text(h, H, L0, factor, length), waves_edit=waves)
    g = run.gauges()
    recs = [(xs[n - 1] - x0, g[n].t, g[n].h - h) for n in sorted(g)]
    at = {m: recs[1 + i] for i, m in enumerate(where)}
    rows = []
    for x, t, eta in (at[m] for m in GAUGES):
        t0 = ramp + x / cg + 2 * T
        early = window_height(t, eta, t0, min(t0 + 10 * T, tend))
        late = window_height(t, eta, tend - 10 * T, tend)
        rows.append((x / L0, early, late))
    xg, tg, eg = recs[0]
    sel = tg >= ramp + 2 * T
    mwl = float(np.mean(eg[sel]))
    trip = [at[m] for m in TRIPLE]
    t = trip[0][1]
    m = t >= tend - 10 * T
    r = reflection_three_gauges(t[m], [e[m] for _, _, e in trip], [x for x, _, _ in trip], h,
                                fmin=0.7 / T, fmax=1.3 / T)
    rows = np.array(rows)
    dev = np.nanmax(np.abs(rows[:, 1:] / H - 1)) if np.isfinite(rows[:, 1:]).all() else np.nan
    return dict(kind=kind, kh=kh, H=H, h=h, T=T, rows=rows, dev=float(dev), Kr=r.Kr,
                mwl=mwl / H, recs=recs, tend=tend)


def window_height(t, eta, a, b):
    sel = (t >= a) & (t <= b)
    if sel.sum() < 10:
        return float("nan")
    w = zero_crossing(t[sel], eta[sel] - np.mean(eta[sel]))
    return float(np.mean(w.heights)) if len(w.heights) else float("nan")


def evaluate(ctx):
    ref = ctx.reference()
    L0 = ref["wavelength"][0][0]
    f = ctx.factors(LEVELS)[0]
    kinds = KINDS
    cases = ref["cases"] if ctx.level == "full" else [c for c in ref["cases"] if c[0] in COARSE_KH]
    res = [one_run(ctx, f, kind, kh, H, L0) for kind in kinds for kh, H in cases]
    worst_h = max(r["dev"] for r in res)
    worst_r = max(r["Kr"] for r in res)
    figure = max(worst_h / ACCEPT_HEIGHT, worst_r / ACCEPT_KR)
    reported = {"largest height deviation": worst_h, "largest reflection coefficient": worst_r}
    for r in res:
        key = f"{r['kind']}, kh = {r['kh']:g}"
        reported[f"{key}: h, H, T"] = [r["h"], r["H"], r["T"]]
        reported[f"{key}: height / H after the ramp, first..last gauge"] = [
            float(r["rows"][0, 1] / r["H"]), float(r["rows"][-1, 1] / r["H"])]
        reported[f"{key}: height / H steady, first..last gauge"] = [
            float(r["rows"][0, 2] / r["H"]), float(r["rows"][-1, 2] / r["H"])]
        reported[f"{key}: largest deviation"] = r["dev"]
        reported[f"{key}: reflection coefficient"] = r["Kr"]
        reported[f"{key}: mean level at the generator / H"] = r["mwl"]

    fig, axes = plt.subplots(1, len(kinds), figsize=(5.5 * len(kinds), 4), sharey=True,
                             squeeze=False)
    for ax, kind in zip(axes[0], kinds):
        for k, r in enumerate(x for x in res if x["kind"] == kind):
            ax.plot(r["rows"][:, 0], r["rows"][:, 1] / r["H"], "o-", color=f"C{k}", ms=3,
                    label=f"kh = {r['kh']:g}, after the ramp")
            ax.plot(r["rows"][:, 0], r["rows"][:, 2] / r["H"], "s--", color=f"C{k}", ms=3,
                    label=f"kh = {r['kh']:g}, steady")
        ax.axhspan(1 - ACCEPT_HEIGHT, 1 + ACCEPT_HEIGHT, color="g", alpha=0.12)
        ax.set(xlabel="distance from the generator / L", title=f"{kind} generation",
               ylim=(0.8, 1.1))
        if kind == "static":
            ax.set_ylabel("wave height / target")
        ax.legend(fontsize=7, ncol=2)
    fig.tight_layout()
    ctx.figure("plot", fig)

    fig, (a1, a2) = plt.subplots(1, 2, figsize=(10, 4))
    for i, kind in enumerate(["static", "piston"]):
        sub = [r for r in res if r["kind"] == kind]
        if not sub:
            continue
        kh = [r["kh"] for r in sub]
        a1.plot(kh, [100 * r["dev"] for r in sub], "os"[i] + "-", label=kind)
        a2.plot(kh, [r["Kr"] for r in sub], "os"[i] + "-", label=kind)
    a1.axhline(100 * ACCEPT_HEIGHT, color="r", lw=0.8, label="acceptance")
    a1.set(xlabel="kh", ylabel="largest height deviation (%)", xlim=(0, 3.5),
           ylim=(0, 1.25 * max(100 * ACCEPT_HEIGHT, 100 * worst_h)))
    a2.axhline(ACCEPT_KR, color="r", lw=0.8, label="acceptance")
    a2.set(xlabel="kh", ylabel="reflection coefficient", xlim=(0, 3.5),
           ylim=(0, 1.25 * max(ACCEPT_KR, worst_r)))
    a1.legend(fontsize=8)
    a2.legend(fontsize=8)
    fig.tight_layout()
    ctx.figure("error", fig)
    notes = (f"L0 = {L0:g} m, cells L0/{60 / f:g} long and H/{6 / f:g} high at the surface; "
             "stream-function waves, sponge over the last two wavelengths; "
             + "static generating boundary and absorbing piston (AA1 = 1, ABSORBING = T); "
             + ("kh = " + ", ".join(f"{c[0]:g}" for c in cases) + ". ")
             + "Figure: the larger of (largest height deviation / 5 %) and "
               "(largest reflection coefficient / 0.10); it passes at 1 or below.")
    return Verdict(ctx.name, "height deviation / 5 %, reflection / 0.10 (larger)",
                   float(figure), 1.0, reported=reported, notes=notes)
