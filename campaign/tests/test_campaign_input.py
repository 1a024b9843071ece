"""Bad campaign input ends in one clear message, before any case is written; values and names
that could change a path or a command are refused."""

import os
import unittest

import support
from support import base_case, cli, write

GOOD_VARY = """\
&VARY
  KEY = 'case.NUMERIC_PARAMETER.CON', VALUES = 0.2, 0.3
/
"""


def campaign(head="", body=GOOD_VARY, results=""):
    return ("test campaign\n&CAMPAIGN\n  BASE = 'base'\n" + head + "/\n" + body + results)


@unittest.skipUnless(support.have_programs(), "tessola and tessola-mesh are not built")
class Refusals(unittest.TestCase):
    def setUp(self):
        self.root = support.tempdir(self)
        base_case(self.root)

    def prepare(self, text, name="c.nml"):
        path = os.path.join(self.root, name)
        write(path, text)
        return cli("prepare", path)

    def assert_refused(self, text, *messages):
        status, out = self.prepare(text)
        self.assertEqual(status, 1, out)
        for m in messages:
            self.assertIn(m, out)
        self.assertFalse(os.path.isdir(os.path.join(self.root, "c", "cases")),
                         "a refused campaign wrote cases")

    def test_campaign_file_faults(self):
        vary = "&VARY\n  KEY = '{}', VALUES = {}\n/\n"
        cases = [
            ("unknown key", vary.format("case.NUMERIC_PARAMETER.TWFINX", "1.0"),
             ["unknown key to vary case.NUMERIC_PARAMETER.TWFINX",
              "group &NUMERIC_PARAMETER gives no key TWFINX"]),
            ("unknown group", vary.format("mesh.NOPE.X", "1.0"),
             ["unknown key to vary mesh.NOPE.X", "has no group &NOPE"]),
            ("entry past the list", vary.format("mesh.WATER_POLYGON.Y(9)", "1.0"),
             ["Y has no entry 9 (it gives 4)"]),
            ("missing repeat of a group", vary.format("mesh.WATER_POLYGON[2].Y(1)", "1.0"),
             ["has 1 group(s) &WATER_POLYGON, not 2"]),
            ("not FILE.GROUP.KEY", vary.format("solver.NUMERIC_PARAMETER.CON", "1.0"),
             ["is not FILE.GROUP.KEY"]),
            ("no wave description", vary.format("waves.WAVES.HEIGHT", "1.0"),
             ["the base case has no wave description"]),
            ("empty list", "&VARY\n  KEY = 'case.NUMERIC_PARAMETER.CON'\n/\n",
             ["the list of VALUES is empty"]),
            ("nothing varies", "", ["nothing varies"]),
            ("a path as a value", vary.format("case.NUMERIC_PARAMETER.CON", "'../x'"),
             ["value '../x' is not a number, a boolean or a plain word"]),
            ("a quote in a value", vary.format("case.NUMERIC_PARAMETER.CON", "'a''b'"),
             ["is not a number, a boolean or a plain word"]),
            ("key varied twice", vary.format("case.NUMERIC_PARAMETER.CON", "0.1") +
             vary.format("case.numeric_parameter.con", "0.2"), ["is varied twice"]),
            ("name used twice", "&VARY\n  KEY = 'case.NUMERIC_PARAMETER.CON', VALUES = 0.1, "
             "NAME = 'x'\n/\n&VARY\n  KEY = 'case.NUMERIC_PARAMETER.DELT', VALUES = 0.1, "
             "NAME = 'x'\n/\n", ["name x used for two columns"]),
            ("unknown group in the campaign", "&VARIES\n/\n", ["unknown group &VARIES"]),
            ("unknown key of a group", "&VARY\n  KEY = 'case.NUMERIC_PARAMETER.CON', "
             "VALUE = 1\n/\n", ["&VARY has no key VALUE"]),
            ("unknown key to set", GOOD_VARY + "&SET\n  KEY = 'mesh.GRID.DZ', VALUE = 1\n/\n",
             ["unknown key to set mesh.GRID.DZ"]),
            ("key varied and set", GOOD_VARY + "&SET\n  KEY = 'case.NUMERIC_PARAMETER.CON', "
             "VALUE = 0.2\n/\n", ["is both varied and set"]),
            ("key set twice", GOOD_VARY + "&SET\n  KEY = 'mesh.GRID.DX', VALUE = 0.02\n/\n"
             "&SET\n  KEY = 'mesh.GRID.DX', VALUE = 0.01\n/\n", ["is set twice"]),
            ("set without a value", GOOD_VARY + "&SET\n  KEY = 'mesh.GRID.DX'\n/\n",
             ["&SET mesh.GRID.DX: give one VALUE"]),
            ("set to a list", GOOD_VARY + "&SET\n  KEY = 'mesh.GRID.DX', VALUE = 1, 2\n/\n",
             ["&SET mesh.GRID.DX: give one VALUE"]),
        ]
        for what, body, messages in cases:
            with self.subTest(what):
                self.assert_refused(campaign(body=body), *messages)

    def test_result_and_scheduler_faults(self):
        cases = [
            ("&RESULT\n  NAME = 'h', QUANTITY = 'runup'\n/\n", "unknown quantity 'runup'"),
            ("&RESULT\n  NAME = 'h', QUANTITY = 'gauge_max'\n/\n", "needs GAUGE"),
            ("&RESULT\n  NAME = 'h', QUANTITY = 'gauge_max', GAUGE = 0\n/\n",
             "GAUGE must be a gauge number"),
            ("&RESULT\n  NAME = 'p', QUANTITY = 'pressure_max', FACE = 'front'\n/\n",
             "FACE must be one of"),
            ("&RESULT\n  NAME = 'f', QUANTITY = 'force_max', FACE = 'top'\n/\n",
             "a horizontal force needs FACE = 'left' or 'right'"),
            ("&RESULT\n  NAME = 'v', QUANTITY = 'discharge_volume', COLUMN = 0\n/\n",
             "COLUMN must be a column number from 1"),
            ("&RESULT\n  NAME = 'v', QUANTITY = 'final_time', GAUGE = 1\n/\n",
             "quantity final_time takes no GAUGE"),
            ("&RESULT\n  NAME = 'status', QUANTITY = 'final_time'\n/\n", "used twice"),
            ("&RESULT\n  NAME = '1x', QUANTITY = 'final_time'\n/\n", "must be a word"),
            ("&SLURM\n  PARTITION = 'a;rm'\n/\n", "Slurm partition 'a;rm' is not allowed"),
            ("&SLURM\n  TIME = '1h'\n/\n", "Slurm time '1h' is not allowed"),
            ("&SLURM\n  MEM = '2 G'\n/\n", "Slurm mem '2 G' is not allowed"),
            ("&SLURM\n  THROTTLE = 0\n/\n", "throttle '0' must be a positive whole number"),
        ]
        for extra, message in cases:
            with self.subTest(message):
                self.assert_refused(campaign(results=extra), message)

    def test_table_faults(self):
        cases = [
            ("case,case.NUMERIC_PARAMETER.CON\n../up,0.2\n", "case name '../up' is not allowed"),
            ("case,case.NUMERIC_PARAMETER.CON\na/b,0.2\n", "case name 'a/b' is not allowed"),
            ("case,case.NUMERIC_PARAMETER.CON\n-rf,0.2\n", "case name '-rf' is not allowed"),
            ("case,case.NUMERIC_PARAMETER.CON\n.hidden,0.2\n", "is not allowed"),
            ("case,case.NUMERIC_PARAMETER.CON\na,0.2\nA,0.3\n", "case name A used twice"),
            ("case,case.NUMERIC_PARAMETER.CON\na,\n", "row 2, case.NUMERIC_PARAMETER.CON: "
             "empty value"),
            ("case,case.NUMERIC_PARAMETER.CON\na,0.2,7\n", "row 2 has 3 cells, the heading 2"),
            ("case,case.NUMERIC_PARAMETER.CON\n", "the table has no cases"),
            ("", "the table is empty"),
            ("case,case.NUMERIC_PARAMETER.KONST\na,1\n", "unknown key to vary"),
            ("case,case.NUMERIC_PARAMETER.CON\na,$(reboot)\n", "is not a number"),
        ]
        for table, message in cases:
            with self.subTest(message):
                write(os.path.join(self.root, "t.csv"), table)
                self.assert_refused(campaign(head="  TABLE = 't.csv'\n", body=""), message)
        write(os.path.join(self.root, "t.csv"), "case.NUMERIC_PARAMETER.CON\n0.2\n")
        self.assert_refused(campaign(head="  TABLE = 't.csv'\n"), "either TABLE or &VARY")

    def test_base_case_that_does_not_run(self):
        root = support.tempdir(self)
        base_case(root, case=support.CASE.replace("CON = 0.3", "CON = 0.9"))
        write(os.path.join(root, "c.nml"), campaign())
        status, out = cli("prepare", os.path.join(root, "c.nml"))
        self.assertEqual(status, 1, out)
        self.assertIn("the base case does not run: tessola stopped with exit status 1 before "
                      "its first cycle", out)
        self.assertIn("con= 0.9 is invalid", out)
        self.assertEqual(os.listdir(os.path.join(root, "c", "cases")), [])

    def test_base_mesh_that_does_not_mesh(self):
        root = support.tempdir(self)
        base_case(root, mesh=support.MESH.replace("XMAX = 0.4", "XMAX = -0.4"))
        write(os.path.join(root, "c.nml"), campaign())
        status, out = cli("prepare", os.path.join(root, "c.nml"))
        self.assertEqual(status, 1, out)
        self.assertIn("base case: tessola-mesh mesh.nml failed (exit status", out)

    def test_case_whose_mesh_fails_is_named(self):
        vary = "&VARY\n  KEY = 'mesh.DOMAIN.XMAX', VALUES = 0.4, -1.0\n/\n"
        status, out = self.prepare(campaign(body=vary))
        self.assertEqual(status, 1, out)
        self.assertIn("case case-002: tessola-mesh mesh.nml failed", out)

    def test_missing_wave_tool(self):
        # A base case with a wave description needs tessola-waves; here it is not in the
        # directory the programs are taken from.
        write(os.path.join(self.root, "base", "waves.nml"), "waves\n&WAVES\n  HEIGHT = 0.1\n/\n")
        bindir = os.path.join(self.root, "bin")
        os.mkdir(bindir)
        for p in ("tessola", "tessola-mesh"):
            os.symlink(os.path.join(support.bin_dir(), p), os.path.join(bindir, p))
        write(os.path.join(self.root, "c.nml"), campaign())
        environ = support.env()
        environ["TESSOLA_BIN_DIR"] = bindir
        status, out = cli("prepare", os.path.join(self.root, "c.nml"), environ=environ)
        self.assertEqual(status, 1, out)
        self.assertIn("cannot find the program tessola-waves (the base case has a wave "
                      "description, which needs it)", out)

    def test_set_changes_every_case_and_a_new_setting_redoes_finished_cases(self):
        # The base case's 1 cm columns become 5 mm columns in every case; CON still varies.
        text = campaign(body=GOOD_VARY + "&SET\n  KEY = 'mesh.GRID.DX', VALUE = 0.005\n/\n")
        path = os.path.join(self.root, "c.nml")
        write(path, text)
        cli("prepare", path, check=0)
        d = os.path.join(self.root, "c")
        for case in ("case-001", "case-002"):
            mesh = support.read(os.path.join(d, "cases", case, "mesh.nml"))
            self.assertIn("DX = 0.005, DY = 0.01", mesh)
        self.assertEqual(support.read(os.path.join(d, "manifest.csv")).splitlines()[0],
                         "case,case.NUMERIC_PARAMETER.CON")
        # Pretend case-001 finished: preparing again with the same file keeps it, with a
        # changed &SET it is written again (its inputs are no longer what ran).
        write(os.path.join(d, "state", "case-001.exit"), "0\n")
        status, out = cli("prepare", path, check=0)
        self.assertIn("1 written, 1 finished case(s) kept", out)
        write(path, text.replace("VALUE = 0.005", "VALUE = 0.01"))
        status, out = cli("prepare", path, check=0)
        self.assertIn("2 written, 0 finished case(s) kept", out)
        self.assertIn("DX = 0.01, DY = 0.01",
                      support.read(os.path.join(d, "cases", "case-001", "mesh.nml")))

    @unittest.skipUnless(os.access(os.path.join(support.bin_dir(), "tessola-waves"), os.X_OK),
                         "tessola-waves is not built")
    def test_wave_series_made_for_each_case_from_its_own_height(self):
        # Linear waves from the left side; the generator reads the water depth of its column
        # (the 0.1 m column of the base case) from each case's mesh.
        write(os.path.join(self.root, "base", "waves.nml"), """\
regular waves
&WAVES
  THEORY = 'linear', HEIGHT = 0.01, PERIOD = 1.0
  DURATION = 4.0, TIME_STEP = 0.01, RAMP = 2.0
/
&GENERATOR
  KIND = 'static', SIDE = 'left'
/
""")
        body = "&VARY\n  KEY = 'waves.WAVES.HEIGHT', VALUES = 0.01, 0.02\n/\n"
        write(os.path.join(self.root, "c.nml"), campaign(body=body))
        cli("prepare", os.path.join(self.root, "c.nml"), check=0)
        for case, height in (("case-001", 0.01), ("case-002", 0.02)):
            with self.subTest(case):
                d = os.path.join(self.root, "c", "cases", case)
                for name in ("Mesh.mes", "eta_ext.in", "u_ext.in", "v_ext.in", "info_ext.in"):
                    self.assertTrue(os.path.isfile(os.path.join(d, name)), name)
                eta = [float(line.split()[1]) for line in
                       support.read(os.path.join(d, "eta_ext.in")).splitlines()]
                # After the ramp the linear wave swings H/2 about the still-water level.
                self.assertAlmostEqual(max(eta), height / 2, delta=0.01 * height)
                self.assertAlmostEqual(min(eta), -height / 2, delta=0.01 * height)


if __name__ == "__main__":
    unittest.main()
