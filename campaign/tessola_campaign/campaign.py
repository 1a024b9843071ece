"""The campaign file: base case, parameters to vary, results to collect, scheduler defaults.

    levels  column heights and Courant numbers of the dam break
    &CAMPAIGN
      BASE = 'base'                  ! base case directory, relative to this file
      DIRECTORY = 'levels'           ! where the cases are written (default: this file's name)
    /
    &VARY
      KEY = 'mesh.WATER_POLYGON.Y(3)', VALUES = 0.08, 0.10, NAME = 'column'
    /
    &VARY
      KEY = 'case.NUMERIC_PARAMETER.CON', VALUES = 0.2, 0.3
    /
    &SET
      KEY = 'case.NUMERIC_PARAMETER.TWFIN', VALUE = 2.0
    /
    &RESULT
      NAME = 'hmax1', QUANTITY = 'gauge_max', GAUGE = 1
    /

A key to vary is FILE.GROUP.KEY with FILE one of case, mesh, waves; GROUP[n] picks the n-th
group of that name (for repeated groups such as &SOLID), KEY(i) one entry of a list. The
&VARY groups make the full product of their value lists (the first group varies slowest);
TABLE = 'cases.csv' instead gives an explicit table whose headings are such keys, with an
optional first column "case" naming the cases. &SET groups change a key of the base case in
every case alike (a coarser mesh, a shorter run) without making it a column of the tables.
"""

import csv
import io
import os
import re
from typing import Any

from . import namelist
from .namelist import NamelistError
from .results import QUANTITIES, check_result

FILES = ("case", "mesh", "waves")
_KEY = re.compile(r"^(case|mesh|waves)\.([A-Za-z_][A-Za-z0-9_]*)(?:\[([0-9]+)\])?"
                  r"\.([A-Za-z_][A-Za-z0-9_]*)(?:\(([0-9]+)\))?$", re.IGNORECASE)
# Case names become directory names: letters, digits and "_ . -", not starting with "." or "-".
_CASE_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$")
# Texts written into the parameter files: a word without quotes, blanks or path tricks.
_TEXT_VALUE = re.compile(r"^[A-Za-z0-9_.+-]{1,200}$")
_RESULT_NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_]{0,63}$")
_SLURM_FIELDS = {
    "PARTITION": re.compile(r"^[A-Za-z0-9_.-]{1,64}(,[A-Za-z0-9_.-]{1,64})*$"),
    "TIME": re.compile(r"^([0-9]+-)?[0-9]+(:[0-9]+){0,2}$"),
    "MEM": re.compile(r"^[0-9]+[KMGT]?$"),
    "ACCOUNT": re.compile(r"^[A-Za-z0-9_.-]{1,64}$"),
}
MAX_CASES = 100000


class CampaignError(Exception):
    """Bad campaign input; the message says what and where."""


class Param:
    """One varied key."""

    def __init__(self, key: str, name: str | None = None) -> None:
        m = _KEY.match(key)
        if m is None:
            raise CampaignError(
                f"key to vary '{key}' is not FILE.GROUP.KEY (FILE: case, mesh or waves; "
                f"GROUP[n] for the n-th group of a name, KEY(i) for one entry of a list)")
        self.file = m.group(1).lower()
        self.group = m.group(2).upper()
        self.occurrence = int(m.group(3)) if m.group(3) else 1
        self.key = m.group(4).upper()
        self.index = int(m.group(5)) if m.group(5) else None
        if self.occurrence < 1 or (self.index is not None and self.index < 1):
            raise CampaignError(f"key to vary '{key}': counts start at 1")
        self.path = key
        self.name = name or key

    def to_json(self) -> dict[str, str]:
        return {"key": self.path, "name": self.name}


def check_case_name(name: str) -> str:
    if not _CASE_NAME.match(name) or ".." in name:
        raise CampaignError(f"case name '{name}' is not allowed: use letters, digits and "
                            f"'_ . -' (at most 64), not starting with '.' or '-', no '..'")
    return name


