"""The open channel of this case as the k-epsilon equations give it on a fine grid: the
reference the 20-row runs are read against (what the model itself says, apart from the
mesh). Not part of the verdict; run by hand:

    /usr/bin/python3 validation/channel-flow/kepsilon_column.py [--rough] [--points N] [--y0 Y]

Steady, fully developed flow of depth h driven by GX, u* = sqrt(GX h): the shear stress is
u*^2 (1 - y/h), so dU/dy = u*^2 (1 - y/h) / (nu + nuT) and

    0 = d/dy((nu + nuT/sigk) dk/dy) + P - eps
    0 = d/dy((nu + nuT/sige) deps/dy) + (C1e P - C2e eps) eps/k,   nuT = cmu k^2/eps,

with the solver's wall functions at the centre of the first row, y0 (k = u*^2/sqrt(cmu),
eps = u*^3/(kappa y0), U from the log law of the bed) and no flux of k or eps through the free
surface. Marched in pseudo-time (implicit, central differences) until it stops changing.
Prints U/u*, the law of the wall, the deviation, k/u*^2 and nuT over kappa u* y (1 - y/h)."""

import argparse

import numpy as np

H, US, NU, KAPPA = 0.1, 0.01, 1.0e-6, 0.41
CMU, C1E, C2E, SIGK, SIGE = 0.09, 1.44, 1.92, 1.0, 1.3
KS = 0.005  # equivalent sand roughness of the rough bed (m)


def diffusion(d, dy):
    """Matrix of d/dy(d d/dy) on the points, the last one a surface without flux."""
    n = len(d)
    df = 0.5 * (d[1:] + d[:-1])
    a = np.zeros((n, n))
    for i in range(1, n - 1):
        a[i, i - 1], a[i, i + 1] = df[i - 1] / dy**2, df[i] / dy**2
        a[i, i] = -(df[i - 1] + df[i]) / dy**2
    a[-1, -2], a[-1, -1] = 2 * df[-1] / dy**2, -2 * df[-1] / dy**2
    return a


def solve(points, y0=0.0025, dt=0.5):
    y = np.linspace(y0, H, points)
    dy = y[1] - y[0]
    k_wall, e_wall = US**2 / np.sqrt(CMU), US**3 / (KAPPA * y0)
    k = US**2 * (1 - y / H) / np.sqrt(CMU) + 1e-6
    e = US**3 * (1 - y / H + 0.01) / (KAPPA * y)
    eye = np.eye(points)
    for _ in range(100000):
        nut = CMU * k**2 / e
        shear = US**2 * (1 - y / H) / (nut + NU)
        p = nut * shear**2
        mk = eye / dt - diffusion(NU + nut / SIGK, dy) + np.diag(e / k)
        me = eye / dt - diffusion(NU + nut / SIGE, dy) + np.diag(C2E * e / k)
        rk, re = k / dt + p, e / dt + C1E * p * e / k
        mk[0], me[0] = 0.0, 0.0
        mk[0, 0] = me[0, 0] = 1.0
        rk[0], re[0] = k_wall, e_wall
        kn = np.maximum(np.linalg.solve(mk, rk), 1e-12)
        en = np.maximum(np.linalg.solve(me, re), 1e-14)
        change = max(np.abs(kn - k).max() / k.max(), np.abs(en - e).max() / e.max())
        k, e = kn, en
        if change < 1e-10:
            break
    nut = CMU * k**2 / e
    shear = US**2 * (1 - y / H) / (nut + NU)
    return y, k, nut, np.concatenate([[0.0], np.cumsum(0.5 * (shear[1:] + shear[:-1]) * dy)])


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rough", action="store_true", help="rough bed, ks = 5 mm")
    ap.add_argument("--points", type=int, default=400)
    ap.add_argument("--y0", type=float, default=0.0025,
                    help="height of the first row's centre, where the wall functions act (m); "
                    "the case's mesh has 0.009875, 20 rows of one height 0.0025")
    args = ap.parse_args()
    y, k, nut, rise = solve(args.points, y0=args.y0)
    y0 = y[0]
    if args.rough:
        u = US / KAPPA * np.log(30 * y0 / KS) + rise
        law = np.log(30 * y / KS) / KAPPA
    else:
        u = US / KAPPA * np.log(9.0 * y0 * US / NU) + rise
        law = np.log(y * US / NU) / KAPPA + 5.2
    core = (y > 0.2 * H) & (y < 0.8 * H)
    print(f"{'rough' if args.rough else 'smooth'} bed, {args.points} points: largest deviation "
          f"between 0.2 h and 0.8 h {100 * np.max(np.abs(u / US / law - 1)[core]):+.2f} %")
    print("  y/h     U/u*    law    dev    k/u*^2  nuT/(kappa u* y (1-y/h))")
    for f in (0.025, 0.075, 0.125, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9):
        i = int(np.argmin(np.abs(y / H - f)))
        par = KAPPA * US * y[i] * (1 - y[i] / H)
        print(f"  {y[i] / H:5.3f} {u[i] / US:7.3f} {law[i]:7.3f} {u[i] / US / law[i] - 1:+.3f}"
              f" {k[i] / US**2:7.3f} {nut[i] / par:7.3f}")


if __name__ == "__main__":
    main()
