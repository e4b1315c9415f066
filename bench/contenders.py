"""One measured run of each contender over a catalog, from an empty output folder: wall time,
CPU seconds of the process tree and peak memory, and a check that every photo arrived."""

from __future__ import annotations

import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

from catalog import Catalog
from fy_driver import ProgramFolder, Usage

IN_FLIGHT = 120
# glibc hands out blocks above its mmap threshold as fresh pages, which the kernel zeroes on
# every fault; a higher threshold keeps the large TurboJPEG buffers on the reused heap.
MALLOC_TUNED = ["env", "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=268435456"]
TUNED_NAME = "fotos-yupoo malloc-tuned"
HERE = Path(__file__).resolve().parent


@dataclass
class Measure:
    contender: str
    catalog: str
    photos: int
    wall: float
    cpu: float
    max_rss_mb: float
    files: int
    bytes: int
    own_seconds: float | None = None

    @property
    def complete(self) -> bool:
        return self.files >= self.photos


def _tree(folder: Path, pattern: str) -> tuple[int, int]:
    files = [p for p in folder.rglob(pattern) if p.is_file() and not p.is_symlink()]
    return len(files), sum(p.stat().st_size for p in files)


def _timed(command: list[str], work: Path) -> tuple[float, Usage]:
    usage_file = work / "time.txt"
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-v", "-o", str(usage_file), *command], capture_output=True, text=True)
    wall = time.monotonic() - start
    if done.returncode != 0:
        print(f"  ! {command[0]} exited {done.returncode}: {(done.stderr or done.stdout)[-600:]}", file=sys.stderr)
    return wall, Usage.parse(usage_file)


class Bench:
    """Contenders over the catalogs served by the running site; work folders under `work`."""

    def __init__(self, work: Path, exe: Path, ca: Path, wrap: list[str] = ()) -> None:
        self.work, self.exe, self.ca, self.wrap = work, exe, ca, list(wrap)

    def fresh(self, name: str) -> Path:
        folder = self.work / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        return folder

    def links_file(self, catalog: Catalog) -> Path:
        path = self.work / f"links-{catalog.name}.txt"
        if not path.exists():
            path.write_text("\n".join(catalog.image_links()) + "\n")
        return path

    def fotos_yupoo(self, catalog: Catalog, tuned: bool = False) -> Measure:
        """Option 1 from an empty save folder; the tree stays for a second run. `tuned`: under
        the malloc settings above, to show what they change."""
        root = self.fresh("fotos-yupoo")
        save = root / "fotos"
        save.mkdir()
        program = ProgramFolder(root, self.exe, self.ca, save)
        wrap = MALLOC_TUNED + self.wrap if tuned else self.wrap
        result = program.run_catalog(catalog.url, run_timeout=60 + catalog.photos * 0.5, wrap=wrap)
        files, size = _tree(save / "fotos_yupoo" / catalog.name / "albuns", "*.jpeg")
        self.last_program = (program, save)
        return Measure(TUNED_NAME if tuned else "fotos-yupoo", catalog.name, catalog.photos, result.wall, result.usage.cpu,
                       result.usage.max_rss_mb, files, size, result.own_seconds)

    def fotos_yupoo_again(self, catalog: Catalog) -> Measure:
        """A second run over the tree the last fotos_yupoo run left: nothing left to fetch."""
        program, save = self.last_program
        result = program.run_catalog(catalog.url, run_timeout=60 + catalog.photos * 0.5)
        files, size = _tree(save / "fotos_yupoo" / catalog.name / "albuns", "*.jpeg")
        return Measure("fotos-yupoo again", catalog.name, catalog.photos, result.wall, result.usage.cpu,
                       result.usage.max_rss_mb, files, size, result.own_seconds)

    def find(self, catalog: Catalog) -> Measure:
        _, save = self.last_program
        out = self.work / "find.txt"
        wall, usage = _timed(["sh", "-c", f'find "{save}" > "{out}"'], self.work)
        return Measure("find", catalog.name, catalog.photos, wall, usage.cpu, usage.max_rss_mb,
                       catalog.photos, 0)

    def curl(self, catalog: Catalog) -> Measure:
        out = self.fresh("curl")
        config = self.work / f"curl-{catalog.name}.cfg"
        config.write_text("".join(f'url = "{u}"\noutput = "{out}/{u.rsplit("/", 1)[1]}"\n' for u in catalog.image_links()))
        wall, usage = _timed(["curl", "--parallel", "--parallel-max", str(IN_FLIGHT), "--http1.1", "--cacert", str(self.ca),
                              "--fail", "-sS", "-K", str(config)], self.work)
        return self._measure("curl", catalog, out, "*.jpg", wall, usage)

    def aria2(self, catalog: Catalog) -> Measure:
        out = self.fresh("aria2")
        wall, usage = _timed(["aria2c", "-i", str(self.links_file(catalog)), "-d", str(out), "-j", str(IN_FLIGHT), "-x1",
                              f"--ca-certificate={self.ca}", "--file-allocation=none", "--quiet=true", "--async-dns=false",
                              "--auto-file-renaming=false", "--allow-overwrite=true", "--summary-interval=0"], self.work)
        return self._measure("aria2c", catalog, out, "*.jpg", wall, usage)

    def python(self, catalog: Catalog) -> Measure:
        out = self.fresh("python")
        wall, usage = _timed(["/usr/bin/python3", str(HERE / "reference_pipeline.py"), str(self.links_file(catalog)),
                              str(out), str(self.ca)], self.work)
        return self._measure("python+Pillow", catalog, out, "*.jpg", wall, usage)

    @staticmethod
    def _measure(name: str, catalog: Catalog, out: Path, pattern: str, wall: float, usage: Usage) -> Measure:
        files, size = _tree(out, pattern)
        shutil.rmtree(out, ignore_errors=True)
        return Measure(name, catalog.name, catalog.photos, wall, usage.cpu, usage.max_rss_mb, files, size)