def value_text(text: str, where: str) -> str:
    """The text written into a parameter file for one value of a case.

    Numbers and booleans are written as given, so that the file holds exactly the value the
    user typed; any other value is written as a quoted text and must be a plain word.
    """
    text = text.strip()
    if text == "":
        raise CampaignError(f"{where}: empty value")
    if namelist.is_number(text) or namelist.is_boolean(text):
        return text
    if text.startswith("'") and text.endswith("'") and len(text) >= 2:
        text = text[1:-1]
    if not _TEXT_VALUE.match(text):
        raise CampaignError(f"{where}: value '{text}' is not a number, a boolean or a plain "
                            f"word (letters, digits and '_ . + -')")
    return namelist.quote(text)


class Campaign:
    """What a campaign file asks for, checked."""

    def __init__(self) -> None:
        # Filled in by read().
        self.source = ""
        self.title = ""
        self.base = ""
        self.files: dict[str, str] = {}  # "case", "mesh" and, when the base has one, "waves"
        self.directory = ""
        self.params: list[Param] = []
        # (name, [value texts in the order of params])
        self.cases: list[tuple[str, list[str]]] = []
        # (Param, value text): the &SET changes, the same in every case
        self.fixed: list[tuple[Param, str]] = []
        self.results: list[dict[str, Any]] = []
        self.slurm: dict[str, Any] = {"THROTTLE": 20}


def _one_text(group, key, default=None):
    vals = group.values(key)
    if not vals:
        return default
    if len(vals) != 1 or not isinstance(vals[0], str):
        raise CampaignError(f"&{group.name}: {key} must be one text")
    return vals[0]


def _check_keys(group, allowed, where):
    for a in group.assignments:
        if a.key not in allowed:
            raise CampaignError(f"{where}: &{group.name} has no key {a.key} "
                                f"(keys: {', '.join(sorted(allowed))})")


def _safe_relative(path, what, where):
    if path is None:
        return None
    if "\n" in path or "\0" in path or path.startswith("-"):
        raise CampaignError(f"{where}: {what} '{path}' is not allowed")
    return path


def read(path: str) -> Campaign:
    """Reads and checks a campaign file; raises CampaignError with a clear message."""
    where = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read(namelist.MAX_FILE_CHARS + 1)
    except OSError as e:
        raise CampaignError(f"cannot read campaign file {path}: {e.strerror}")
    except UnicodeDecodeError:
        raise CampaignError(f"{where}: not a text file")
    try:
        groups = namelist.parse(text, where)
    except NamelistError as e:
        raise CampaignError(str(e))
    c = Campaign()
    c.source = os.path.abspath(path)
    c.title = text.split("\n", 1)[0].strip()
    here = os.path.dirname(c.source)

    known = {"CAMPAIGN", "VARY", "SET", "RESULT", "SLURM"}
    for g in groups:
        if g.name not in known:
            raise CampaignError(f"{where}: unknown group &{g.name} (groups: "
                                f"{', '.join(sorted(known))})")
    heads = namelist.find_groups(groups, "CAMPAIGN")
    if len(heads) != 1:
        raise CampaignError(f"{where}: needs exactly one &CAMPAIGN group")
    head = heads[0]
    _check_keys(head, {"BASE", "CASE_FILE", "MESH_FILE", "WAVES_FILE", "DIRECTORY", "TABLE"},
                where)
    base = _safe_relative(_one_text(head, "BASE"), "BASE", where)
    if base is None:
        raise CampaignError(f"{where}: &CAMPAIGN needs BASE, the base case directory")
    c.base = os.path.normpath(os.path.join(here, base))
    if not os.path.isdir(c.base):
        raise CampaignError(f"{where}: base case directory {c.base} does not exist")
    for key, default in (("CASE_FILE", "case.nml"), ("MESH_FILE", "mesh.nml"),
                         ("WAVES_FILE", "waves.nml")):
        name = _one_text(head, key, default)
        if not _CASE_NAME.match(name):
            raise CampaignError(f"{where}: {key} '{name}' must be a file name in the base "
                                f"directory")
        c.files[key.split("_")[0].lower()] = name
    if not os.path.isfile(os.path.join(c.base, c.files["case"])):
        raise CampaignError(f"{where}: the base case has no case file {c.files['case']}")
    if not os.path.isfile(os.path.join(c.base, c.files["mesh"])):
        raise CampaignError(f"{where}: the base case has no mesh description "
                            f"{c.files['mesh']}")
    if not os.path.isfile(os.path.join(c.base, c.files["waves"])):
        del c.files["waves"]
    stem = os.path.splitext(os.path.basename(path))[0]
    directory = _safe_relative(_one_text(head, "DIRECTORY", stem), "DIRECTORY", where)
    c.directory = os.path.normpath(os.path.join(here, directory))
    if c.directory == c.base or c.directory == here:
        raise CampaignError(f"{where}: DIRECTORY must not be the base directory or the "
                            f"campaign file's directory")

    table = _safe_relative(_one_text(head, "TABLE"), "TABLE", where)
    varies = namelist.find_groups(groups, "VARY")
    if table and varies:
        raise CampaignError(f"{where}: give either TABLE or &VARY groups, not both")
    if table:
        _read_table(c, os.path.join(here, table))
    elif varies:
        _read_product(c, varies, where)
    else:
        raise CampaignError(f"{where}: nothing varies: give &VARY groups or TABLE")
    for g in namelist.find_groups(groups, "SET"):
        c.fixed.append(_read_set(g, where))
    _check_params(c)

    names = set()
    for g in namelist.find_groups(groups, "RESULT"):
        r = _read_result(g, where)
        if r["name"] in names or r["name"] in ("case", "status"):
            raise CampaignError(f"{where}: result name {r['name']} used twice")
        names.add(r["name"])
        c.results.append(r)
    for g in namelist.find_groups(groups, "SLURM"):
        c.slurm.update(read_slurm_group(g, where))
    return c


