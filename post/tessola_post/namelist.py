"""Parameter-group files: the one reader of the case file, the flume and wave descriptions
and the campaign file for every Python tool of TESSOLA.

    title line
    &NAME
      KEY = value, ARR = 1.5, 2.0   ! comment
      ARR(4) = 3*0.0, TEXT = 'a b'
    /

It reads them as the solver does:

- a group starts on a line holding only ``&NAME`` or ``$NAME`` (blanks around it allowed) and
  ends at the first ``/`` outside quotes, the rest of that line being commentary; text outside
  the groups (the title line, notes) is not read;
- assignments ``KEY = values`` or ``KEY(i) = values`` (i from 1) are separated by commas,
  blanks or line ends; keys and group names are read without regard to case and given here in
  upper case; two commas in a row (a null value) are refused;
- a value is an integer, a real (``1.``, ``.5``, ``1.5D0``), a boolean (``T``, ``F``, ``TRUE``,
  ``FALSE``, with or without enclosing dots), a text in single or double quotes (a doubled
  quote stands for one, the text ends on its line) or a bare word; ``r*value`` repeats a value;
- ``!`` starts a comment to the end of the line, outside quotes.

The solver stays the judge of which keys a group takes and of their types; this reader
refuses only what breaks the syntax. It keeps where every value stands in the text, so that a
tool can change one value and leave comments, order and every other character as written
(:func:`rewrite`).
"""

from __future__ import annotations

import re
from collections.abc import Iterable, Sequence
from pathlib import Path
from typing import Any, Union

from .errors import FormatError

Value = Union[int, float, bool, str]
# What the dictionary view gives for a key: its one value, or the list of several.
Entry = Union[Value, list[Value]]
Groups = dict[str, dict[str, Entry]]

MAX_FILE_CHARS = 4 * 1024 * 1024
# Largest repeat count written out; a larger one is a mistake or a hostile file.
MAX_REPEAT = 100000

_GROUP_LINE = re.compile(r"^[ \t]*[&$]([A-Za-z_][A-Za-z0-9_]*)[ \t\r]*$")
_KEY = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
_INT = re.compile(r"^[+-]?[0-9]+$")
_REAL = re.compile(r"^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?$")
_REPEAT = re.compile(r"^([0-9]+)\*(.*)$", re.DOTALL)
_BOOLEANS = {"T": True, "TRUE": True, "F": False, "FALSE": False}
_WORD_END = " \t\r\n,=()/!'\""


class NamelistError(ValueError):
    """A fault in a parameter-group file. The message names the file and the line; ``what``
    is the message without the file name."""

    def __init__(self, message: str, what: str | None = None) -> None:
        super().__init__(message)
        self.what = message if what is None else what


def _fault(name: str, what: str) -> NamelistError:
    return NamelistError(f"{name}: {what}", what)


class Item:
    """One value of an assignment as written: its text (the text between the quotes for a
    quoted one), how many times it is repeated and where it stands in the file (the repeat
    count included)."""

    __slots__ = ("text", "start", "end", "quoted", "repeat")

    def __init__(self, text: str, start: int, end: int, quoted: bool, repeat: int = 1) -> None:
        self.text = text
        self.start = start
        self.end = end
        self.quoted = quoted
        self.repeat = repeat

    def value(self) -> Value:
        """The value as Python sees it: int, float, bool or str."""
        return self.text if self.quoted else plain_value(self.text)

    def source(self) -> str:
        """The value written as it would be in a file, without the repeat count."""
        return quote(self.text) if self.quoted else self.text


class Assignment:
    """``KEY = values`` or ``KEY(index) = values`` inside a group."""

    __slots__ = ("key", "index", "key_start", "items", "line")

    def __init__(self, key: str, index: int | None, key_start: int, line: int) -> None:
        self.key = key  # upper case
        self.index = index
        self.key_start = key_start
        self.items: list[Item] = []
        self.line = line

    def expanded(self) -> list[str]:
        """The values as written, ``r*value`` repeats written out."""
        if sum(it.repeat for it in self.items) > MAX_REPEAT:
            raise NamelistError(f"key {self.key} (line {self.line}): more than {MAX_REPEAT} "
                                f"values")
        return [it.source() for it in self.items for _ in range(it.repeat)]

    def values(self) -> list[Value]:
        """The values, repeats written out."""
        self.expanded()  # the same limit on repeats
        return [it.value() for it in self.items for _ in range(it.repeat)]


class Group:
    """One ``&NAME ... /`` group: its assignments in the order of the file."""

    __slots__ = ("name", "start", "end", "assignments", "line")

    def __init__(self, name: str, start: int, line: int) -> None:
        self.name = name  # upper case
        self.start = start  # offset of the first character after the header line
        self.end = -1  # offset of the closing '/'
        self.assignments: list[Assignment] = []
        self.line = line

    def find(self, key: str, index: int | None = None) -> Assignment | None:
        """The last assignment of key (with that index), or None: the last one counts."""
        key = key.upper()
        found = None
        for a in self.assignments:
            if a.key == key and a.index == index:
                found = a
        return found

    def values(self, key: str) -> list[Value]:
        """Values of the last ``KEY = ...`` (an empty list when the key is absent)."""
        a = self.find(key)
        return [] if a is None else a.values()


