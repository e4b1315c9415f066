"""Figures of the whole-run benchmark: medians and spread per contender, the targets, results.md."""

from __future__ import annotations

import datetime
import os
import platform
import statistics
import subprocess
from dataclasses import dataclass
from pathlib import Path

from contenders import Measure


@dataclass
class Summary:
    contender: str
    catalog: str
    photos: int
    runs: int
    wall: float  # median
    wall_min: float
    wall_max: float
    cpu: float  # median
    rss: float  # median
    complete: bool

    def photos_per_s(self) -> float:
        return self.photos / self.wall

    def cpu_ms_per_photo(self) -> float:
        return 1000 * self.cpu / self.photos


def summarise(measures: list[Measure]) -> list[Summary]:
    groups: dict[tuple[str, str], list[Measure]] = {}
    for m in measures:
        groups.setdefault((m.catalog, m.contender), []).append(m)
    out = []
    for (catalog, contender), runs in groups.items():
        walls = [m.wall for m in runs]
        out.append(Summary(contender, catalog, runs[0].photos, len(runs), statistics.median(walls), min(walls),
                           max(walls), statistics.median(m.cpu for m in runs),
                           statistics.median(m.max_rss_mb for m in runs), all(m.complete for m in runs)))
    return out


def find(summaries: list[Summary], catalog: str, contender: str) -> Summary | None:
    return next((s for s in summaries if s.catalog == catalog and s.contender == contender), None)


def table(summaries: list[Summary], source_mb: dict[str, float]) -> str:
    head = ("| catalog | contender | runs | wall s (median) | spread s | photos/s | MB/s | CPU s | CPU ms/photo "
            "| peak RSS MB | all photos |\n|---|---|---|---|---|---|---|---|---|---|---|\n")
    rows = []
    for s in summaries:
        mb = source_mb.get(s.catalog, 0.0)
        rows.append(f"| {s.catalog} | {s.contender} | {s.runs} | {s.wall:.2f} | {s.wall_min:.2f}-{s.wall_max:.2f} "
                    f"| {s.photos_per_s():.0f} | {mb / s.wall:.0f} | {s.cpu:.2f} | {s.cpu_ms_per_photo():.2f} "
                    f"| {s.rss:.0f} | {'yes' if s.complete else 'NO'} |")
    return head + "\n".join(rows) + "\n"


@dataclass
class Target:
    name: str
    goal: str
    figure: str
    met: bool | None  # None: not measured


def verdict(target: Target) -> str:
    mark = {True: "met", False: "MISSED", None: "not measured"}[target.met]
    return f"| {target.name} | {target.goal} | {target.figure} | {mark} |"


def machine() -> str:
    cpu = next((line.split(":", 1)[1].strip() for line in Path("/proc/cpuinfo").read_text().splitlines()
                if line.startswith("model name")), platform.processor())
    mem_kb = int(next(line.split()[1] for line in Path("/proc/meminfo").read_text().splitlines()
                      if line.startswith("MemTotal")))
    versions = {tool: subprocess.run(args, capture_output=True, text=True).stdout.splitlines()[0]
                for tool, args in {"curl": ["curl", "--version"], "aria2c": ["aria2c", "--version"]}.items()}
    return (f"- date: {datetime.datetime.now().isoformat(timespec='seconds')}\n"
            f"- nproc: {os.cpu_count()}; CPU: {cpu}; memory: {mem_kb / 1024 / 1024:.1f} GiB\n"
            f"- kernel: {platform.release()}; {versions['curl']}; {versions['aria2c']}\n")


def load() -> str:
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def _median_of(measures: list[Measure], catalog: str, contender: str, field: str) -> float | None:
    values = [getattr(m, field) for m in measures if m.catalog == catalog and m.contender == contender]
    return statistics.median(values) if values else None


def image_floor(images: dict, paths: dict[str, int], curl_wall: float | None) -> tuple[str, float | None]:
    """The overlap floor of a run: max(curl's fetch time, total image work / cores)."""
    if not images or curl_wall is None:
        return "image_bench or curl figures missing", None
    mpix = 1200 * 1600 / 1e6
    # The floor takes the faster figure of each path: what the work costs when the allocator does not get in the way.
    best = {p: min((images[k] for k in images if k.startswith(p)), key=lambda e: e["ms"]) for p in ("lossless", "reencoded")
            if any(k.startswith(p) for k in images)}
    work_ms = sum(paths[p] * best[p]["ms"] * mpix / best[p]["mpix"] for p in best)
    cores = os.cpu_count() or 1
    floor = max(curl_wall, work_ms / 1000 / cores)
    lines = [f"| {p} | {images[p]['ms']:.2f} | {images[p]['mpix']:.2f} | {images[p]['psnr_db']:.1f} |" for p in images]
    text = ("| image_bench path | ms per photo (median of 3) | megapixels | PSNR dB |\n|---|---|---|---|\n"
            + "\n".join(lines) + "\n\n"
            f"Photos per path in the mix catalog: {paths}. Image work, scaled to 1.92 MP: "
            f"{work_ms / 1000:.2f} s in all, {work_ms / 1000 / cores:.2f} s over {cores} cores; curl fetch "
            f"(median) {curl_wall:.2f} s; overlap floor = {floor:.2f} s.\n")
    return text, floor


