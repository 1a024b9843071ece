"""Wave analysis on synthetic signals with known answers."""

import unittest

import numpy as np

from tessola_post import analysis


def jonswap(f, hs, tp, gamma=3.3):
    fp = 1.0 / tp
    sigma = np.where(f <= fp, 0.07, 0.09)
    with np.errstate(divide="ignore", over="ignore", invalid="ignore"):
        s = f ** -5.0 * np.exp(-1.25 * (fp / f) ** 4) * gamma ** np.exp(
            -((f - fp) ** 2) / (2 * sigma ** 2 * fp ** 2))
    s = np.nan_to_num(s)
    m0 = np.trapz(s, f)
    return s * (hs / 4.0) ** 2 / m0


class ZeroCrossingTest(unittest.TestCase):
    def test_regular_wave_heights_and_periods(self):
        for kind in ("up", "down"):
            for H, T in ((0.1, 2.0), (0.04, 1.3)):
                with self.subTest(kind=kind, H=H, T=T):
                    t = np.arange(0, 40, 0.005)
                    eta = 0.5 * H * np.cos(2 * np.pi * t / T + 0.3)
                    c = analysis.zero_crossing(t, eta, kind)
                    self.assertGreaterEqual(len(c), int(40 / T) - 2)
                    np.testing.assert_allclose(c.heights, H, rtol=1e-3)
                    np.testing.assert_allclose(c.periods, T, rtol=1e-4)

    def test_highest_third_and_maximum_of_a_known_wave_train(self):
        # Six waves of heights 1..6 (period 1 s, half sine crest and trough).
        t = np.arange(0, 6, 0.001)
        heights = np.repeat(np.arange(1, 7), 1000)
        eta = 0.5 * heights * np.sin(2 * np.pi * t)
        eta = np.append(eta, 0.01)
        t = np.append(t, 6.0)
        s = analysis.wave_stats(t, eta)
        self.assertEqual(s.n_waves, 6)
        self.assertAlmostEqual(s.H_max, 6.0, delta=0.01)
        self.assertAlmostEqual(s.H_13, 5.5, delta=0.01)  # mean of 6 and 5
        self.assertAlmostEqual(s.H_mean, 3.5, delta=0.01)


class CrestTest(unittest.TestCase):
    def test_vertex_between_samples_and_the_ends_of_the_record(self):
        t = np.linspace(0.0, 1.0, 11)
        for peak, want_t in [(0.33, 0.33), (0.0, 0.0), (1.2, 1.0)]:
            with self.subTest(peak=peak):
                tc, top = analysis.crest(t, 2.0 - (t - peak) ** 2)
                self.assertAlmostEqual(tc, want_t, places=12)
                self.assertAlmostEqual(top, 2.0 - (want_t - peak) ** 2, places=12)


