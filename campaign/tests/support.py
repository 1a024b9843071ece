"""Shared pieces of the campaign tests: a tiny base case that runs in a fraction of a second,
campaign files around it, and a way to call the command as a user would.

The tests that import tessola_campaign find it, and tessola_post, on PYTHONPATH (ctest sets it
to the checkout's campaign/ and post/)."""

import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CAMPAIGN_DIR = os.path.dirname(HERE)
TOOL = os.path.join(CAMPAIGN_DIR, "tessola-campaign")
PYTHON = "/usr/bin/python3"


def bin_dir():
    d = os.environ.get("TESSOLA_BIN_DIR") or os.path.join(CAMPAIGN_DIR, "..", "build")
    return os.path.abspath(d)


def have_programs():
    return all(os.access(os.path.join(bin_dir(), p), os.X_OK) for p in ("tessola", "tessola-mesh"))


# A closed tank 0.4 m x 0.2 m in 1 cm cells (800 cells) with a still-water layer of LEVEL and a
# 0.1 m x 0.1 m column of water against the left wall: a small dam break onto a wet bed. The
# last column is a solid block, so that the pressure on the far wall can be recorded.
MESH = """\
tank: a water column falls onto a still-water layer
&DOMAIN
  XMIN = 0.0, XMAX = 0.4
  YMIN = 0.0, YMAX = 0.2
/
&GRID
  DX = 0.01, DY = 0.01   ! level and column edges on grid lines
/
&SOLID
  X = 0.39, 0.4, 0.4, 0.39
  Y = 0.0, 0.0, 0.2, 0.2
/
&WATER
  LEVEL = 0.03
/
&WATER_POLYGON
  X = 0.0, 0.1, 0.1, 0.0
  Y = 0.0, 0.0, 0.1, 0.1
/
&OUTPUT
  SVG_FILE = 'none'
/
"""

CASE = """\
tank  dam break onto a wet bed
&NUMERIC_PARAMETER
  DELT = 1.0e-3, TWFIN = 0.15
  KL = 1, KR = 1, KB = 1, KT = 1
  CON = 0.3, FCVLIM = 0.45, DTMAX = 5.0e-3
/
&FLUID_PARAMETER
  XNU = 1.0e-6, RHOF = 1000.0
/
&FREESURFACE_TRACKING
  FREESURFACE_METHOD = 'young'
/
! gauge 1 in the column, gauge 2 over the still water near the far wall
&SENSOR_FREESURFACE
  SENSOR_FREESURFACEON = T
  NUM_FS_SENSOR = 2
  XOUT_FS = 0.05, 0.35
  TEND_FS_SENSOR = 0.15, FREQ_FS_SENSOR = 0.005
/
! pressure on the far wall (the left face of the block) and the flow through the columns
! half-way along the tank
&ZONE_PRESSURE
  ZONEPRESSUREON = T
  X_PRES_INI_M = 0.385, X_PRES_FIN_M = 0.395, Y_PRES_INI_M = 0.0, Y_PRES_FIN_M = 0.2
  TEND_ZONEPRESSURE = 0.15, FREQ_ZONEPRESSURE = 0.005
/
&ZONE_Q
  ZONEQON = T
  X_Q_INI_M = 0.195, X_Q_FIN_M = 0.205, Y_Q_INI_M = 0.0, Y_Q_FIN_M = 0.2
  TEND_ZONEQ = 0.15, FREQ_ZONEQ = 0.005
/
"""

RESULTS = """\
&RESULT
  NAME = 'h_column', QUANTITY = 'gauge_max', GAUGE = 1
/
&RESULT
  NAME = 'h_far_start', QUANTITY = 'gauge_min', GAUGE = 2, T1 = 0.02
/
&RESULT
  NAME = 'volume', QUANTITY = 'initial_volume'
/
&RESULT
  NAME = 'tend', QUANTITY = 'final_time'
/
&RESULT
  NAME = 'wall_force_start', QUANTITY = 'force_max', FACE = 'left', T1 = 0.02
/
&RESULT
  NAME = 'passed', QUANTITY = 'discharge_volume', COLUMN = 1
/
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def base_case(root, case=CASE, mesh=MESH, name="base"):
    d = os.path.join(root, name)
    write(os.path.join(d, "case.nml"), case)
    write(os.path.join(d, "mesh.nml"), mesh)
    return d


def env():
    e = dict(os.environ)
    e["TESSOLA_BIN_DIR"] = bin_dir()
    return e


def cli(*args, cwd=None, environ=None, check=None):
    """Runs tessola-campaign; returns (exit status, output with errors)."""
    r = subprocess.run([PYTHON, TOOL] + list(args), cwd=cwd, env=environ or env(),
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    out = r.stdout + r.stderr
    if check is not None and r.returncode != check:
        raise AssertionError(f"tessola-campaign {' '.join(args)}: exit status {r.returncode}, "
                             f"expected {check}:\n{out}")
    return r.returncode, out


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def csv_rows(path):
    import csv
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def tempdir(test):
    d = tempfile.mkdtemp(prefix="tessola-campaign-test-")
    import shutil
    test.addCleanup(shutil.rmtree, d, True)
    return d
