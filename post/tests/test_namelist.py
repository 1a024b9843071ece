"""The one reader of parameter-group files: what it reads, what it leaves alone (comments,
notes between groups, the title) and what it refuses; the validation's edits go through it."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from tessola_post import namelist, validation
from tessola_post.errors import FormatError
from tessola_post.namelist import NamelistError


class CommentsAreNotRead(unittest.TestCase):
    """`!` starts a comment outside quotes: a key written in one is no assignment, for the
    readers of the runs and for the edits of the validation alike."""

    CASES = [
        # (what, file text); each gives DELT = 1.0 and must not give TWFIN.
        ("after a value", "t\n&NUMERIC_PARAMETER\n  DELT = 1.0   ! TWFIN = 9.0\n/\n"),
        ("a line of its own", "t\n&NUMERIC_PARAMETER\n! TWFIN = 9.0\n  DELT = 1.0\n/\n"),
        ("with a quote in it", "t\n&NUMERIC_PARAMETER\n  DELT = 1.0 ! it's TWFIN = 9.0\n/\n"),
        ("after a trailing comma", "t\n&NUMERIC_PARAMETER\n  DELT = 1.0, !TWFIN = 9\n/\n"),
        ("after the closing '/'", "t\n&NUMERIC_PARAMETER\n  DELT = 1.0 / TWFIN = 9.0\n"),
        ("between groups", "t\n! &NUMERIC_PARAMETER\n!  TWFIN = 9.0\n! /\n"
                           "&NUMERIC_PARAMETER\n  DELT = 1.0\n/\n"),
        ("in the title line", "TWFIN = 9.0\n&NUMERIC_PARAMETER\n  DELT = 1.0\n/\n"),
        ("a '!' inside quotes is text", "t\n&NUMERIC_PARAMETER\n  DELT = 1.0, "
                                        "NOTE = 'a ! TWFIN = 9.0'\n/\n"),
    ]

    def test_key_in_a_comment_is_not_read(self):
        for what, text in self.CASES:
            with self.subTest(what):
                groups = namelist.parse_groups(text)
                self.assertEqual(groups["NUMERIC_PARAMETER"].get("DELT"), 1.0)
                self.assertNotIn("TWFIN", groups["NUMERIC_PARAMETER"])
                with self.assertRaises(ValueError):
                    validation.set_key(text, "TWFIN", 2.0)
                # Changing the real key leaves the comment as it was written.
                edited = validation.set_key(text, "DELT", 0.5)
                self.assertEqual(edited.replace("DELT = 0.5", "DELT = 1.0"), text)

    def test_quoted_bang_is_kept_in_the_text(self):
        groups = namelist.parse_groups(self.CASES[-1][1])
        self.assertEqual(groups["NUMERIC_PARAMETER"]["NOTE"], "a ! TWFIN = 9.0")

    def test_cell_sizes_in_comments_stay(self):
        text = ("flume: DX = 0.5 in the title\n&XZONE\n X0 = 0.0, X1 = 1.0, DX = 0.02 "
                "! was DX = 0.04\n/\n&YZONE\n DY=0.5e-2 /\n&YZONE\n DY = 2*0.1\n/\n")
        out = validation.scale_cells(text, 2.0)
        self.assertEqual(out, "flume: DX = 0.5 in the title\n&XZONE\n X0 = 0.0, X1 = 1.0, "
                              "DX = 0.04 ! was DX = 0.04\n/\n&YZONE\n DY=0.01 /\n&YZONE\n"
                              " DY = 0.2, 0.2\n/\n")


class Values(unittest.TestCase):
    def test_values_as_the_solver_reads_them(self):
        # (assignments inside one group, key, expected value of the dictionary view)
        cases = [
            ("X = 1", "X", 1),
            ("X = -2.5D1", "X", -25.0),
            ("X = .5, 1., 1e-3", "X", [0.5, 1.0, 0.001]),
            ("X = .TRUE.", "X", True),
            ("X = f", "X", False),
            ("X = .T", "X", ".T"),  # a boolean's dots come in pairs
            ("X = 'it''s', Y = 1", "X", "it's"),
            ('X = "a, b / c"', "X", "a, b / c"),
            ("X = k-epsilon", "X", "k-epsilon"),
            ("X = 3*0.0", "X", [0.0, 0.0, 0.0]),
            ("X = 2*'ab'", "X", ["ab", "ab"]),
            ("X = 1 2\n 3", "X", [1, 2, 3]),
            ("x(3) = 7", "X", [0, 0, 7]),
            ("X = 1, 2, 3\n X(2) = 9", "X", [1, 9, 3]),
            ("X = 1, 2, 3\n X = 5", "X", [5, 2, 3]),  # a list keeps the entries not given
            ("X = 1\n X = 2", "X", 2),
        ]
        for body, key, expected in cases:
            with self.subTest(body=body):
                groups = namelist.parse_groups(f"title\n&G\n {body}\n/\n")
                self.assertEqual(groups["G"][key], expected)
                self.assertEqual(type(groups["G"][key]), type(expected))

    def test_groups(self):
        text = ("title\n  $first  \n A = 1\n/\n&SECOND ! a note\n B = 2\n/\n"
                "&first\n A = 3\n/\n")
        groups = namelist.parse_groups(text)
        # A header followed by anything is no header (the solver refuses it in a case file);
        # a group given again counts once, the first time.
        self.assertEqual(groups, {"FIRST": {"A": 1}})
        self.assertEqual([g.name for g in namelist.parse(text)], ["FIRST", "FIRST"])

    def test_read_case_and_lookups(self):
        with tempfile.TemporaryDirectory() as tmp:
            p = Path(tmp) / "case.nml"
            p.write_text("tank  a title\n&SENSOR_FREESURFACE\n XOUT_FS = 0.5, 1.5\n/\n")
            title, groups = namelist.read_case(p)
            self.assertEqual(title, "tank")
            self.assertEqual(namelist.get_list(groups, "SENSOR_FREESURFACE", "XOUT_FS", 3),
                             [0.5, 1.5, 0])
            self.assertEqual(namelist.get(groups, "OUTPUT", "IEG", 4), 4)
            p.write_text("tank\n&OUTPUT\n IEG = 1,,2\n/\n")
            with self.assertRaises(FormatError) as ctx:
                namelist.read_case(p)
            self.assertEqual(str(ctx.exception),
                             f"{p}: line 3: key IEG: empty value between separators")
            with self.assertRaises(FormatError):
                namelist.read_case(Path(tmp) / "missing.nml")

    def test_refusals(self):
        cases = [
            ("&A\n X = 1\n", "group &A (line 1) has no closing '/'"),
            ("&A\n X = 1\n&B\n Y = 2\n/\n", "line 3: missing '/' before &B"),
            ("&A\n X = 'open\n/\n", "line 2: quoted text not closed on its line"),
            ("&A\n X = 1,,2\n/\n", "line 2: key X: empty value between separators"),
            ("&A\n X = , 2\n/\n", "line 2: key X: empty value between separators"),
            ("&A\n X = 3*\n/\n", "line 2: bad repeat '3*' (null values are not read)"),
            ("&A\n X = 0*1.0\n/\n", "line 2: bad repeat '0*1.0'"),
            ("&A\n X = a*b\n/\n", "line 2: bad repeat 'a*b'"),
            ("&A\n X(0) = 1\n/\n", "line 2: bad index after X"),
            ("&A\n 1X = 1\n/\n", "line 2: '1X' is not a key"),
            ("&A\n 1.0\n/\n", "line 2: value '1.0' without a key"),
            ("&A\n X =\n/\n", "line 2: key X has no value"),
        ]
        for text, message in cases:
            with self.subTest(message):
                with self.assertRaises(NamelistError) as ctx:
                    namelist.parse(text, "f.nml")
                self.assertEqual(str(ctx.exception), "f.nml: " + message)
                self.assertEqual(ctx.exception.what, message)

    def test_repeats_are_bounded(self):
        g = namelist.parse("&A\n X = 100001*0\n/\n")[0]
        with self.assertRaises(NamelistError):
            g.values("X")


class Editing(unittest.TestCase):
    def test_rewrite_keeps_everything_else(self):
        text = "t\n&A\n X = 1, 2*3 ! three values\n Y(2) = 'a'\n/\n&B\n X = 4\n/\n"
        groups = namelist.parse(text)
        x = groups[0].find("X")
        y = groups[0].find("Y", 2)
        x2 = groups[1].find("X")
        assert x is not None and y is not None and x2 is not None
        self.assertEqual(x.expanded(), ["1", "3", "3"])
        out = namelist.rewrite(text, [(x2, ["5"]), (x, ["1", "3", "7"]), (y, ["'b'"])])
        self.assertEqual(out, "t\n&A\n X = 1, 3, 7 ! three values\n Y(2) = 'b'\n/\n&B\n"
                              " X = 5\n/\n")

    def test_set_key_needs_an_assignment(self):
        with self.assertRaises(ValueError):
            validation.set_key("t\n&A\n X(1) = 1\n/\n", "X", 2)
        self.assertEqual(validation.set_key("t\n&A\n x = 1, 2\n/\n&B\n X = 3\n/\n", "X", 7),
                         "t\n&A\n x = 7\n/\n&B\n X = 7\n/\n")


class StandardLibraryOnly(unittest.TestCase):
    def test_reader_does_not_need_numpy(self):
        # tessola-campaign reads its files with this reader and must start without numpy.
        code = ("import sys; import tessola_post.namelist; "
                "print(sorted(m for m in ('numpy', 'scipy', 'matplotlib') if m in sys.modules))")
        env = dict(os.environ, PYTHONPATH=str(Path(__file__).resolve().parents[1]))
        r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                           env=env, check=True)
        self.assertEqual(r.stdout.strip(), "[]")


if __name__ == "__main__":
    unittest.main()
