"""Loads a page in headless Chromium over the DevTools protocol and reports
what a person would see: the images that failed to load, the script
errors, and a screenshot. Standard library only: the websocket is spoken
by hand (client frames masked, text frames, no extensions)."""

import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request
from pathlib import Path

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
         "--window-size=1280,900", "about:blank"]


def available():
    return os.path.exists(CHROMIUM)


class _Socket:
    def __init__(self, url, timeout):
        m = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        host, port, path = m.group(1), int(m.group(2)), m.group(3)
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        req = (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
               f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(req.encode())
        resp = b""
        while b"\r\n\r\n" not in resp:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("DevTools closed the connection during the handshake")
            resp += chunk
        if b" 101 " not in resp.split(b"\r\n", 1)[0]:
            raise ConnectionError(resp.split(b"\r\n", 1)[0].decode(errors="replace"))
        self.buf = resp.split(b"\r\n\r\n", 1)[1]

    def send(self, text):
        data = text.encode()
        head = bytearray([0x81])
        n = len(data)
        if n < 126:
            head.append(0x80 | n)
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        self.sock.sendall(bytes(head) + mask + bytes(b ^ mask[k % 4] for k, b in enumerate(data)))

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise ConnectionError("DevTools closed the websocket")
            if opcode in (0, 1, 2):
                message += payload
                if b0 & 0x80:
                    return message.decode()


class PageCheck:
    """Result: ``broken_images`` (src prefixes of images that did not load),
    ``errors`` (script exceptions and console errors), ``images`` (count),
    ``screenshot`` (PNG bytes), ``title``."""


def check_page(path, screenshot=None, timeout=60.0):
    profile = tempfile.mkdtemp(prefix="tessola-chromium-")
    log = open(Path(profile) / "chromium.log", "w")
    proc = subprocess.Popen([CHROMIUM, *FLAGS, f"--user-data-dir={profile}"],
                            stdout=subprocess.DEVNULL, stderr=log)
    ws = None
    try:
        port = _devtools_port(proc, profile, timeout)
        deadline = time.monotonic() + timeout
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list",
                                                   timeout=timeout))
        page = next(t for t in targets if t.get("type") == "page")
        ws = _Socket(page["webSocketDebuggerUrl"], timeout)
        ids = iter(range(1, 1 << 30))
        errors = []

        def call(method, **params):
            n = next(ids)
            ws.send(json.dumps({"id": n, "method": method, "params": params}))
            while True:
                if time.monotonic() > deadline:
                    raise TimeoutError(f"no answer to {method} in {timeout} s")
                msg = json.loads(ws.recv())
                if msg.get("id") == n:
                    if "error" in msg:
                        raise RuntimeError(f"{method}: {msg['error']}")
                    return msg.get("result", {})
                event(msg)

        loaded = []

        def event(msg):
            m = msg.get("method")
            p = msg.get("params", {})
            if m == "Runtime.exceptionThrown":
                d = p["exceptionDetails"]
                errors.append(d.get("exception", {}).get("description") or d.get("text"))
            elif m == "Runtime.consoleAPICalled" and p.get("type") == "error":
                errors.append(" ".join(str(a.get("value", a.get("description")))
                                       for a in p.get("args", [])))
            elif m == "Log.entryAdded" and p["entry"].get("level") == "error":
                errors.append(p["entry"].get("text"))
            elif m == "Page.loadEventFired":
                loaded.append(True)

        for domain in ("Page", "Runtime", "Log"):
            call(f"{domain}.enable")
        call("Page.navigate", url=Path(path).resolve().as_uri())
        while not loaded:
            if time.monotonic() > deadline:
                raise TimeoutError(f"{path} did not finish loading in {timeout} s")
            event(json.loads(ws.recv()))
        # Let the page's scripts run their first tasks before looking.
        probe = call("Runtime.evaluate", returnByValue=True, awaitPromise=True, expression="""
            new Promise(function (done) { setTimeout(function () {
              var imgs = Array.from(document.images);
              done({images: imgs.length, title: document.title,
                    height: document.documentElement.scrollHeight,
                    broken: imgs.filter(function (i) {
                      return !i.complete || i.naturalWidth === 0; })
                      .map(function (i) { return (i.getAttribute('src') || '').slice(0, 60); })});
            }, 300); })""")["result"]["value"]
        res = PageCheck()
        res.images = probe["images"]
        res.broken_images = probe["broken"]
        res.title = probe["title"]
        res.errors = errors
        res.screenshot = None
        if screenshot:
            height = min(int(probe["height"]), 12000)
            call("Emulation.setDeviceMetricsOverride", width=1280, height=height,
                 deviceScaleFactor=1, mobile=False)
            shot = call("Page.captureScreenshot", format="png")
            res.screenshot = base64.b64decode(shot["data"])
            Path(screenshot).write_bytes(res.screenshot)
        return res
    finally:
        if ws is not None:
            ws.sock.close()
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        log.close()
        shutil.rmtree(profile, ignore_errors=True)


def _devtools_port(proc, profile, timeout):
    """Chromium writes its port to DevToolsActivePort in the profile."""
    f = Path(profile) / "DevToolsActivePort"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            text = (Path(profile) / "chromium.log").read_text(errors="replace")
            raise RuntimeError("chromium exited: " + text[-2000:])
        if f.exists():
            lines = f.read_text().split("\n")
            if lines and lines[0].strip().isdigit():
                return int(lines[0])
        time.sleep(0.1)
    raise TimeoutError(f"chromium did not open its DevTools port in {timeout} s")
