"""The free surface over the run: an animated GIF, or frames for the
page's own player (no video encoder needed)."""

from __future__ import annotations

import base64
import io
from collections.abc import Sequence
from pathlib import Path
from typing import TYPE_CHECKING

import numpy as np
from PIL import Image

from .plots import FrameRenderer

if TYPE_CHECKING:
    from .run import Run

MAX_FRAMES = 60


def frame_indices(n: int, most: int = MAX_FRAMES) -> list[int]:
    """At most ``most`` frames spread evenly over n snapshots, ends kept."""
    if n <= most:
        return list(range(n))
    return sorted(set(np.linspace(0, n - 1, most).round().astype(int).tolist()))


def render_frames(run: Run, field: str | None = None, dpi: int = 80,
                  most: int = MAX_FRAMES) -> tuple[list[bytes], list[float]]:
    """PNG bytes of the frames and their times."""
    r = FrameRenderer(run, field)
    out: list[bytes] = []
    times: list[float] = []
    for k in frame_indices(len(r.vof.t), most):
        fig = r.draw(k)
        buf = io.BytesIO()
        fig.savefig(buf, format="png", dpi=dpi)
        out.append(buf.getvalue())
        times.append(float(r.vof.t[k]))
    import matplotlib.pyplot as plt
    plt.close(r.fig)
    return out, times


def write_gif(frames: Sequence[bytes], path: str | Path, seconds_per_frame: float = 0.2) -> Path:
    images = [Image.open(io.BytesIO(f)).convert("RGB") for f in frames]
    # Debian's type information of Pillow predates its Quantize names.
    pal = [im.quantize(colors=128, method=Image.Quantize.MEDIANCUT)  # type: ignore[arg-type]
           for im in images]
    pal[0].save(path, save_all=True, append_images=pal[1:], loop=0,
                duration=int(seconds_per_frame * 1000), optimize=True)
    return Path(path)


def player_html(frames: Sequence[bytes], times: Sequence[float],
                element_id: str = "player") -> str:
    """A block of HTML with the frames as embedded images, a slider and a
    play button (plain JavaScript, nothing loaded from outside)."""
    uris = ",".join('"data:image/png;base64,' + base64.b64encode(f).decode() + '"'
                    for f in frames)
    tlist = ",".join(f"{t:.6g}" for t in times)
    n = len(frames)
    first = ('data:image/png;base64,' + base64.b64encode(frames[0]).decode()) if frames else ""
    return f"""
<div class="player" id="{element_id}">
  <img id="{element_id}-img" alt="free surface, frame 1 of {n}" src="{first}">
  <div class="controls">
    <button id="{element_id}-play" type="button">Play</button>
    <input id="{element_id}-range" type="range" min="0" max="{max(n - 1, 0)}" value="0">
    <span id="{element_id}-time"></span>
  </div>
</div>
<script>
(function () {{
  var frames = [{uris}];
  var times = [{tlist}];
  var img = document.getElementById("{element_id}-img");
  var range = document.getElementById("{element_id}-range");
  var label = document.getElementById("{element_id}-time");
  var button = document.getElementById("{element_id}-play");
  var timer = null;
  function show(k) {{
    range.value = k;
    img.src = frames[k];
    img.alt = "free surface, frame " + (k + 1) + " of " + frames.length;
    label.textContent = "t = " + times[k].toFixed(3) + " s";
  }}
  range.addEventListener("input", function () {{ show(parseInt(range.value, 10)); }});
  button.addEventListener("click", function () {{
    if (timer) {{ clearInterval(timer); timer = null; button.textContent = "Play"; return; }}
    button.textContent = "Pause";
    timer = setInterval(function () {{
      show((parseInt(range.value, 10) + 1) % frames.length);
    }}, 200);
  }});
  if (frames.length) show(0);
}})();
</script>
"""


def write_html_player(frames: Sequence[bytes], times: Sequence[float], path: str | Path,
                      title: str = "free surface") -> Path:
    import html
    page = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + html.escape(title) +
            "</title><style>.player img{max-width:100%}</style></head><body>" +
            player_html(frames, times) + "</body></html>")
    Path(path).write_text(page)
    return Path(path)
