"""Small solver runs for the tests: a 60 x 30 tank with a water column, a
porous block and a solid wall, run for 0.12 s with every record on."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BIN = Path(os.environ.get("TESSOLA_BIN_DIR", ROOT / "build"))

MESH = """Small tank for the post-processing tests.
&DOMAIN
  XMIN = 0.0, XMAX = 0.3, YMIN = 0.0, YMAX = 0.15
/
&GRID
  DX = 0.005, DY = 0.005
/
&SOLID
  X = 0.28, 0.3, 0.3, 0.28
  Y = 0.0, 0.0, 0.15, 0.15
/
&MATERIAL
  ID = 2, POROSITY = 0.4, ALPHA = 1000.0, BETA = 1.1, GAMMA = 0.34, D50 = 0.01
/
&POROUS
  MATERIAL = 2, X = 0.15, 0.2, 0.2, 0.15
  Y = 0.0, 0.0, 0.03, 0.03
/
&WATER_POLYGON
  X = 0.0, 0.1, 0.1, 0.0
  Y = 0.0, 0.0, 0.1, 0.1
/
&OUTPUT
  MESH_FILE = 'Mesh.mes', SVG_FILE = 'none', TITLE = 'tank', POROUS_MODEL = 2
/
"""

CASE = """{title}  small dam break for the post-processing tests
&NUMERIC_PARAMETER
  DELT = 1.0e-4, TWFIN = 0.12
  KL = 1, KR = 1, KB = 1, KT = 1
  CON = 0.3, FCVLIM = 0.45, DTMAX = 1.0e-3
/
&FLUID_PARAMETER
  XNU = 1.0e-6, RHOF = 1000.0
/
&FREESURFACE_TRACKING
  FREESURFACE_METHOD = 'young'
/
&OUTPUT
  WRITEON = T, WRITE_VOF = T, WRITE_U = T, WRITE_W = T, WRITE_PRESSURE = T
  WRITE_VORTEX = T, WRITE_K = T, WRITEBIN_OUTPUT = {bin}, TOREAL4 = {bin}
  FREQ_OUTPUT = 0.02, TEND_OUTPUT = 0.12, NUMBER_LINES = 2
  {window}
/
&SENSOR_FREESURFACE
  SENSOR_FREESURFACEON = T, WRITEBIN_FS = {bin}, NUM_FS_SENSOR = 3
  XOUT_FS = 0.05, 0.12, 0.25
  TEND_FS_SENSOR = 0.12, FREQ_FS_SENSOR = 0.005
/
&SENSOR_VELOCITY
  SENSOR_VELOCITYON = T, WRITEBIN_SENSOR = {bin}, NUM_V_SENSOR = 2
  TEND_V_SENSOR = 0.12, FREQ_V_SENSOR = 0.02
/
&SENSOR_PRESSURE
  SENSOR_PRESSUREON = T, WRITEBIN_SENSORP = {bin}, NUM_P_SENSOR = 2
  TEND_P_SENSOR = 0.12, FREQ_P_SENSOR = 0.02
/
&ZONE_PRESSURE
  ZONEPRESSUREON = T, WRITEBIN_ZONEPRESSURE = {bin}
  X_PRES_INI_M = 0.25, X_PRES_FIN_M = 0.29, Y_PRES_INI_M = 0.0, Y_PRES_FIN_M = 0.1
  TEND_ZONEPRESSURE = 0.12, FREQ_ZONEPRESSURE = 0.005
/
&ZONE_RUNUP
  ZONERUNUPON = T, WRITEBIN_ZONERUNUP = {bin}
  X_RUN_INI_M = 0.25, X_RUN_FIN_M = 0.29, Y_RUN_INI_M = 0.0, Y_RUN_FIN_M = 0.1
  TEND_ZONERUNUP = 0.12, FREQ_ZONERUNUP = 0.005
/
&ZONE_Q
  ZONEQON = T, WRITEBIN_ZONEQ = {bin}
  X_Q_INI_M = 0.12, X_Q_FIN_M = 0.13, Y_Q_INI_M = 0.0, Y_Q_FIN_M = 0.14
  TEND_ZONEQ = 0.12, FREQ_ZONEQ = 0.001
/
&ENVELOPE
  ENVELOPEON = T, WRITEBIN_ENVELOPE = {bin}
  X_ENV_INI_M = 0.0, X_ENV_FIN_M = 0.3, Y_ENV_INI_M = 0.0, Y_ENV_FIN_M = 0.15
  TEND_ENVELOPE = 0.12, FREQ_ENVELOPE = 0.005
/
"""

FULL_WINDOW = "INTERX = 1, INTERY = 1"
THIN_WINDOW = "IBG = 2, IEG = 61, JBG = 2, JEG = 31, INTERX = 2, INTERY = 3"


def run_tank(directory, stream=False, thin=False, title="tank"):
    """Meshes and runs the tank in ``directory``; the console goes to
    console.txt. Returns the directory."""
    d = Path(directory)
    d.mkdir(parents=True, exist_ok=True)
    (d / "mesh.nml").write_text(MESH)
    (d / "case.nml").write_text(CASE.format(title=title, bin="T" if stream else "F",
                                            window=THIN_WINDOW if thin else FULL_WINDOW))
    subprocess.run([str(BIN / "tessola-mesh"), "mesh.nml"], cwd=d, check=True,
                   stdout=subprocess.DEVNULL)
    with open(d / "console.txt", "w") as out:
        subprocess.run([str(BIN / "tessola"), "case.nml"], cwd=d, check=True, stdout=out)
    return d


class Runs:
    """The two runs shared by the test modules: text records with the full
    window, and stream records with a thinned window."""

    _tmp = None
    text = None
    stream = None

    @classmethod
    def get(cls):
        if cls._tmp is None:
            cls._tmp = tempfile.mkdtemp(prefix="tessola-post-")
            cls.text = run_tank(Path(cls._tmp) / "text")
            cls.stream = run_tank(Path(cls._tmp) / "stream", stream=True, thin=True,
                                  title="<i>tank</i>&amp")
        return cls

    @classmethod
    def cleanup(cls):
        if cls._tmp:
            shutil.rmtree(cls._tmp, ignore_errors=True)
            cls._tmp = None