def read_slurm_group(g: namelist.Group, where: str) -> dict[str, Any]:
    _check_keys(g, set(_SLURM_FIELDS) | {"THROTTLE"}, where)
    out = {}
    for key in _SLURM_FIELDS:
        v = g.values(key)
        if v:
            out[key] = check_slurm_value(key, str(v[0]))
    t = g.values("THROTTLE")
    if t:
        out["THROTTLE"] = check_slurm_value("THROTTLE", str(t[0]))
    return out


def check_slurm_value(key: str, value: str) -> str | int:
    if key == "THROTTLE":
        if not re.match(r"^[0-9]{1,6}$", value) or int(value) < 1:
            raise CampaignError(f"throttle '{value}' must be a positive whole number")
        return int(value)
    if not _SLURM_FIELDS[key].match(value):
        raise CampaignError(f"Slurm {key.lower()} '{value}' is not allowed")
    return value


def _read_product(c, varies, where):
    lists = []
    for g in varies:
        _check_keys(g, {"KEY", "VALUES", "NAME"}, where)
        key = _one_text(g, "KEY")
        if key is None:
            raise CampaignError(f"{where}: &VARY (line {g.line}) needs KEY")
        name = _one_text(g, "NAME")
        if name is not None and not re.match(r"^[A-Za-z][A-Za-z0-9_.]{0,63}$", name):
            raise CampaignError(f"{where}: &VARY NAME '{name}' must be a short word")
        c.params.append(Param(key, name))
        a = g.find("VALUES")
        try:
            texts = a.expanded() if a is not None else []
        except NamelistError as e:
            raise CampaignError(f"{where}: &VARY {key}: {e}")
        if not texts:
            raise CampaignError(f"{where}: &VARY {key}: the list of VALUES is empty")
        lists.append([value_text(t, f"&VARY {key}") for t in texts])
    total = 1
    for values in lists:
        total *= len(values)
    if total > MAX_CASES:
        raise CampaignError(f"{where}: {total} cases; at most {MAX_CASES}")
    combos: list[list[str]] = [[]]
    for values in lists:
        combos = [row + [v] for row in combos for v in values]
    width = max(3, len(str(len(combos))))
    c.cases = [(f"case-{i + 1:0{width}d}", row) for i, row in enumerate(combos)]


