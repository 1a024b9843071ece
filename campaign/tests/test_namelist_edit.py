"""Changing one value of a parameter-group file leaves every other character as written."""

import unittest

from tessola_campaign import namelist
from tessola_campaign.namelist import NamelistError

FILE = """\
title line &NOT_A_GROUP
&NUMERIC_PARAMETER
  DELT = 1.0e-3, TWFIN = 0.3   ! TWFIN = 9.0 in a comment is no assignment
  KL = 1, KR = 1
/
&solid
  X = 0.0, 1.0, 1.0, 0.0
  Y = 4*0.0
/
  $SOLID
  X(1) = 2.0, X(2) = 3.0
  Y = 0.0 0.0
  0.5 0.5
/
&OUTPUT
  TITLE = 'a / b ! c', MESH_FILE = "Mesh.mes"
  TWFIN = 1.0
  TWFIN = 2.0
/
"""


class SetValue(unittest.TestCase):
    def test_table(self):
        # (group, occurrence, key, index, new text, the lines that must change into what)
        cases = [
            ("NUMERIC_PARAMETER", 1, "TWFIN", None, "0.5",
             "  DELT = 1.0e-3, TWFIN = 0.5   ! TWFIN = 9.0 in a comment is no assignment"),
            ("numeric_parameter", 1, "twfin", None, "0.5",
             "  DELT = 1.0e-3, TWFIN = 0.5   ! TWFIN = 9.0 in a comment is no assignment"),
            ("SOLID", 1, "X", 3, "1.25", "  X = 0.0, 1.0, 1.25, 0.0"),
            ("SOLID", 1, "Y", 2, "0.5", "  Y = 0.0, 0.5, 0.0, 0.0"),
            ("SOLID", 2, "X", 2, "3.5", "  X(1) = 2.0, X(2) = 3.5"),
            ("SOLID", 2, "Y", 3, "0.7", "  Y = 0.0, 0.0, 0.7, 0.5"),
            ("OUTPUT", 1, "TITLE", None, "'x'", "  TITLE = 'x', MESH_FILE = \"Mesh.mes\""),
            ("OUTPUT", 1, "TWFIN", None, "3.0", "  TWFIN = 3.0"),
        ]
        for group, occ, key, index, value, expected in cases:
            with self.subTest(group=group, occ=occ, key=key, index=index):
                new = namelist.set_value(FILE, group, occ, key, index, value)
                self.assertIn(expected, new.splitlines())
                # Nothing else moved: the texts differ on the edited lines only.
                old_lines, new_lines = FILE.splitlines(), new.splitlines()
                if key == "Y" and occ == 2:
                    self.assertEqual(len(new_lines), len(old_lines) - 1)
                else:
                    changed = [i for i, (a, b) in enumerate(zip(old_lines, new_lines)) if a != b]
                    self.assertEqual(len(changed), 1, changed)
                    self.assertEqual(len(new_lines), len(old_lines))

    def test_later_assignment_of_a_key_is_the_one_changed(self):
        new = namelist.set_value(FILE, "OUTPUT", 1, "TWFIN", None, "3.0")
        self.assertIn("  TWFIN = 1.0", new)
        self.assertIn("  TWFIN = 3.0", new)

    def test_refusals(self):
        cases = [
            ("NOPE", 1, "X", None, "has no group &NOPE"),
            ("SOLID", 3, "X", None, "has 2 group(s) &SOLID, not 3"),
            ("NUMERIC_PARAMETER", 1, "KT", None, "gives no key KT"),
            ("SOLID", 1, "X", 5, "X has no entry 5 (it gives 4)"),
            ("SOLID", 2, "X", 3, "gives no key X"),
        ]
        for group, occ, key, index, message in cases:
            with self.subTest(group=group, key=key, index=index):
                with self.assertRaises(NamelistError) as ctx:
                    namelist.set_value(FILE, group, occ, key, index, "1.0", "f.nml")
                self.assertIn(message, str(ctx.exception))

    def test_broken_files_are_named(self):
        cases = [
            ("t\n&A\n  X = 1\n", "group &A (line 2) has no closing '/'"),
            ("t\n&A\n  X = 'open\n/\n", "line 3: quoted text not closed"),
            ("t\n&A\n  1.0\n/\n", "line 3: value '1.0' without a key"),
            ("t\n&A\n  X(a) = 1\n/\n", "line 3: bad index after X"),
            ("t\n&A\n  X =\n/\n", "line 3: key X has no value"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(NamelistError) as ctx:
                    namelist.parse(text, "f.nml")
                self.assertIn("f.nml", str(ctx.exception))
                self.assertIn(message, str(ctx.exception))

    def test_values_read_as_written(self):
        g = namelist.find_groups(namelist.parse(FILE), "SOLID")
        self.assertEqual(g[0].values("Y"), [0.0] * 4)
        self.assertEqual(g[1].values("Y"), [0.0, 0.0, 0.5, 0.5])
        out = namelist.find_groups(namelist.parse(FILE), "OUTPUT")[0]
        self.assertEqual(out.values("TITLE"), ["a / b ! c"])
        self.assertEqual(out.values("MESH_FILE"), ["Mesh.mes"])
        self.assertEqual(out.values("TWFIN"), [2.0])


if __name__ == "__main__":
    unittest.main()
