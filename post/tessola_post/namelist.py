"""Parameter groups of a case file, read leniently for post-processing.

The solver is the judge of a case file; this reader only needs the values
that tell where the outputs are and what they hold. It accepts what the
solver accepts (groups opened by ``&NAME`` or ``$NAME`` and closed by ``/``,
``KEY = values`` and ``KEY(n) = values``, ``r*value`` repeats, quoted texts,
``T``/``F``/``.TRUE.``/``.FALSE.``, ``!`` comments) and returns plain Python
values. Keys and group names are upper-cased.
"""

import re
from pathlib import Path

from .errors import FormatError

_TOKEN = re.compile(
    r"""\s*(?:
        (?P<quote>'(?:[^']|'')*'|"(?:[^"]|"")*")
      | (?P<key>[A-Za-z_][A-Za-z0-9_]*)\s*(?:\(\s*(?P<index>[+-]?\d+)\s*\))?\s*=
      | (?P<word>[^\s,=]+)
      | (?P<sep>,)
    )""",
    re.VERBOSE,
)
_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$")
_BOOL = {"T": True, "F": False, "TRUE": True, "FALSE": False}


def _strip_comment(line):
    out, quote = [], None
    for ch in line:
        if quote:
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch == "!":
            break
        out.append(ch)
    return "".join(out)


def _value(text):
    if text[0] in "'\"":
        return text[1:-1].replace(text[0] * 2, text[0])
    if _NUMBER.match(text):
        t = text.replace("d", "e").replace("D", "e")
        if re.fullmatch(r"[+-]?\d+", t):
            return int(t)
        return float(t)
    b = _BOOL.get(text.strip(".").upper())
    if b is not None:
        return b
    return text


def _values(word):
    m = re.fullmatch(r"(\d+)\*(.+)", word)
    if m:
        return [_value(m.group(2))] * int(m.group(1))
    return [_value(word)]


def parse_groups(text, path="<text>"):
    """Returns {GROUP: {KEY: value or list}} from the text of a case file.

    A key with one value maps to that value; with several, to a list. An
    indexed assignment ``KEY(n) = v`` sets entry n (1-based) of a list.
    """
    groups = {}
    current = None
    key = None
    index = None
    for raw in text.splitlines()[1:]:  # the first line is the title
        line = _strip_comment(raw)
        stripped = line.strip()
        if current is None:
            m = re.fullmatch(r"[&$]([A-Za-z_][A-Za-z0-9_]*)", stripped)
            if m:
                current = groups.setdefault(m.group(1).upper(), {})
                key = None
            continue
        pos = 0
        while pos < len(line):
            if line[pos:].strip().startswith("/"):
                current = None
                break
            m = _TOKEN.match(line, pos)
            if not m or m.end() == pos:
                break
            pos = m.end()
            if m.group("key"):
                key = m.group("key").upper()
                index = int(m.group("index")) if m.group("index") else None
                if index is None:
                    current[key] = []
                else:
                    current.setdefault(key, [])
                    if not isinstance(current[key], list):
                        current[key] = [current[key]]
                continue
            if m.group("sep") or key is None:
                continue
            vals = _values(m.group("quote") or m.group("word"))
            lst = current[key]
            if not isinstance(lst, list):
                lst = current[key] = [lst]
            if index is None:
                lst.extend(vals)
            else:
                while len(lst) < index - 1 + len(vals):
                    lst.append(0)
                lst[index - 1:index - 1 + len(vals)] = vals
                index += len(vals)
    for g in groups.values():
        for k, v in list(g.items()):
            if isinstance(v, list) and len(v) == 1:
                g[k] = v[0]
    return groups


def read_case(path):
    """Reads a case file; returns (title, groups)."""
    path = Path(path)
    try:
        text = path.read_text(errors="replace")
    except OSError as e:
        raise FormatError(path, f"cannot be read ({e.strerror})") from None
    lines = text.splitlines()
    title = lines[0].split()[0] if lines and lines[0].split() else ""
    return title, parse_groups(text, path)


def get(groups, group, key, default):
    """The value of KEY in GROUP, or the default when either is missing."""
    return groups.get(group, {}).get(key, default)


def get_list(groups, group, key, n=None):
    """KEY of GROUP as a list (a single value becomes a list of one)."""
    v = groups.get(group, {}).get(key, [])
    v = v if isinstance(v, list) else [v]
    return v if n is None else (v + [0] * n)[:n]
