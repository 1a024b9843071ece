"""A single-machine Slurm for the tests: munged, slurmctld and slurmd on 127.0.0.1.

Everything lives in one temporary directory: the munge key (made here, owner-only), the
sockets, the configuration, the controller's state, the spool and the logs. The daemons run
in the foreground as children of the test, so they are stopped by their own process ids at
the end, whatever happened in between. Nothing is written outside the directory.
"""

import os
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time

MUNGED = "/usr/sbin/munged"
SLURMCTLD = "/usr/sbin/slurmctld"
SLURMD = "/usr/sbin/slurmd"
CLIENTS = ("sbatch", "squeue", "sinfo", "scancel", "scontrol")


class ClusterUnavailable(Exception):
    """The scheduler cannot be started on this machine; the message says why."""


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class LocalSlurm:
    def __init__(self):
        self.dir = None
        self.procs = []
        self.env = None

    # -- start ------------------------------------------------------------------------------

    def start(self):
        missing = [p for p in (MUNGED, SLURMCTLD, SLURMD) if not os.access(p, os.X_OK)]
        missing += [c for c in CLIENTS if shutil.which(c) is None]
        if missing:
            raise ClusterUnavailable("not installed: " + ", ".join(missing) +
                                     " (scripts/setup.sh installs munge, slurmctld, slurmd "
                                     "and slurm-client)")
        if os.geteuid() != 0:
            raise ClusterUnavailable("slurmd must run as root to start jobs; not root here")
        self.dir = tempfile.mkdtemp(prefix="tessola-slurm-")
        try:
            self._start_munge()
            self._write_config()
            self._start_slurm()
        except BaseException:
            self.stop()
            raise
        return self

    def _path(self, *parts):
        return os.path.join(self.dir, *parts)

    def _spawn(self, argv, log_name, env=None):
        log = open(self._path("log", log_name), "ab")
        try:
            p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=subprocess.STDOUT, env=env, start_new_session=True)
        finally:
            log.close()
        self.procs.append(p)
        return p

    def _start_munge(self):
        for d in ("munge", "log", "state", "spool", "etc"):
            os.mkdir(self._path(d), 0o700)
        key = self._path("munge", "munge.key")
        fd = os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(secrets.token_bytes(1024))
        self.munge_socket = self._path("munge", "munge.socket")
        self._spawn([MUNGED, "--foreground", "--force", "--key-file", key,
                     "--socket", self.munge_socket,
                     "--pid-file", self._path("munge", "munged.pid"),
                     "--seed-file", self._path("munge", "munged.seed"),
                     "--log-file", self._path("log", "munged.log")], "munged.out")
        self._wait(lambda: os.path.exists(self.munge_socket), 20, "munged did not start",
                   "munged.out", "munged.log")

    def _write_config(self):
        host = socket.gethostname().split(".")[0]
        self.host = host
        cpus = os.cpu_count() or 1
        # The node offers the machine's memory, so that a campaign's --mem request (a real
        # cluster's habit) can be met; memory is not a consumable resource here (CR_Core).
        mem_mb = max(1, os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") // 2**20)
        user = "root"
        conf = f"""\
ClusterName=tessolatest
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={_free_port()}
SlurmdPort={_free_port()}
SlurmUser={user}
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={self.munge_socket}
StateSaveLocation={self._path('state')}
SlurmdSpoolDir={self._path('spool')}
SlurmctldPidFile={self._path('state', 'slurmctld.pid')}
SlurmdPidFile={self._path('spool', 'slurmd.pid')}
SlurmctldLogFile={self._path('log', 'slurmctld.log')}
SlurmdLogFile={self._path('log', 'slurmd.log')}
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
SlurmdParameters=config_overrides
MinJobAge=600
NodeName={host} NodeAddr=127.0.0.1 CPUs={cpus} RealMemory={mem_mb} State=UNKNOWN
PartitionName=debug Nodes={host} Default=YES MaxTime=INFINITE State=UP
"""
        self.conf = self._path("etc", "slurm.conf")
        with open(self.conf, "w") as f:
            f.write(conf)
        self.env = dict(os.environ)
        self.env["SLURM_CONF"] = self.conf

    def _start_slurm(self):
        self._spawn([SLURMCTLD, "-D", "-f", self.conf], "slurmctld.out", self.env)
        self._spawn([SLURMD, "-D", "-f", self.conf], "slurmd.out", self.env)

        def node_idle():
            r = subprocess.run(["sinfo", "--noheader", "--format=%T"], env=self.env,
                               capture_output=True, text=True, timeout=30)
            return r.returncode == 0 and r.stdout.strip().startswith("idle")

        self._wait(node_idle, 60, "the node did not become idle", "slurmctld.out",
                   "slurmctld.log", "slurmd.out", "slurmd.log")

    def _wait(self, ready, seconds, what, *logs):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            dead = [p for p in self.procs if p.poll() is not None]
            if dead:
                break
            if ready():
                return
            time.sleep(0.25)
        raise ClusterUnavailable(what + "\n" + self.logs(*logs))

    def logs(self, *names):
        out = []
        for n in names:
            p = self._path("log", n)
            if os.path.exists(p):
                with open(p, errors="replace") as f:
                    out.append(f"--- {n}\n" + f.read()[-3000:])
        return "\n".join(out)

    # -- stop -------------------------------------------------------------------------------

    def stop(self):
        if self.env is not None and self.procs and all(p.poll() is None for p in self.procs):
            # Jobs still queued or running would leave job steps behind.
            subprocess.run(["scancel", "--user=root"], env=self.env, capture_output=True,
                           timeout=30)
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=10)
        self.procs = []
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False
