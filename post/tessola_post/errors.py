"""The one error type of the readers: it names the file and what is wrong."""

from pathlib import Path


class FormatError(ValueError):
    """A file that is missing, malformed or truncated.

    ``str(err)`` is one line: ``FILE: what is wrong``. ``err.path`` is the file.
    """

    def __init__(self, path: str | Path, what: str) -> None:
        self.path = Path(path)
        self.what = what
        super().__init__(f"{self.path}: {what}")
