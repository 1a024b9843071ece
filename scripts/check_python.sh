#!/usr/bin/env bash
# Checks the Python side (post/ and campaign/, their launchers and tests) with Debian's tools:
#  - flake8: errors and style (settings in .flake8);
#  - mypy: the types of tessola_post and tessola_campaign (settings in pyproject.toml);
#  - every public function of the two packages (name not starting with "_") has type hints
#    on all its parameters and its result.
# flake8 and mypy are installed with apt-get when missing. Ends with one line saying the result;
# exit status 1 when a check finds something, 2 when the tools cannot be had.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# Debian's interpreter: the one with numpy's type information (the first python3 on the PATH
# may be another one).
py=/usr/bin/python3
need=()
$py -c "import flake8" 2>/dev/null || need+=(flake8)
$py -c "import mypy" 2>/dev/null || need+=(mypy)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if ! { $SUDO apt-get update -q >/dev/null &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}" >/dev/null; }; then
    echo "python check: cannot install ${need[*]}" >&2
    exit 2
  fi
fi

failed=()
if ! $py -m flake8 post campaign post/tessola-post campaign/tessola-campaign; then
  failed+=(flake8)
fi
if ! out="$($py -m mypy 2>&1)"; then
  echo "$out"
  failed+=(mypy)
fi
if ! $py - post/tessola_post campaign/tessola_campaign <<'PY'; then
import ast
import sys
from pathlib import Path

missing = []
for root in sys.argv[1:]:
    for path in sorted(Path(root).glob("*.py")):
        tree = ast.parse(path.read_text(), str(path))
        scopes = [(None, tree.body)] + [(c.name, c.body) for c in tree.body
                                        if isinstance(c, ast.ClassDef) and c.name[0] != "_"]
        for cls, body in scopes:
            for fn in body:
                if not isinstance(fn, (ast.FunctionDef, ast.AsyncFunctionDef)) or \
                        fn.name.startswith("_"):
                    continue
                a = fn.args
                params = a.posonlyargs + a.args + a.kwonlyargs + [p for p in (a.vararg, a.kwarg)
                                                                  if p]
                if cls and params and params[0].arg in ("self", "cls"):
                    params = params[1:]
                if fn.returns is None or any(p.annotation is None for p in params):
                    missing.append(f"{path}:{fn.lineno}: {cls + '.' if cls else ''}{fn.name} "
                                   f"lacks type hints")
print("\n".join(missing), end="\n" if missing else "")
sys.exit(1 if missing else 0)
PY
  failed+=("type hints")
fi

if [ ${#failed[@]} -eq 0 ]; then
  echo "python check passed: flake8, mypy and the type hints of the public functions"
  exit 0
fi
list="$(printf '%s, ' "${failed[@]}")"
echo "python check FAILED: ${list%, }"
exit 1
