"""What tessola-post makes from a run: ParaView files read back by VTK's own
reader, the report page in a real browser, and the command itself."""

import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy as np

from tessola_post import paraview
from tessola_post.report import write_report
from tessola_post.run import Run

from . import chromium, fixtures

COMMAND = Path(__file__).resolve().parents[1] / "tessola-post"


def setUpModule():
    global TEXT, STREAM
    runs = fixtures.Runs.get()
    TEXT, STREAM = Run(runs.text), Run(runs.stream)


def tearDownModule():
    fixtures.Runs.cleanup()


class VtkTest(unittest.TestCase):
    def test_vtk_reader_reads_the_solver_values_back(self):
        import vtk
        from vtk.util.numpy_support import vtk_to_numpy
        for run in (TEXT, STREAM):
            with self.subTest(run=run.dir.name), tempfile.TemporaryDirectory() as tmp:
                pvd = paraview.write_run(run, tmp)
                vof = run.snapshots("vof")
                u, w = run.snapshots("u"), run.snapshots("w")
                p = run.snapshots("pressure")
                m = run.mesh
                cols, rows = run.window.columns, run.window.rows
                self.assertIn('file="fields_0005.vtr"', pvd.read_text())
                for k in (0, 3, 5):
                    r = vtk.vtkXMLRectilinearGridReader()
                    r.SetFileName(str(Path(tmp) / f"fields_{k:04d}.vtr"))
                    r.Update()
                    g = r.GetOutput()
                    self.assertEqual(g.GetDimensions(), (len(cols) + 1, len(rows) + 1, 1))
                    x = vtk_to_numpy(g.GetXCoordinates())
                    y = vtk_to_numpy(g.GetYCoordinates())
                    np.testing.assert_allclose(x[:-1], m.xe[cols - 1], atol=1e-12)
                    np.testing.assert_allclose(y[:-1], m.ye[rows - 1], atol=1e-12)
                    cd = g.GetCellData()
                    shape = (len(rows), len(cols))
                    get = lambda name: vtk_to_numpy(cd.GetArray(name))  # noqa: E731
                    np.testing.assert_array_equal(get("fraction").reshape(shape),
                                                  vof.values[k][rows - 1])
                    np.testing.assert_array_equal(get("pressure").reshape(shape),
                                                  p.values[k][rows - 1])
                    vel = get("velocity").reshape(shape + (3,))
                    np.testing.assert_array_equal(vel[..., 0], u.values[k][rows - 1])
                    np.testing.assert_array_equal(vel[..., 1], w.values[k][rows - 1])
                    por = get("porosity").reshape(shape)
                    np.testing.assert_allclose(por, m.porosity[np.ix_(rows - 1, cols - 1)])
                    if run is TEXT:
                        np.testing.assert_allclose(np.unique(por), [0.4, 1.0], rtol=1e-6)
                    for name in ("k", "vorticity", "open_fraction"):
                        self.assertIsNotNone(cd.GetArray(name), name)


class ReportTest(unittest.TestCase):
    @unittest.skipUnless(chromium.available(), "chromium is not installed")
    def test_report_page_loads_in_the_browser(self):
        for run in (TEXT, STREAM):
            with self.subTest(run=run.dir.name):
                path, _ = write_report(run.dir)
                self.assertEqual(path, run.dir / "report" / "index.html")
                page = path.read_text()
                for heading in ("Case", "Mesh", "Free surface", "Gauges", "Zones"):
                    self.assertIn(f"<h2>{heading}</h2>", page)
                self.assertNotIn("<h2>Not shown</h2>", page)
                shot = run.dir / "report" / "screenshot.png"
                res = chromium.check_page(path, screenshot=shot)
                self.assertEqual(res.errors, [])
                self.assertEqual(res.broken_images, [])
                self.assertGreaterEqual(res.images, 8)  # mesh, player, 2 gauges, 4 zones
                self.assertGreater(len(res.screenshot), 10000)
        # The stream run's title is "<i>tank</i>&amp": shown as text, not markup.
        page = (STREAM.dir / "report" / "index.html").read_text()
        self.assertIn("&lt;i&gt;tank&lt;/i&gt;&amp;amp", page)
        self.assertNotIn("<i>tank", page)

    def test_a_page_with_a_broken_image_and_a_script_error_is_caught(self):
        if not chromium.available():
            self.skipTest("chromium is not installed")
        with tempfile.TemporaryDirectory() as tmp:
            bad = Path(tmp) / "bad.html"
            bad.write_text("<html><body><img src='data:image/png;base64,AAAA'>"
                           "<script>undefinedFunction();</script></body></html>")
            res = chromium.check_page(bad)
            self.assertEqual(len(res.broken_images), 1)
            self.assertEqual(len(res.errors), 1)
            self.assertIn("undefinedFunction", res.errors[0])


class CommandTest(unittest.TestCase):
    def run_command(self, *args):
        return subprocess.run([str(COMMAND), *map(str, args)], capture_output=True, text=True,
                              timeout=600)

    def test_commands_write_their_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            cases = [
                (["gauges", TEXT.dir, "-o", tmp / "g.svg"], tmp / "g.svg"),
                (["frame", TEXT.dir, "--field", "pressure", "--time", "0.06", "-o", tmp / "f.png"],
                 tmp / "f.png"),
                (["mesh", STREAM.dir, "-o", tmp / "m.png"], tmp / "m.png"),
                (["animate", STREAM.dir, "-o", tmp / "a.gif"], tmp / "a.gif"),
                (["vtk", STREAM.dir, "-o", tmp / "vtk"], tmp / "vtk" / "fields.pvd"),
            ]
            for args, made in cases:
                with self.subTest(args[0]):
                    r = self.run_command(*args)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout.strip(), str(made))
                    self.assertGreater(made.stat().st_size, 400)
            from PIL import Image
            with Image.open(tmp / "a.gif") as im:
                self.assertEqual(im.n_frames, 6)
            self.assertTrue((tmp / "g.svg").read_text().lstrip().startswith("<?xml"))

    def test_waves_table_and_refusals(self):
        r = self.run_command("waves", TEXT.dir, "--reflection", "1,2")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual([ln.split()[0] for ln in lines[1:4]], ["1", "2", "3"])
        self.assertIn("reflection coefficient", lines[-1])
        for args, message in ((["report", "/no/such/dir"], "is not a directory"),
                              (["waves", TEXT.dir, "--reflection", "1,7"], "two or three gauge"),
                              (["frame", TEXT.dir, "--index", "99"], "no index 99")):
            with self.subTest(args[0]):
                r = self.run_command(*args)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1)


if __name__ == "__main__":
    unittest.main()
