"""Readers on files written by the solver itself (two small runs: text
records with the full window, stream records with a thinned window), and on
the same files cut short."""

import unittest
from pathlib import Path

import numpy as np

from tessola_post import logs, mesh, records, snapshots, waveinput
from tessola_post.errors import FormatError
from tessola_post.run import Run

from . import fixtures


def setUpModule():
    global TEXT, STREAM
    runs = fixtures.Runs.get()
    TEXT, STREAM = Run(runs.text), Run(runs.stream)


def tearDownModule():
    fixtures.Runs.cleanup()


def matching(t_a, t_b):
    """Index pairs of the same times (text records hold 6 decimals)."""
    pairs = []
    for a, t in enumerate(t_a):
        k = np.nonzero(np.abs(t_b - t) <= 5e-7)[0]
        if len(k):
            pairs.append((a, int(k[0])))
    return pairs


class MeshTest(unittest.TestCase):
    def test_mesh_of_the_tank(self):
        m = TEXT.mesh
        self.assertEqual((m.imax, m.jmax), (62, 32))
        np.testing.assert_allclose(m.xe[1:62], np.linspace(0, 0.3, 61), atol=1e-12)
        np.testing.assert_allclose(m.dy[1:-1], 0.005, rtol=1e-9)
        self.assertEqual(int(np.sum(m.matid[1:-1, 1:-1] == 2)), 60)  # 0.05 x 0.03 m porous block
        np.testing.assert_allclose(m.porosity[m.matid == 2], 0.4)
        solid = m.xc > 0.28
        self.assertTrue(np.all(m.AC[1:-1, solid[:]][:, :-1] == 0.0))
        # The water column of 0.1 x 0.1 m, and the solver's own count of it.
        self.assertAlmostEqual(m.initial_volume(), 0.01, places=12)
        self.assertAlmostEqual(TEXT.youngs_log().initial_volume, m.initial_volume(), places=12)
        # The face file the solver writes (5 decimals) holds the same faces.
        xc = mesh.read_face_file(TEXT.path("xc_info.out"))
        np.testing.assert_allclose(xc, m.xe[1:], atol=6e-6)


class SnapshotTest(unittest.TestCase):
    def test_text_and_stream_forms_hold_the_same_values(self):
        for kind in snapshots.KINDS:
            with self.subTest(kind=kind):
                a, b = TEXT.snapshots(kind), STREAM.snapshots(kind)
                self.assertEqual(len(a.files), 3)  # NUMBER_LINES = 2, six snapshots
                self.assertEqual(len(a.t), 6)
                np.testing.assert_array_equal(a.t, b.t)
                rows, cols = b.rows - 1, b.columns - 1
                np.testing.assert_array_equal(a.values[:, rows][:, :, cols], b.sampled())
                # Rows the thinning leaves out are written as zeros.
                left_out = np.setdiff1d(np.arange(b.window.jeg), rows)
                self.assertTrue(np.all(b.values[:, left_out, :] == 0))
        self.assertEqual(list(STREAM.window.columns[:3]), [2, 4, 6])
        self.assertEqual(list(STREAM.window.rows[:3]), [2, 5, 8])

    def test_water_column_of_the_snapshots_is_the_gauge_record(self):
        vof = TEXT.snapshots("vof")
        m = TEXT.mesh
        for n, x in enumerate(TEXT.gauge_positions(), 1):
            g = TEXT.gauges()[n]
            i = m.column_of(x)
            pairs = matching(vof.t, g.t)
            self.assertGreaterEqual(len(pairs), 5)
            for a, b in pairs:
                h = float(vof.values[a, 1:m.jmax - 1, i - 1] @ m.dy[1:-1])
                self.assertAlmostEqual(h, g.h[b], delta=1e-6)
        self.assertGreater(TEXT.gauges()[2].h.max(), 0.01)  # the surge reaches x = 0.12 m