def build(args, catalogs, measures, again, images, scaling, load_before) -> str:
    mix, raw = catalogs["mix"].name, catalogs["raw"].name
    mbs = {c.name: c.source_mb(args.cache) for c in catalogs.values()}
    summaries = summarise(measures)
    floor_text, floor = image_floor(images, catalogs["mix"].image_paths(), _median_of(measures, mix, "curl", "wall"))
    curl = lambda name, field: _median_of(measures, name, "curl", field)  # noqa: E731
    python_wall = _median_of(measures, mix, "python+Pillow", "wall")
    targets = []
    for program in ("fotos-yupoo", "fotos-yupoo malloc-tuned"):
        fy = lambda name, field: _median_of(measures, name, program, field)  # noqa: E731
        tag = "" if program == "fotos-yupoo" else " (malloc-tuned)"
        if fy(raw, "wall") and curl(raw, "wall"):
            share = curl(raw, "wall") / fy(raw, "wall")
            targets.append(Target("pure transfer throughput" + tag, ">= 90% of curl", f"{100 * share:.0f}%", share >= 0.9))
            cpu_ratio = fy(raw, "cpu") / curl(raw, "cpu")
            targets.append(Target("pure transfer CPU per photo" + tag, "<= 1.5x curl", f"{cpu_ratio:.2f}x", cpu_ratio <= 1.5))
        if fy(mix, "wall") and floor:
            ratio = fy(mix, "wall") / floor
            targets.append(Target("realistic mix wall" + tag, "<= 1.25x overlap floor", f"{ratio:.2f}x", ratio <= 1.25))
        if fy(mix, "wall") and python_wall:
            speed = python_wall / fy(mix, "wall")
            targets.append(Target("realistic mix vs Python pipeline" + tag, ">= 3x faster", f"{speed:.2f}x", speed >= 3))
        if fy(mix, "max_rss_mb"):
            rss = fy(mix, "max_rss_mb")
            targets.append(Target(f"peak memory, {catalogs['mix'].photos} photos" + tag, "< 100 MB", f"{rss:.0f} MB", rss < 100))
    if "lossless" in images:
        psnr = images["lossless"]["psnr_db"]
        targets.append(Target("lossless turns", "PSNR > 60 dB", f"{psnr:.1f} dB", psnr > 60))
    again_wall = _median_of(again, mix, "fotos-yupoo again", "wall")
    find_wall = _median_of(again, mix, "find", "wall")
    if again_wall and find_wall:
        ratio = again_wall / find_wall
        targets.append(Target("second run", "<= 3x a bare find", f"{ratio:.1f}x", ratio <= 3))
    sections = [
        ("Machine", machine() + f"- load average (1, 5, 15 min) before: {load_before}; after: {load()} "
         "(the machine was shared with other builds and tests)\n"
         f"- site: nginx {args.nginx_workers} worker(s), HTTPS on 127.0.0.1:443 in a private network namespace, "
         "photos from the page cache (a warm-up fetch first); outputs written to /tmp\n"
         f"- command: bench/whole_run.sh {args.exe} --photos {args.photos} --rounds {args.rounds} --scale '{args.scale}'\n"),
        ("Targets", "| target | goal | figure | verdict |\n|---|---|---|---|\n" + "\n".join(map(verdict, targets)) + "\n"),
        ("Whole runs (interleaved rounds)",
         f"`{mix}`: orientation mix (25% Orientation 6, 5% 3, 5% 8, 35% 1, 30% no EXIF), {mbs[mix]:.0f} MB; "
         f"`{raw}`: the same photos without EXIF, {mbs[raw]:.0f} MB. curl and aria2c only fetch "
         "(HTTP/1.1, 120 at once, like fotos-yupoo); fotos-yupoo also reads the listing and album pages. "
         "Wall of fotos-yupoo: from entering the catalog link to the completion message. CPU: user+sys of the "
         "process tree; RSS: its largest process.\n\n" + table(summaries, mbs)),
        ("Image work alone", floor_text),
        ("Second run over the complete catalog", table(summarise(again), {}) if again else "not measured\n"),
        ("Scaling (fotos-yupoo and curl, one run each; the main size from the rounds)", table(summarise(scaling), mbs)),
    ]
    return "# Whole-run benchmark results\n\n" + "\n".join(f"## {t}\n\n{b}\n" for t, b in sections)