def plain_value(text: str) -> Value:
    """Converts an unquoted value: integer, real, boolean or a bare word."""
    if _INT.match(text):
        return int(text)
    if _REAL.match(text):
        return float(text.replace("d", "e").replace("D", "e"))
    b = _boolean(text)
    return text if b is None else b


def _boolean(text: str) -> bool | None:
    up = text.upper()
    if len(up) >= 2 and up[0] == "." and up[-1] == ".":
        up = up[1:-1]
    return _BOOLEANS.get(up)


def is_number(text: str) -> bool:
    return bool(_INT.match(text) or _REAL.match(text))


def is_boolean(text: str) -> bool:
    return _boolean(text) is not None


def quote(text: str) -> str:
    """The text in single quotes, a quote inside doubled."""
    return "'" + text.replace("'", "''") + "'"


def parse(text: str, name: str = "<text>") -> list[Group]:
    """All groups of a file, in order. Raises NamelistError naming the file and the line."""
    if len(text) > MAX_FILE_CHARS:
        raise _fault(name, "file too large")
    groups = []
    pos = 0
    line_no = 0
    n = len(text)
    while pos < n:
        eol = text.find("\n", pos)
        if eol < 0:
            eol = n
        line_no += 1
        m = _GROUP_LINE.match(text[pos:eol])
        if m is None:
            pos = eol + 1
            continue
        group = Group(m.group(1).upper(), eol + 1, line_no)
        pos, line_no = _parse_body(text, eol + 1, line_no + 1, group, name)
        groups.append(group)
    return groups


# A token of a group's body: kind ("word", "str", "=", "(", ")" or ","), its text, where it
# stands, its line and its repeat count.
_Token = tuple[str, str, int, int, int, int]


def _quoted(text: str, pos: int, line_no: int, name: str) -> tuple[str, int]:
    """The text of the quoted value opening at pos and the offset after its closing quote."""
    q = text[pos]
    pos += 1
    buf = []
    while True:
        if pos >= len(text) or text[pos] == "\n":
            raise _fault(name, f"line {line_no}: quoted text not closed on its line")
        if text[pos] == q:
            if pos + 1 < len(text) and text[pos + 1] == q:
                buf.append(q)
                pos += 2
                continue
            return "".join(buf), pos + 1
        buf.append(text[pos])
        pos += 1


def _parse_body(text: str, pos: int, line_no: int, group: Group,
                name: str) -> tuple[int, int]:
    """Reads the assignments of one group; returns the offset and the line number after its
    closing line."""
    n = len(text)
    tokens: list[_Token] = []
    while True:
        if pos >= n:
            raise _fault(name, f"group &{group.name} (line {group.line}) has no closing '/'")
        c = text[pos]
        if c == "\n":
            line_no += 1
            pos += 1
        elif c in " \t\r\v\f":
            pos += 1
        elif c == "!":
            eol = text.find("\n", pos)
            pos = n if eol < 0 else eol
        elif c == "/":
            group.end = pos
            eol = text.find("\n", pos)
            pos = n if eol < 0 else eol + 1
            line_no += 1
            break
        elif c in "'\"":
            value, end = _quoted(text, pos, line_no, name)
            tokens.append(("str", value, pos, end, line_no, 1))
            pos = end
        elif c in "=(),":
            tokens.append((c, c, pos, pos + 1, line_no, 1))
            pos += 1
        else:
            start = pos
            while pos < n and text[pos] not in _WORD_END:
                pos += 1
            word = text[start:pos]
            tokens.append(_word(text, word, start, pos, line_no, name))
            pos = tokens[-1][3]
    _assignments(tokens, group, name)
    return pos, line_no


def _word(text: str, word: str, start: int, end: int, line_no: int, name: str) -> _Token:
    """A bare word, or a repeat ``r*value`` (the value may be quoted: ``2*'a'``)."""
    if "*" not in word:
        return ("word", word, start, end, line_no, 1)
    m = _REPEAT.match(word)
    if m is None or int(m.group(1)) < 1 or "*" in m.group(2):
        raise _fault(name, f"line {line_no}: bad repeat '{word}'")
    count = int(m.group(1))
    if m.group(2):
        return ("word", m.group(2), start, end, line_no, count)
    if end < len(text) and text[end] in "'\"":
        value, end = _quoted(text, end, line_no, name)
        return ("str", value, start, end, line_no, count)
    raise _fault(name, f"line {line_no}: bad repeat '{word}' (null values are not read)")


