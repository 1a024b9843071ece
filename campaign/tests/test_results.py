"""The readers behind the summary table, on small records written here in the solver's forms."""

import os
import struct
import unittest

import support
from tessola_campaign import results
from tessola_campaign.results import ResultError

GAUGE = [(0.005, 0.10), (0.010, 0.12), (0.015, 0.09), (0.020, 0.11)]


class Readers(unittest.TestCase):
    def setUp(self):
        self.run = support.tempdir(self)

    def put(self, rel, data):
        p = os.path.join(self.run, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)

    def test_gauge_quantities_text_and_stream(self):
        text = "".join(f" {t!r} {h!r}\n" for t, h in GAUGE).encode()
        stream = b"".join(struct.pack("<dd", t, h) for t, h in GAUGE)
        cases = [
            ({"quantity": "gauge_max"}, 0.12),
            ({"quantity": "gauge_min"}, 0.09),
            ({"quantity": "gauge_range"}, 0.12 - 0.09),
            ({"quantity": "gauge_final"}, 0.11),
            ({"quantity": "gauge_max", "t0": 0.012}, 0.11),
            ({"quantity": "gauge_min", "t1": 0.012}, 0.10),
        ]
        for data in (text, stream):
            self.put("Sensor_freeSurface/heig3", data)
            for r, expected in cases:
                with self.subTest(stream=data is stream, **r):
                    self.assertEqual(results.evaluate(self.run, dict(r, gauge=3)), expected)

    def test_empty_window_and_missing_or_broken_files(self):
        self.put("Sensor_freeSurface/heig1", b" 0.1 0.2\n")
        with self.assertRaisesRegex(ResultError, "no record between"):
            results.evaluate(self.run, {"quantity": "gauge_max", "gauge": 1, "t0": 0.5})
        with self.assertRaisesRegex(ResultError, "cannot read .*heig2"):
            results.evaluate(self.run, {"quantity": "gauge_max", "gauge": 2})
        self.put("Sensor_freeSurface/heig4", b"\xff\x00\x01")
        with self.assertRaisesRegex(ResultError, "neither text pairs nor 8-byte real pairs"):
            results.evaluate(self.run, {"quantity": "gauge_max", "gauge": 4})
        with self.assertRaisesRegex(ResultError, "cannot read .*console.txt"):
            results.evaluate(self.run, {"quantity": "final_time"})

    def test_pressure_on_a_face(self):
        self.put("ZonePressure/Pressure_left.out",
                 b"   2     0.400000     0.400000\n   2     0.010000     0.020000\n"
                 b"     0.000000   100.000000    50.000000\n"
                 b"     0.001000   180.500000    90.000000\n"
                 b"     0.002000   120.000000   200.250000\n")
        self.assertEqual(results.evaluate(self.run, {"quantity": "pressure_max",
                                                     "face": "left"}), 200.25)
        self.assertEqual(results.evaluate(self.run, {"quantity": "pressure_max",
                                                     "face": "left", "t1": 0.0015}), 180.5)

    def test_run_totals(self):
        self.put("console.txt", b" TERMINATION\n  Final Time: 0.2008476054183117 after 94 "
                                b"steps\n  CPU time: 0.02\n")
        self.put("Youngs.err", b"  Initial fluid volume = 0.019\n"
                               b"  Cycle 1 : total fluid volume = 0.0241\n"
                               b"  Fluid volume advection error = 0.0\n"
                               b"  Cycle 2 : total fluid volume = 0.0239\n")
        cases = [("final_time", 0.2008476054183117), ("cycles", 94.0),
                 ("initial_volume", 0.019), ("fluid_volume", 0.0239)]
        for q, expected in cases:
            with self.subTest(q):
                self.assertEqual(results.evaluate(self.run, {"quantity": q}), expected)

    def test_wave_and_runup_quantities_through_the_post_readers(self):
        # A regular wave of height 0.04 m and period 1 s over 0.3 m of water at gauge 1, and
        # a run-up zone of three cells of which the highest wet one tops at 0.2 m.
        import math
        self.put("case.nml", b"regular\n&SENSOR_FREESURFACE\n  SENSOR_FREESURFACEON = T\n"
                             b"  NUM_FS_SENSOR = 1, XOUT_FS = 1.0\n/\n")
        rows = [(k * 0.01, 0.3 + 0.02 * math.sin(2 * math.pi * k * 0.01)) for k in range(801)]
        self.put("Sensor_freeSurface/heig1", "".join(f" {t!r} {h!r}\n" for t, h in rows)
                 .encode())

        def fixed(values):
            return "".join(f"{v:13.6f}" for v in values) + "\n"

        self.put("ZoneRunup/run-up.out", (fixed([0.0, 1.0, 1.1, 1.2]) + fixed([0.0, 0.1, 0.2, 0.3])
                                          + fixed([0.1, 1.0, 0.2, 0.0])
                                          + fixed([0.2, 1.0, 0.6, 0.4])
                                          + fixed([0.3, 1.0, 0.3, 0.0])).encode())
        cases = [({"quantity": "wave_hmax", "gauge": 1}, 0.04, 1e-3),
                 ({"quantity": "wave_h13", "gauge": 1}, 0.04, 1e-3),
                 # 4 sqrt(m0) of a regular wave is sqrt(2) times its height
                 ({"quantity": "wave_hm0", "gauge": 1}, 0.04 * math.sqrt(2), 1e-3),
                 ({"quantity": "wave_period", "gauge": 1}, 1.0, 1e-6),
                 ({"quantity": "runup_max"}, 0.2, 0.0),
                 ({"quantity": "runup_max", "t1": 0.15}, 0.1, 0.0)]
        for r, expected, tol in cases:
            with self.subTest(**r):
                self.assertAlmostEqual(results.evaluate(self.run, r), expected, delta=tol)
        with self.assertRaisesRegex(ResultError, "no whole wave"):
            results.evaluate(self.run, {"quantity": "wave_hmax", "gauge": 1, "t1": 0.4})
        with self.assertRaisesRegex(ResultError, "no record of gauge 2"):
            results.evaluate(self.run, {"quantity": "wave_hmax", "gauge": 2})


if __name__ == "__main__":
    unittest.main()
