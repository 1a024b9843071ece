"""Parameter-group files: reading them and changing one value in place.

The campaign file, the case file, the mesh description and the wave description share one
syntax: a group starts on a line holding only ``&NAME`` (or ``$NAME``), holds assignments
``KEY = values`` or ``KEY(i) = values`` separated by commas, blanks or line ends, and ends at a
``/`` outside quotes. ``!`` starts a comment. ``r*value`` repeats a value.

A campaign changes the base files by editing their text: only the value of one assignment is
rewritten, so comments, order and every other value stay exactly as the user wrote them.
"""

import re

_GROUP_LINE = re.compile(r"^[ \t]*[&$]([A-Za-z_][A-Za-z0-9_]*)[ \t\r]*$")
_INT = re.compile(r"^[+-]?[0-9]+$")
_REAL = re.compile(r"^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?$")
_BOOL_TRUE = {"T", ".T.", "TRUE", ".TRUE."}
_BOOL_FALSE = {"F", ".F.", "FALSE", ".FALSE."}
# A bare word accepted for a text value.
_PLAIN_WORD = re.compile(r"^[A-Za-z0-9_.+-]+$")

MAX_FILE_CHARS = 4 * 1024 * 1024


class NamelistError(Exception):
    """A fault in a parameter-group file; the message names the file and the place."""


class Item:
    """One value of an assignment: its source text and where it sits in the file."""

    __slots__ = ("text", "start", "end", "quoted")

    def __init__(self, text, start, end, quoted):
        self.text = text
        self.start = start
        self.end = end
        self.quoted = quoted

    def value(self):
        """The value as Python sees it: int, float, bool or str."""
        if self.quoted:
            return self.text
        return plain_value(self.text)


class Assignment:
    __slots__ = ("key", "index", "key_start", "items", "line")

    def __init__(self, key, index, key_start, line):
        self.key = key  # upper case
        self.index = index  # int or None
        self.key_start = key_start
        self.items = []
        self.line = line

    def expanded(self):
        """The list of item texts with ``r*value`` repeats written out."""
        out = []
        for it in self.items:
            if not it.quoted and "*" in it.text:
                count, _, rest = it.text.partition("*")
                if not _INT.match(count) or int(count) < 1 or rest == "":
                    raise NamelistError(f"bad repeat '{it.text}'")
                if int(count) > 100000:
                    raise NamelistError(f"repeat count too large in '{it.text}'")
                out.extend([rest] * int(count))
            else:
                out.append(quote(it.text) if it.quoted else it.text)
        return out


class Group:
    __slots__ = ("name", "start", "end", "assignments", "line")

    def __init__(self, name, start, line):
        self.name = name  # upper case
        self.start = start  # offset of the first character after the header line
        self.end = None  # offset of the closing '/'
        self.assignments = []
        self.line = line

    def find(self, key, index=None):
        """The last assignment of key (with that index), or None: the last one counts."""
        key = key.upper()
        found = None
        for a in self.assignments:
            if a.key == key and a.index == index:
                found = a
        return found

    def values(self, key):
        """Values of a key as a list (an empty list when the key is absent)."""
        a = self.find(key)
        if a is None:
            return []
        return [plain_value(t) if not _is_quoted(t) else unquote(t) for t in a.expanded()]


def plain_value(text):
    """Converts an unquoted item: integer, real, boolean or a bare word."""
    if _INT.match(text):
        return int(text)
    if _REAL.match(text):
        return float(text.replace("d", "e").replace("D", "e"))
    up = text.upper()
    if up in _BOOL_TRUE:
        return True
    if up in _BOOL_FALSE:
        return False
    return text


def is_number(text):
    return bool(_INT.match(text) or _REAL.match(text))


def is_boolean(text):
    up = text.upper()
    return up in _BOOL_TRUE or up in _BOOL_FALSE


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def _is_quoted(text):
    return len(text) >= 2 and text[0] == "'" and text[-1] == "'"


def unquote(text):
    return text[1:-1].replace("''", "'")


def parse(text, name="<text>"):
    """All groups of a file, in order. Raises NamelistError naming the file and line."""
    if len(text) > MAX_FILE_CHARS:
        raise NamelistError(f"{name}: file too large")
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


