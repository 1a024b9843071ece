"""Wave analysis of surface elevation records.

The gauges record the water column above the bottom; ``elevation`` turns
that into the elevation above the still-water level. All functions take
uniformly or non-uniformly sampled records; the spectral ones resample to
a uniform step first.
"""

from collections.abc import Sequence
from dataclasses import dataclass
from typing import Any

import numpy as np
from numpy.typing import ArrayLike
from scipy import signal

G = 9.81


def elevation(h: ArrayLike, still_depth: float | None = None) -> np.ndarray:
    """Elevation above the still-water level from the water column h; the
    still depth defaults to the first record (the water at rest)."""
    h = np.asarray(h, float)
    return h - (h[0] if still_depth is None else still_depth)


def uniform(t: ArrayLike, eta: ArrayLike,
            dt: float | None = None) -> tuple[np.ndarray, np.ndarray]:
    """Resamples a record to a uniform step (the median step by default)."""
    t = np.asarray(t, float)
    eta = np.asarray(eta, float)
    if dt is None:
        dt = float(np.median(np.diff(t)))
    n = int(np.floor((t[-1] - t[0]) / dt + 1e-9)) + 1
    tu = t[0] + dt * np.arange(n)
    return tu, np.interp(tu, t, eta)


# ---------------------------------------------------------------------------
# Zero crossings


@dataclass
class Crossings:
    heights: np.ndarray
    periods: np.ndarray
    times: np.ndarray  # start time of each wave

    def __len__(self) -> int:
        return len(self.heights)


def crest(t: np.ndarray, h: np.ndarray) -> tuple[float, float]:
    """Time and height of the highest point of a record: the vertex of the
    parabola through the highest sample and its two neighbours (the sample
    itself at either end of the record)."""
    k = int(np.argmax(h))
    if 0 < k < len(h) - 1:
        y0, y1, y2 = h[k - 1], h[k], h[k + 1]
        d = y0 - 2 * y1 + y2
        s = 0.5 * (y0 - y2) / d if d != 0 else 0.0
        return float(t[k] + s * (t[k + 1] - t[k])), float(y1 - 0.25 * (y0 - y2) * s)
    return float(t[k]), float(h[k])


def zero_crossing(t: ArrayLike, eta: ArrayLike, kind: str = "up",
                  level: float | None = None) -> Crossings:
    """Individual waves between successive zero-up-crossings (``kind`` "up")
    or zero-down-crossings ("down") of eta about ``level`` (the mean by
    default). Crossing times are interpolated linearly; a wave's height is
    its crest minus its trough."""
    t = np.asarray(t, float)
    eta = np.asarray(eta, float)
    z = eta - (np.mean(eta) if level is None else level)
    if kind == "up":
        idx = np.nonzero((z[:-1] < 0) & (z[1:] >= 0))[0]
    elif kind == "down":
        idx = np.nonzero((z[:-1] > 0) & (z[1:] <= 0))[0]
    else:
        raise ValueError("kind is 'up' or 'down'")
    tc = t[idx] - z[idx] * (t[idx + 1] - t[idx]) / (z[idx + 1] - z[idx])
    heights: list[float] = []
    for a, b in zip(idx[:-1], idx[1:]):
        seg = z[a + 1:b + 1]
        heights.append(seg.max() - seg.min())
    periods = np.diff(tc)
    return Crossings(np.array(heights), periods, tc[:-1])


@dataclass
class WaveStats:
    n_waves: int
    H_mean: float
    H_13: float
    H_max: float
    T_mean: float
    T_13: float
    Hm0: float
    Tp: float
    Tm01: float
    mean_level: float