class SpectrumTest(unittest.TestCase):
    def test_hm0_and_tp_of_a_jonswap_random_signal(self):
        rng = np.random.default_rng(7)
        hs, tp = 0.12, 1.6
        df = 1.0 / 1024.0
        f = np.arange(df, 3.0, df)
        a = np.sqrt(2 * jonswap(f, hs, tp) * df)
        t = np.arange(0, 1024.0, 0.04)
        # The sum of cosines at the record's own frequencies, by an inverse FFT.
        n = len(t)
        coef = np.zeros(n // 2 + 1, complex)
        coef[1:len(f) + 1] = a * n / 2 * np.exp(1j * rng.uniform(0, 2 * np.pi, len(f)))
        eta = np.fft.irfft(coef, n)
        sp = analysis.spectrum(t, eta, segments=16)
        self.assertAlmostEqual(sp.Hm0 / hs, 1.0, delta=0.03)
        self.assertAlmostEqual(sp.Tp / tp, 1.0, delta=0.1)
        stats = analysis.wave_stats(t, eta)
        # Rayleigh-distributed heights: H1/3 is close to Hm0 in deep-ish water.
        self.assertAlmostEqual(stats.H_13 / hs, 1.0, delta=0.12)

    def test_elevation_and_setup(self):
        h = np.array([0.5, 0.52, 0.48, 0.51])
        np.testing.assert_allclose(analysis.elevation(h), [0, 0.02, -0.02, 0.01], atol=1e-12)
        np.testing.assert_allclose(analysis.elevation(h, 0.49), h - 0.49)
        t = np.arange(0, 20, 0.01)
        eta = 0.003 + 0.05 * np.sin(2 * np.pi * t / 2.0) * (t > 5)
        self.assertAlmostEqual(analysis.setup(t, eta, start=10.0), 0.003, delta=2e-4)


class ReflectionTest(unittest.TestCase):
    depth = 0.5

    def incident_reflected(self, positions, t, comps):
        """comps: (f, aI, aR, phase) regular components; x along +x."""
        f, aI, aR, ph = (np.array(c, float) for c in zip(*comps))
        k = analysis.wavenumber(f, self.depth)
        wt = np.outer(t, 2 * np.pi * f)
        return [np.cos(wt - k * x + ph) @ aI + np.cos(wt + k * x + 2 * ph + 1.0) @ aR
                for x in positions]

    def test_wavenumber_satisfies_dispersion(self):
        f = np.array([0.2, 0.5, 1.0, 2.0])
        k = analysis.wavenumber(f, self.depth)
        np.testing.assert_allclose((2 * np.pi * f) ** 2,
                                   9.81 * k * np.tanh(k * self.depth), rtol=1e-10)

    def test_two_and_three_gauges_recover_the_reflection_coefficient(self):
        t = np.arange(0, 60.0, 0.01)  # whole periods of every component
        cases = [
            ("two gauges, regular", [0.0, 0.3], [(0.5, 0.05, 0.02, 0.2)], 0.4),
            ("two gauges, two components", [1.0, 1.25],
             [(0.5, 0.05, 0.015, 0.2), (0.75, 0.03, 0.009, 1.1)], 0.3),
            ("three gauges, regular", [0.0, 0.3, 0.75], [(0.5, 0.05, 0.02, 0.2)], 0.4),
            ("three gauges, strong reflection", [2.0, 2.35, 2.9],
             [(0.6, 0.04, 0.036, 0.7)], 0.9),
        ]
        for name, xs, comps, kr in cases:
            with self.subTest(name):
                etas = self.incident_reflected(xs, t, comps)
                if len(xs) == 2:
                    r = analysis.reflection_two_gauges(t, etas[0], etas[1], xs[0], xs[1],
                                                       self.depth)
                else:
                    r = analysis.reflection_three_gauges(t, etas, xs, self.depth)
                self.assertAlmostEqual(r.Kr / kr, 1.0, delta=0.01)
                hi = 4 * np.sqrt(sum(c[1] ** 2 / 2 for c in comps))
                self.assertAlmostEqual(r.Hm0_incident / hi, 1.0, delta=0.01)
                # The separated incident wave at the first gauge is the one put in.
                inc = sum(c[1] * np.cos(2 * np.pi * c[0] * t + c[3]
                                        - analysis.wavenumber(c[0], self.depth)[0] * xs[0])
                          for c in comps)
                self.assertLess(np.max(np.abs(r.incident - inc[: len(r.incident)])),
                                0.01 * comps[0][1])

    def test_random_waves_with_noise(self):
        rng = np.random.default_rng(3)
        df = 1.0 / 400.0
        f = np.arange(0.3, 1.2, df)
        a = np.sqrt(2 * jonswap(f, 0.1, 1.5) * df)
        comps = [(fk, ak, 0.5 * ak, p) for fk, ak, p in zip(f, a, rng.uniform(0, 6.28, len(f)))]
        t = np.arange(0, 400.0, 0.02)
        xs = [0.0, 0.35, 0.8]
        etas = self.incident_reflected(xs, t, comps)
        etas = [e + rng.normal(0, 0.0005, len(e)) for e in etas]
        r = analysis.reflection_three_gauges(t, etas, xs, self.depth, fmin=0.3, fmax=1.2)
        self.assertAlmostEqual(r.Kr, 0.5, delta=0.01)


if __name__ == "__main__":
    unittest.main()