def _read_table(c, path):
    where = os.path.basename(path)
    try:
        with open(path, newline="", encoding="utf-8") as f:
            text = f.read(namelist.MAX_FILE_CHARS + 1)
    except OSError as e:
        raise CampaignError(f"cannot read table {path}: {e.strerror}")
    if len(text) > namelist.MAX_FILE_CHARS:
        raise CampaignError(f"{where}: table too large")
    rows = [r for r in csv.reader(io.StringIO(text)) if any(cell.strip() for cell in r)]
    if not rows:
        raise CampaignError(f"{where}: the table is empty")
    heading = [h.strip() for h in rows[0]]
    named = heading[0].lower() == "case"
    keys = heading[1:] if named else heading
    if not keys:
        raise CampaignError(f"{where}: the table has no key to vary")
    c.params = [Param(k) for k in keys]
    body = rows[1:]
    if not body:
        raise CampaignError(f"{where}: the table has no cases")
    if len(body) > MAX_CASES:
        raise CampaignError(f"{where}: {len(body)} cases; at most {MAX_CASES}")
    width = max(3, len(str(len(body))))
    for n, r in enumerate(body, start=2):
        if len(r) != len(heading):
            raise CampaignError(f"{where}: row {n} has {len(r)} cells, the heading "
                                f"{len(heading)}")
        name = check_case_name(r[0].strip()) if named else f"case-{n - 1:0{width}d}"
        cells = r[1:] if named else r
        values = [value_text(v, f"{where}: row {n}, {k}") for v, k in zip(cells, keys)]
        c.cases.append((name, values))
    seen = set()
    for name, _ in c.cases:
        if name.lower() in seen:
            raise CampaignError(f"{where}: case name {name} used twice")
        seen.add(name.lower())


def _read_set(g, where):
    _check_keys(g, {"KEY", "VALUE"}, where)
    key = _one_text(g, "KEY")
    if key is None:
        raise CampaignError(f"{where}: &SET (line {g.line}) needs KEY")
    a = g.find("VALUE")
    try:
        texts = a.expanded() if a is not None else []
    except NamelistError as e:
        raise CampaignError(f"{where}: &SET {key}: {e}")
    if len(texts) != 1:
        raise CampaignError(f"{where}: &SET {key}: give one VALUE")
    return Param(key), value_text(texts[0], f"&SET {key}")


def _ident(p):
    return (p.file, p.group, p.occurrence, p.key, p.index)


def _check_params(c):
    """Every key to vary or set must be given in its base file: an unknown key is refused
    here, before a single case is written."""
    seen = set()
    names = set()
    for p in c.params:
        ident = _ident(p)
        if ident in seen:
            raise CampaignError(f"key {p.path} is varied twice")
        seen.add(ident)
        if p.name in names or p.name.lower() == "case":
            raise CampaignError(f"name {p.name} used for two columns")
        names.add(p.name)
    fixed = set()
    for p, _ in c.fixed:
        if _ident(p) in seen:
            raise CampaignError(f"key {p.path} is both varied and set")
        if _ident(p) in fixed:
            raise CampaignError(f"key {p.path} is set twice")
        fixed.add(_ident(p))
    for p, kind in [(p, "to vary") for p in c.params] + [(p, "to set") for p, _ in c.fixed]:
        fname = c.files.get(p.file)
        if fname is None:
            raise CampaignError(f"unknown key {kind} {p.path}: the base case has no wave "
                                f"description")
        with open(os.path.join(c.base, fname), encoding="utf-8", errors="replace") as f:
            text = f.read()
        try:
            namelist.set_value(text, p.group, p.occurrence, p.key, p.index, "0", fname)
        except NamelistError as e:
            raise CampaignError(f"unknown key {kind} {p.path}: {e}")


def _read_result(g, where):
    allowed = {"NAME", "QUANTITY", "GAUGE", "FACE", "COLUMN", "T0", "T1"}
    _check_keys(g, allowed, where)
    name = _one_text(g, "NAME")
    quantity = _one_text(g, "QUANTITY")
    if name is None or quantity is None:
        raise CampaignError(f"{where}: &RESULT (line {g.line}) needs NAME and QUANTITY")
    if not _RESULT_NAME.match(name):
        raise CampaignError(f"{where}: result name '{name}' must be a word")
    r = {"name": name, "quantity": quantity}
    for key in ("GAUGE", "FACE", "COLUMN", "T0", "T1"):
        v = g.values(key)
        if v:
            if len(v) != 1:
                raise CampaignError(f"{where}: &RESULT {name}: {key} takes one value")
            r[key.lower()] = v[0]
    try:
        check_result(r)
    except ValueError as e:
        raise CampaignError(f"{where}: &RESULT {name}: {e} (quantities: "
                            f"{', '.join(sorted(QUANTITIES))})")
    return r