class SensorAndZoneTest(unittest.TestCase):
    def test_pressure_sensors_hold_the_pressure_field(self):
        for run in (TEXT, STREAM):
            # Both runs are the same computation: the full-window snapshots
            # of the text run serve for both.
            p_snap = TEXT.snapshots("pressure")
            m = run.mesh
            for n, prof in run.profiles("p").items():
                with self.subTest(run=run.dir.name, sensor=n):
                    i = m.column_of(run.gauge_positions()[n - 1])
                    pairs = matching(p_snap.t, prof.t)
                    self.assertEqual(len(pairs), 6)
                    for a, b in pairs:
                        # Text holds 6 decimals, the stream single precision.
                        np.testing.assert_allclose(prof.values[b],
                                                   p_snap.values[a, 1:m.jmax - 1, i - 1],
                                                   atol=1e-6, rtol=1e-6)
            u = run.profiles("u")
            self.assertEqual(set(u), {1, 2})
            self.assertEqual(u[1].values.shape, (6, m.jmax - 2))

    def test_zone_pressure_runup_and_envelope_against_the_fields(self):
        vof = TEXT.snapshots("vof")
        pres = TEXT.snapshots("pressure")
        m = TEXT.mesh
        for run in (TEXT, STREAM):
            with self.subTest(run=run.dir.name):
                zp = run.zone_pressure("left")
                self.assertEqual(len(zp.x), 20)  # rows up to y = 0.1 against the wall
                np.testing.assert_allclose(zp.x, 0.28, atol=1e-6)
                rows = np.array([m.row_with_top(y) for y in zp.y])
                self.assertEqual(list(rows), list(range(2, 22)))
                cols = np.array([m.column_of(0.28) - 1] * len(rows))
                for a, b in matching(pres.t, zp.t):
                    np.testing.assert_allclose(zp.p[b], pres.values[a, rows - 1, cols - 1],
                                               atol=1e-6, rtol=1e-6)
                for side in ("right", "bottom", "top"):
                    self.assertEqual(run.zone_pressure(side).p.shape, (len(zp.t), 0))
                ru = run.runup()
                ru_rows = np.array([m.row_with_top(y) for y in ru.y])
                ru_cols = np.array([m.column_of(x - 1e-6) for x in ru.x])
                for a, b in matching(vof.t, ru.t):
                    np.testing.assert_allclose(ru.fraction[b],
                                               vof.values[a, ru_rows - 1, ru_cols - 1], atol=1e-6)
                env = run.envelope()
                self.assertEqual(env.mean.shape, (31, 61))
                self.assertTrue(np.all(env.upper >= env.mean - 1e-12))
                self.assertTrue(np.all(env.mean >= env.lower - 1e-12))
                F = vof.values[:, env.j0 - 1:env.j1, env.i0 - 1:env.i1]
                self.assertTrue(np.all(env.upper >= F.max(axis=0) - 1e-6))
                self.assertTrue(np.all(env.lower <= F.min(axis=0) + 1e-6))
                self.assertGreater(env.upper.max(), 0.99)

    def test_discharge_records_agree_and_follow_the_surge(self):
        m = TEXT.mesh
        vof = TEXT.snapshots("vof")
        qt, qs = TEXT.discharge(), STREAM.discharge()
        np.testing.assert_allclose(qt.t, qs.t, atol=5e-7)
        np.testing.assert_allclose(qt.flux, qs.flux, atol=1e-6, rtol=1e-6)
        np.testing.assert_allclose(qt.velocity, qs.velocity, atol=1e-6, rtol=1e-6)
        for q in (qt, qs):
            self.assertEqual(q.ncolumns, 3)
            self.assertEqual(q.cells_per_column, 28)
            np.testing.assert_allclose(q.column_x(), [0.12, 0.125, 0.13], atol=1e-6)
        j0 = m.row_with_top(qs.face_y[0])
        self.assertEqual(j0, 2)
        Q = qs.discharge(m.dy[j0 - 1:j0 - 1 + 28])[:, 1]
        # Dry until the surge arrives, then water flows towards +x.
        self.assertTrue(np.all(Q[qs.t < 0.03] == 0))
        self.assertGreater(Q[qs.t > 0.06].min(), 0)
        # The volume through the face at x = 0.125 m is of the size of the
        # volume found right of it (the record is F*U, not the advected flux,
        # so only the order of magnitude is checked).
        i = m.column_of(0.125 - 1e-9)
        right = float(np.sum(vof.values[-1][1:-1, i:m.imax - 1] *
                             m.porosity[1:-1, i:m.imax - 1] *
                             np.outer(m.dy[1:-1], m.dx[i:m.imax - 1])))
        sel = qs.t <= vof.t[-1]
        passed = np.trapz(Q[sel], qs.t[sel])
        self.assertTrue(0.5 < passed / right < 2.0, (passed, right))