def _parse_body(text, pos, line_no, group, name):
    """Reads the assignments of one group; returns the offset after its closing line."""
    n = len(text)
    tokens = []  # (kind, text, start, end, line)
    while True:
        if pos >= n:
            raise NamelistError(f"{name}: group &{group.name} (line {group.line}) has no "
                                f"closing '/'")
        c = text[pos]
        if c == "\n":
            line_no += 1
            pos += 1
        elif c in " \t\r,":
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
            start = pos
            pos += 1
            buf = []
            while True:
                if pos >= n or text[pos] == "\n":
                    raise NamelistError(f"{name}: line {line_no}: quoted text not closed on "
                                        f"its line")
                if text[pos] == c:
                    if pos + 1 < n and text[pos + 1] == c:
                        buf.append(c)
                        pos += 2
                        continue
                    pos += 1
                    break
                buf.append(text[pos])
                pos += 1
            tokens.append(("str", "".join(buf), start, pos, line_no))
        elif c in "=()":
            tokens.append((c, c, pos, pos + 1, line_no))
            pos += 1
        else:
            start = pos
            while pos < n and text[pos] not in " \t\r\n,=()/!'\"":
                pos += 1
            tokens.append(("word", text[start:pos], start, pos, line_no))
    _assignments(tokens, group, name)
    return pos, line_no


def _assignments(tokens, group, name):
    i = 0
    current = None
    while i < len(tokens):
        kind, tok, start, end, line = tokens[i]
        nxt = tokens[i + 1][0] if i + 1 < len(tokens) else None
        if kind == "word" and nxt in ("=", "("):
            index = None
            j = i + 1
            if nxt == "(":
                if (j + 2 >= len(tokens) or tokens[j + 1][0] != "word" or tokens[j + 2][0] != ")"
                        or not _INT.match(tokens[j + 1][1])):
                    raise NamelistError(f"{name}: line {line}: bad index after {tok}")
                index = int(tokens[j + 1][1])
                j += 3
            if j >= len(tokens) or tokens[j][0] != "=":
                raise NamelistError(f"{name}: line {line}: '=' expected after {tok}")
            current = Assignment(tok.upper(), index, start, line)
            group.assignments.append(current)
            i = j + 1
            continue
        if kind in ("word", "str"):
            if current is None:
                raise NamelistError(f"{name}: line {line}: value '{tok}' without a key")
            current.items.append(Item(tok, start, end, kind == "str"))
            i += 1
            continue
        raise NamelistError(f"{name}: line {line}: unexpected '{tok}'")
    for a in group.assignments:
        if not a.items:
            raise NamelistError(f"{name}: line {a.line}: key {a.key} has no value")


def find_groups(groups, name):
    name = name.upper()
    return [g for g in groups if g.name == name]


def set_value(text, group_name, occurrence, key, index, value_text, name="<text>"):
    """Returns text with the value of KEY (entry `index` when given) of the group's
    `occurrence`-th appearance replaced by value_text.

    The key must be assigned in that group: a key the base file does not give could be a
    misspelling, and the tools would only find out later. An entry of a list may be replaced
    inside the list (``X = a, b, c``) or where it is given alone (``X(2) = b``).
    """
    groups = find_groups(parse(text, name), group_name)
    if len(groups) < occurrence:
        if not groups:
            raise NamelistError(f"{name} has no group &{group_name.upper()}")
        raise NamelistError(f"{name} has {len(groups)} group(s) &{group_name.upper()}, "
                            f"not {occurrence}")
    g = groups[occurrence - 1]
    if index is not None:
        single = g.find(key, index)
        if single is not None:
            return _replace(text, single, [value_text])
    a = g.find(key)
    if a is None:
        raise NamelistError(f"{name}: group &{g.name} gives no key {key.upper()}")
    if index is None:
        return _replace(text, a, [value_text])
    entries = a.expanded()
    base = a.index or 1
    k = index - base
    if k < 0 or k >= len(entries):
        raise NamelistError(f"{name}: group &{g.name}: {key.upper()} has no entry {index} "
                            f"(it gives {len(entries)})")
    entries[k] = value_text
    return _replace(text, a, entries)


def _replace(text, assignment, entries):
    start = assignment.items[0].start
    end = assignment.items[-1].end
    return text[:start] + ", ".join(entries) + text[end:]
