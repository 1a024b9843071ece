"""Low-level pieces shared by the readers: fixed-width text fields, free
lists of numbers, raw little-endian streams and the text/stream guess."""

from pathlib import Path

import numpy as np

from .errors import FormatError

FIXED_WIDTH = 13  # width of the values of the fixed-text records

_TEXT_BYTES = set(b"0123456789+-.eEdDnNaAiIfFtTyY*, \t\r\n")


def read_bytes(path: str | Path) -> bytes:
    path = Path(path)
    try:
        return path.read_bytes()
    except OSError as e:
        raise FormatError(path, f"cannot be read ({e.strerror or e})") from None


def text_of(path: str | Path, data: bytes) -> str:
    """The text of a record file; every record the solver writes ends with
    a line end, so a last line without one was cut short."""
    if data and not data.endswith(b"\n"):
        raise FormatError(path, "the last line has no line end (the file is cut short)")
    return data.decode("ascii", "replace")


def looks_like_text(data: bytes) -> bool:
    """True when every byte could belong to a text record of numbers.
    Raw doubles and floats almost never pass this."""
    return all(b in _TEXT_BYTES for b in data[:65536])


def parse_fixed_line(path: str | Path, line: str, lineno: int, width: int = FIXED_WIDTH,
                     lead: int = 0) -> tuple[int | None, np.ndarray]:
    """Splits a line of fixed-width reals. A field of asterisks (a value too
    wide for it) becomes NaN. ``lead`` characters at the start form an integer
    field of their own, returned first."""
    out: list[float] = []
    body = line.rstrip("\r\n")
    lead_value = None
    if lead:
        head = body[:lead]
        body = body[lead:]
        try:
            lead_value = int(head)
        except ValueError:
            raise FormatError(path, f"line {lineno}: '{head}' is not a count") from None
    if len(body.rstrip()) == 0:
        return lead_value, np.zeros(0)
    n = (len(body) + width - 1) // width
    if len(body) != n * width:
        raise FormatError(path, f"line {lineno}: {len(body)} characters is not a whole number "
                                f"of {width}-character values (cut short?)")
    for k in range(n):
        s = body[k * width:(k + 1) * width]
        if s.strip().startswith("*"):
            out.append(np.nan)
            continue
        try:
            out.append(float(s))
        except ValueError:
            raise FormatError(path, f"line {lineno}: '{s.strip()}' is not a number") from None
    return lead_value, np.array(out)


def fixed_records(path: str | Path, text: str,
                  nvalues: int | None = None) -> list[np.ndarray]:
    """Fixed-text records: one per line, or of ``nvalues`` values each when
    a record is long enough to continue on further lines."""
    rows: list[np.ndarray] = []
    pending: list[float] = []
    for k, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        _, vals = parse_fixed_line(path, line, k)
        if nvalues is None:
            rows.append(vals)
            continue
        pending.extend(vals)
        if len(pending) > nvalues:
            raise FormatError(path, f"line {k}: record of {len(pending)} values, "
                                    f"expected {nvalues}")
        if len(pending) == nvalues:
            rows.append(np.array(pending))
            pending = []
    if pending:
        raise FormatError(path, f"the last record holds {len(pending)} of {nvalues} values "
                                "(the file is cut short)")
    return rows


def free_numbers(path: str | Path, text: str) -> np.ndarray:
    """All numbers of a free-format text, in order."""
    toks = text.replace(",", " ").split()
    try:
        return np.array(toks, dtype=float)
    except ValueError:
        pass
    out = []
    for t in toks:
        try:
            out.append(float(t.replace("D", "e").replace("d", "e")))
        except ValueError:
            raise FormatError(path, f"'{t}' is not a number") from None
    return np.array(out)


class Stream:
    """Sequential reads of raw little-endian values."""

    def __init__(self, path, data):
        self.path = Path(path)
        self.data = data
        self.pos = 0

    def left(self) -> int:
        return len(self.data) - self.pos

    def take(self, dtype: str, n: int, what: str) -> np.ndarray:
        dt = np.dtype(dtype).newbyteorder("<")
        nbytes = dt.itemsize * n
        if self.left() < nbytes:
            raise FormatError(self.path, f"{what}: needs {nbytes} bytes at offset {self.pos}, "
                                         f"only {self.left()} left (the file is cut short)")
        v = np.frombuffer(self.data, dt, n, self.pos).astype(dt.newbyteorder("="))
        self.pos += nbytes
        return v
