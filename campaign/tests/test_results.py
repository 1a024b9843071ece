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


if __name__ == "__main__":
    unittest.main()