def _assignments(tokens: list[_Token], group: Group, name: str) -> None:
    i = 0
    current: Assignment | None = None
    after_separator = True  # right after '=' or ',': a comma now would be a null value
    while i < len(tokens):
        kind, tok, start, end, line, repeat = tokens[i]
        nxt = tokens[i + 1][0] if i + 1 < len(tokens) else None
        if kind == "word" and repeat == 1 and tok[0] in "&$":
            raise _fault(name, f"line {line}: missing '/' before {tok}")
        if kind == "word" and repeat == 1 and nxt in ("=", "("):
            if not _KEY.match(tok):
                raise _fault(name, f"line {line}: '{tok}' is not a key")
            index = None
            j = i + 1
            if nxt == "(":
                if (j + 2 >= len(tokens) or tokens[j + 1][0] != "word" or tokens[j + 2][0] != ")"
                        or not _INT.match(tokens[j + 1][1]) or int(tokens[j + 1][1]) < 1):
                    raise _fault(name, f"line {line}: bad index after {tok}")
                index = int(tokens[j + 1][1])
                j += 3
            if j >= len(tokens) or tokens[j][0] != "=":
                raise _fault(name, f"line {line}: '=' expected after {tok}")
            current = Assignment(tok.upper(), index, start, line)
            group.assignments.append(current)
            after_separator = True
            i = j + 1
            continue
        if kind == ",":
            if current is None:
                raise _fault(name, f"line {line}: ',' before the first key")
            if after_separator:
                raise _fault(name, f"line {line}: key {current.key}: empty value between "
                                   f"separators")
            after_separator = True
            i += 1
            continue
        if kind in ("word", "str"):
            if current is None:
                raise _fault(name, f"line {line}: value '{tok}' without a key")
            current.items.append(Item(tok, start, end, kind == "str", repeat))
            after_separator = False
            i += 1
            continue
        raise _fault(name, f"line {line}: unexpected '{tok}'")
    for a in group.assignments:
        if not a.items:
            raise _fault(name, f"line {a.line}: key {a.key} has no value")


def find_groups(groups: Iterable[Group], name: str) -> list[Group]:
    """The groups of that name, in the order of the file."""
    name = name.upper()
    return [g for g in groups if g.name == name]


def rewrite(text: str, edits: Iterable[tuple[Assignment, Sequence[str]]]) -> str:
    """The text with the values of each assignment replaced by the given texts (written
    separated by ", "); everything outside those values stays as it was. The assignments must
    come from parsing this very text."""
    out = text
    for a, entries in sorted(edits, key=lambda e: e[0].items[0].start, reverse=True):
        out = out[:a.items[0].start] + ", ".join(entries) + out[a.items[-1].end:]
    return out


# --- the dictionary view: what the solver stores, for the readers of outputs -------------

def parse_groups(text: str, path: str | Path = "<text>") -> Groups:
    """{GROUP: {KEY: value or list}} from the text of a parameter file.

    A key with one value maps to that value; with several, to a list. ``KEY = a, b`` sets
    entries 1 and 2 of the key and ``KEY(n) = v`` entry n, in the order of the file, as the
    solver stores them (entries never given in between are 0). A group given twice counts
    once, the first time, as in the solver's reading of a case file.
    """
    out: Groups = {}
    for g in parse(text, str(path)):
        if g.name in out:
            continue
        lists: dict[str, list[Value]] = {}
        for a in g.assignments:
            vals = a.values()
            lst = lists.setdefault(a.key, [])
            first = (a.index or 1) - 1
            if len(lst) < first + len(vals):
                lst.extend([0] * (first + len(vals) - len(lst)))
            lst[first:first + len(vals)] = vals
        out[g.name] = {k: v[0] if len(v) == 1 else v for k, v in lists.items()}
    return out


def read_case(path: str | Path) -> tuple[str, Groups]:
    """Reads a case file (or any parameter file with a title line); returns (the first word
    of the title line, groups)."""
    path = Path(path)
    try:
        text = path.read_text(errors="replace")
    except OSError as e:
        raise FormatError(path, f"cannot be read ({e.strerror})") from None
    try:
        groups = parse_groups(text, path)
    except NamelistError as e:
        raise FormatError(path, e.what) from None
    lines = text.splitlines()
    title = lines[0].split()[0] if lines and lines[0].split() else ""
    return title, groups


def get(groups: Groups, group: str, key: str, default: Any) -> Any:
    """The value of KEY in GROUP, or the default when either is missing. The type is the
    file's: the caller converts it (int(), float(), str()) to what it expects."""
    return groups.get(group, {}).get(key, default)


def get_list(groups: Groups, group: str, key: str, n: int | None = None) -> list[Value]:
    """KEY of GROUP as a list (a single value becomes a list of one); with n, cut or padded
    with 0 to n entries."""
    v = groups.get(group, {}).get(key, [])
    lst = list(v) if isinstance(v, list) else [v]
    return lst if n is None else (lst + [0] * n)[:n]