class LogTest(unittest.TestCase):
    def test_cycle_lines_and_reconstruction_log_match_the_console(self):
        con = TEXT.console()
        self.assertTrue(con.normal_end)
        log = TEXT.run_log()
        self.assertEqual(int(log.ncyc[-1]), con.steps)
        self.assertEqual(len(log.t), con.steps + 1)
        self.assertTrue(np.all(np.diff(log.t) > 0))
        # The last cycle line is written before the last advance of the time.
        self.assertTrue(0 < con.final_time - log.t[-1] <= 1.0001 * np.max(log.delt))
        self.assertEqual(log.messages, [])
        y = TEXT.youngs_log()
        self.assertEqual(len(y.cycle), con.steps)
        self.assertEqual(list(y.cycle[:3]), [1, 2, 3])
        # The clean-up's count closes the balance of the closed tank.
        self.assertEqual(len(y.cleanup_removed), con.steps)
        self.assertAlmostEqual(y.initial_volume - y.cleanup_removed[-1], y.volume[-1], places=12)


class BadFileTest(unittest.TestCase):
    """Every reader on a file cut short: a FormatError naming the file."""

    def cut(self, src, fraction, tmp):
        data = Path(src).read_bytes()
        dst = Path(tmp) / ("cut_" + Path(src).name)
        dst.write_bytes(data[: int(len(data) * fraction)])
        return dst

    def test_truncated_files(self):
        import tempfile
        t, s = TEXT, STREAM
        cases = [
            ("mesh", t.path("Mesh.mes"), lambda p: mesh.read_mesh(p)),
            ("vof text", t.path("filesVof/t000.txt"),
             lambda p: snapshots.read_snapshot_file(p, t.window)),
            ("vof stream", s.path("filesVof/t000.dat"),
             lambda p: snapshots.read_snapshot_file(p, s.window, True)),
            ("vorticity records", s.path("filesVortex/vortex000.dat"),
             lambda p: snapshots.read_snapshot_file(p, s.window, True, True)),
            ("gauge text", t.path("Sensor_freeSurface/heig1"),
             lambda p: records.read_gauge(p, False)),
            ("gauge stream", s.path("Sensor_freeSurface/heig1"),
             lambda p: records.read_gauge(p, True)),
            ("pressure sensor text", t.path("Sensor_p/p1"),
             lambda p: records.read_profile(p, 32, False)),
            ("pressure sensor stream", s.path("Sensor_p/p1"),
             lambda p: records.read_profile(p, 32, True)),
            ("zone pressure text", t.path("ZonePressure/Pressure_left.out"),
             lambda p: records.read_zone_pressure(p, stream=False)),
            ("zone pressure stream", s.path("ZonePressure/Pressure_left.dat"),
             lambda p: records.read_zone_pressure(p, stream=True)),
            ("run-up text", t.path("ZoneRunup/run-up.out"), lambda p: records.read_runup(p, False)),
            ("run-up stream", s.path("ZoneRunup/run-up.dat"),
             lambda p: records.read_runup(p, True)),
            ("discharge text", t.path("ZoneQ/q.out"), lambda p: records.read_discharge(p, False)),
            ("discharge stream", s.path("ZoneQ/q.dat"), lambda p: records.read_discharge(p, True)),
            ("envelope text", t.path("Envelope/MWL.txt"),
             lambda p: records.read_envelope_file(p, (31, 61), False)),
            ("envelope stream", s.path("Envelope/MWL.dat"),
             lambda p: records.read_envelope_file(p, (31, 61), True)),
            ("run log", t.path("mesh_info.out"), logs.read_run_log),
            ("reconstruction log", t.path("Youngs.err"), logs.read_youngs_log),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for name, src, reader in cases:
                with self.subTest(name):
                    reader(src)  # the whole file reads
                    # Cut inside a record: a text line is cut mid-value.
                    for fraction in (0.613, 0.9071):
                        bad = self.cut(src, fraction, tmp)
                        with self.assertRaises(FormatError) as ctx:
                            reader(bad)
                        self.assertIn(bad.name, str(ctx.exception))
            missing = Path(tmp) / "no_such_file"
            with self.assertRaisesRegex(FormatError, "no_such_file"):
                records.read_gauge(missing)

    def test_malformed_mesh_names_the_block(self):
        import tempfile
        text = TEXT.path("Mesh.mes").read_text().replace("I4\n", "R8\n")
        with tempfile.TemporaryDirectory() as tmp:
            p = Path(tmp) / "Mesh.mes"
            p.write_text(text)
            with self.assertRaisesRegex(FormatError, "Mesh.mes: matrix matid"):
                mesh.read_mesh(p)


class WaveInputTest(unittest.TestCase):
    """The wave input series and the paddle files: no generator writes them
    yet, so they are made here in the documented layout."""

    def test_series_and_paddle_motion(self):
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            d = Path(tmp)
            (d / "info_ext.in").write_text("0 3 4 1.5\n")
            (d / "eta_ext.in").write_text("0.0 0.0\n0.1, 0.01\n0.2 0.02 extra words\n\n0.3 0.0\n")
            (d / "u_ext.in").write_text("1 2\n3 4\n2*0.5 0.25 0.75\n0 0 0 0\n")
            (d / "v_ext.in").write_text("4*0.0\n4*0.1\n4*0.2\n")
            s = waveinput.read_wave_series(d)
            np.testing.assert_allclose(s.t, [0.0, 0.1, 0.2, 0.3])
            np.testing.assert_allclose(s.eta, [0.0, 0.01, 0.02, 0.0])
            np.testing.assert_allclose(s.u, [[1, 2, 3, 4], [0.5, 0.5, 0.25, 0.75], [0, 0, 0, 0]])
            np.testing.assert_allclose(s.v[:, 0], [0.0, 0.1, 0.2])
            self.assertEqual(s.period, 1.5)
            (d / "v_ext.in").write_text("4*0.0\n4*0.1\n")
            with self.assertRaisesRegex(FormatError, "v_ext.in: ends during level 3"):
                waveinput.read_wave_series(d)
            (d / "wave_paddle.in").write_text("3\n0 0 0\n0.5 0.01 0.02\n1.0 0.02\n")
            with self.assertRaisesRegex(FormatError, "wave_paddle.in"):
                waveinput.read_paddle_motion(d / "wave_paddle.in")
            (d / "wave_paddle.in").write_text("2\n0 0 0\n0.5 0.01 0.02\n")
            pm = waveinput.read_paddle_motion(d / "wave_paddle.in")
            np.testing.assert_allclose(pm.x, [0, 0.01])

    def test_paddle_record_text_and_stream(self):
        import tempfile
        rows = np.array([[0.0, 0.5, 0.0, 0.0, 0.0, 0.0], [0.01, 0.501, 0.001, 0.1, 12.5, -0.25]])
        with tempfile.TemporaryDirectory() as tmp:
            d = Path(tmp)
            (d / "heig_at_wave_paddle").write_text(
                "".join("".join(f"{v:13.6f}" for v in r) + "\n" for r in rows))
            rows.astype("<f8").tofile(d / "heig_at_wave_paddle.dat")
            for name, stream in (("heig_at_wave_paddle", False), ("heig_at_wave_paddle.dat", True)):
                r = records.read_paddle(d / name, stream)
                np.testing.assert_allclose(r.force, [0, 12.5])
                np.testing.assert_allclose(r.x, [0, 0.001])
            (d / "cut.dat").write_bytes((d / "heig_at_wave_paddle.dat").read_bytes()[:70])
            with self.assertRaisesRegex(FormatError, "cut.dat"):
                records.read_paddle(d / "cut.dat", True)


if __name__ == "__main__":
    unittest.main()