def highest_third(c: Crossings) -> tuple[float, float]:
    """Mean height and period of the highest third of the waves."""
    if len(c) == 0:
        return np.nan, np.nan
    order = np.argsort(c.heights)[::-1]
    top = order[: max(1, len(c) // 3)]
    return float(np.mean(c.heights[top])), float(np.mean(c.periods[top]))


@dataclass
class Spectrum:
    f: np.ndarray
    S: np.ndarray  # variance density (m^2/Hz)

    def moment(self, n: int) -> float:
        return float(np.trapz(self.S * self.f ** n, self.f))

    @property
    def Hm0(self) -> float:
        return 4.0 * float(np.sqrt(self.moment(0)))

    @property
    def Tp(self) -> float:
        k = int(np.argmax(self.S[1:])) + 1 if len(self.S) > 1 else 0
        return 1.0 / float(self.f[k]) if self.f[k] > 0 else np.nan

    @property
    def Tm01(self) -> float:
        m1 = self.moment(1)
        return self.moment(0) / m1 if m1 > 0 else np.nan


def spectrum(t: ArrayLike, eta: ArrayLike, segments: int = 8) -> Spectrum:
    """Variance density spectrum by Welch's method (Hann windows, half
    overlap, ``segments`` segments of equal length) of the record with its
    mean removed."""
    tu, e = uniform(t, eta)
    dt = tu[1] - tu[0]
    nper = max(16, len(e) // max(1, (segments + 1) // 2))
    nper = min(nper, len(e))
    f, S = signal.welch(e - e.mean(), fs=1.0 / dt, window="hann", nperseg=nper,
                        noverlap=nper // 2, detrend="constant", scaling="density")
    return Spectrum(f, S)


def wave_stats(t: np.ndarray, eta: np.ndarray, kind: str = "up",
               segments: int = 8) -> WaveStats:
    """Zero-crossing and spectral statistics of one record."""
    c = zero_crossing(t, eta, kind)
    h13, t13 = highest_third(c)
    sp = spectrum(t, eta, segments) if len(t) >= 16 else None
    return WaveStats(
        n_waves=len(c),
        H_mean=float(np.mean(c.heights)) if len(c) else np.nan,
        H_13=h13,
        H_max=float(np.max(c.heights)) if len(c) else np.nan,
        T_mean=float(np.mean(c.periods)) if len(c) else np.nan,
        T_13=t13,
        Hm0=sp.Hm0 if sp else np.nan,
        Tp=sp.Tp if sp else np.nan,
        Tm01=sp.Tm01 if sp else np.nan,
        mean_level=float(np.mean(eta)),
    )


def setup(t: ArrayLike, eta: ArrayLike, start: float | None = None) -> float:
    """Wave setup: the mean elevation over the record from ``start`` on
    (the still-water level is 0)."""
    t = np.asarray(t, float)
    eta = np.asarray(eta, float)
    sel = t >= (t[0] if start is None else start)
    return float(np.mean(eta[sel]))


# ---------------------------------------------------------------------------
# Incident and reflected waves


def wavenumber(f: ArrayLike, depth: float, g: float = G) -> np.ndarray:
    """Linear dispersion: k with (2 pi f)^2 = g k tanh(k depth)."""
    w = 2 * np.pi * np.atleast_1d(np.asarray(f, float))
    k = np.where(w > 0, w * w / g, 0.0)
    k = np.where(w > 0, np.maximum(k, w / np.sqrt(g * depth)), 0.0)
    for _ in range(50):
        th = np.tanh(k * depth)
        fk = g * k * th - w * w
        dfk = g * th + g * k * depth * (1 - th * th)
        k = np.where(w > 0, k - fk / np.where(dfk > 0, dfk, 1.0), 0.0)
    return k


@dataclass
class Reflection:
    Kr: float
    Hm0_incident: float
    Hm0_reflected: float
    f: np.ndarray
    S_incident: np.ndarray
    S_reflected: np.ndarray
    t: np.ndarray
    incident: np.ndarray  # incident elevation at the first gauge
    reflected: np.ndarray


def separate(t: ArrayLike, etas: Sequence[ArrayLike], positions: Sequence[float], depth: float,
             fmin: float | None = None, fmax: float | None = None, g: float = G) -> Reflection:
    """Incident and reflected waves from gauges at ``positions`` (x,
    increasing away from the wave source; waves travel towards +x).

    At every frequency the complex amplitudes Z_n of the gauges are fitted
    by a_I exp(-i k x_n) + a_R exp(+i k x_n) in the least-squares sense;
    with two gauges this is the exact two-gauge solution, with three the
    three-gauge least-squares method. Frequencies where the gauge spacing
    makes the fit singular (a spacing of a multiple of half a wavelength)
    and those outside fmin .. fmax are left out. The reflection coefficient
    is the square root of the ratio of the reflected to the incident
    energy over the frequencies kept."""
    x = np.asarray(positions, float) - positions[0]
    tu, e0 = uniform(t, etas[0])
    dt = tu[1] - tu[0]
    E = np.array([uniform(t, e, dt)[1][: len(tu)] for e in etas])
    E = E - E.mean(axis=1, keepdims=True)
    n = E.shape[1]
    Z = np.fft.rfft(E, axis=1)
    f = np.fft.rfftfreq(n, dt)
    k = wavenumber(f, depth, g)
    aI = np.zeros(len(f), complex)
    aR = np.zeros(len(f), complex)
    keep = np.zeros(len(f), bool)
    lo = f[1] if fmin is None else fmin
    hi = f[-1] if fmax is None else fmax
    for m in range(1, len(f)):
        if not lo <= f[m] <= hi:
            continue
        A = np.stack([np.exp(-1j * k[m] * x), np.exp(1j * k[m] * x)], axis=1)
        s = np.linalg.svd(A, compute_uv=False)
        # Both waves look alike at the gauges when the spacing is close to
        # a multiple of half a wavelength; such bins carry no information. The
        # bound keeps spacings of about 0.05 .. 0.45 of a wavelength (two gauges).
        if s[-1] < 0.16 * s[0]:
            continue
        sol = np.linalg.lstsq(A, Z[:, m], rcond=None)[0]
        aI[m], aR[m] = sol
        keep[m] = True
    scale = 2.0 / (n * n * (f[1] - f[0])) if n > 1 else 0.0
    SI = scale * np.abs(aI) ** 2
    SR = scale * np.abs(aR) ** 2
    EI = float(np.sum(np.abs(aI[keep]) ** 2))
    ER = float(np.sum(np.abs(aR[keep]) ** 2))
    inc = np.fft.irfft(aI, n)
    ref = np.fft.irfft(aR, n)
    df = f[1] - f[0]
    return Reflection(
        Kr=float(np.sqrt(ER / EI)) if EI > 0 else np.nan,
        Hm0_incident=4 * np.sqrt(np.sum(SI[keep]) * df),
        Hm0_reflected=4 * np.sqrt(np.sum(SR[keep]) * df),
        f=f, S_incident=SI, S_reflected=SR, t=tu, incident=inc, reflected=ref)


def reflection_two_gauges(t: ArrayLike, eta1: ArrayLike, eta2: ArrayLike, x1: float, x2: float,
                          depth: float, **kw: Any) -> Reflection:
    """Two-gauge separation (Goda & Suzuki)."""
    return separate(t, [eta1, eta2], [x1, x2], depth, **kw)


def reflection_three_gauges(t: ArrayLike, etas: Sequence[ArrayLike], positions: Sequence[float],
                            depth: float, **kw: Any) -> Reflection:
    """Three-gauge least-squares separation (Mansard & Funke)."""
    if len(etas) != 3 or len(positions) != 3:
        raise ValueError("three gauges are needed")
    return separate(t, list(etas), list(positions), depth, **kw)
