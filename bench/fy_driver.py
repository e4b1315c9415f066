"""Runs fotos-yupoo option 1 over one catalog through a pseudo-terminal, under /usr/bin/time -v,
from a program folder that trusts the benchmark CA and remembers the save folder."""

from __future__ import annotations

import json
import os
import re
import shutil
import time
from dataclasses import dataclass
from pathlib import Path

import pexpect

ANSI = re.compile(r"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-Z\\-_]")
OPTION_PROMPT = "Selecione uma opção"
FOLDER_QUESTION = "O diretório para salvar as fotos está correto?"
CATALOG_INTRO = "Insira o link do catálogo."
DONE = "Concluído! Imagens salvas no diretório"
AGAIN_QUESTION = "Deseja executar o programa novamente?"
STEP_TIMEOUT = 30.0


@dataclass
class Usage:
    """What /usr/bin/time -v reports for a process tree."""

    cpu: float  # user + system seconds
    max_rss_mb: float

    @staticmethod
    def parse(path: Path) -> "Usage":
        fields = {}
        for line in path.read_text().splitlines():
            name, _, value = line.strip().rpartition(": ")
            fields[name] = value
        cpu = float(fields["User time (seconds)"]) + float(fields["System time (seconds)"])
        return Usage(cpu, int(fields["Maximum resident set size (kbytes)"]) / 1024)


@dataclass
class RunResult:
    wall: float  # from sending the catalog link to the completion message
    own_seconds: float  # the program's own "Tempo gasto"
    usage: Usage


class ProgramFolder:
    """The executable, cacert.pem (the benchmark CA) and config.json naming the save folder."""

    def __init__(self, root: Path, exe: Path, ca: Path, save_folder: Path) -> None:
        self.folder = root / "programa"
        self.folder.mkdir(parents=True, exist_ok=True)
        self.exe = self.folder / "fotos-yupoo"
        shutil.copy2(exe, self.exe)
        shutil.copy(ca, self.folder / "cacert.pem")
        (self.folder / "config.json").write_text(json.dumps({"path_to_save": str(save_folder)}))
        self.home = root

    def run_catalog(self, url: str, run_timeout: float, wrap: list[str] = ()) -> RunResult:
        """`wrap` goes in front of the executable (a profiler: perf record, strace -c)."""
        usage_file = self.folder / "time.txt"
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR")}
        env.update(TERM="xterm-256color", HOME=str(self.home), LANG="C.UTF-8")
        child = pexpect.spawn("/usr/bin/time", ["-v", "-o", str(usage_file), *wrap, str(self.exe)], cwd=str(self.home),
                              env=env, dimensions=(50, 200), echo=False)
        screen = Screen(child)
        try:
            screen.expect(re.escape(OPTION_PROMPT))
            child.sendline("1")
            screen.expect(re.escape(FOLDER_QUESTION))
            child.sendline("s")
            screen.expect(re.escape(CATALOG_INTRO))
            screen.expect(r"(?m)^link\b")
            child.sendline(url)
            start = time.monotonic()
            screen.expect(re.escape(DONE), run_timeout)
            wall = time.monotonic() - start
            own = float(screen.expect(r"Tempo gasto: ([0-9.]+)\s").group(1))
            screen.expect(re.escape(AGAIN_QUESTION))
            child.sendline("n")
            screen.wait_end()
        finally:
            if child.isalive():
                child.kill(9)
            child.close(force=True)
        return RunResult(wall, own, Usage.parse(usage_file))


class Screen:
    """The program's output with escapes stripped; each match starts after the last one. Only
    new text is searched, so a long run's progress output costs little here."""

    def __init__(self, child: pexpect.spawn) -> None:
        self.child = child
        self.pending = ""
        self.text = ""
        self.pos = 0

    def _read(self, wait: float) -> bool:
        try:
            chunk = self.child.read_nonblocking(1 << 16, timeout=wait)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.pending += chunk.decode("utf-8", "replace")
        cut = self.pending.rfind("\x1b")
        # An escape sequence may be split across reads: keep a short unfinished tail back.
        if cut < 0 or len(self.pending) - cut > 64:
            cut = len(self.pending)
        self.text += ANSI.sub("", self.pending[:cut]).replace("\r", "")
        self.pending = self.pending[cut:]
        return True

    def expect(self, pattern: str, timeout: float = STEP_TIMEOUT) -> re.Match:
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        scan = self.pos
        while True:
            match = regex.search(self.text, scan)
            if match:
                self.pos = match.end()
                return match
            scan = max(self.pos, len(self.text) - 256)
            if time.monotonic() > deadline:
                raise RuntimeError(f"fotos-yupoo: timed out waiting for {pattern!r}:\n{self.text[-1500:]}")
            if not self._read(0.2):
                raise RuntimeError(f"fotos-yupoo ended before {pattern!r}:\n{self.text[-1500:]}")

    def wait_end(self) -> None:
        deadline = time.monotonic() + STEP_TIMEOUT
        while self._read(0.2):
            if time.monotonic() > deadline:
                raise RuntimeError("fotos-yupoo did not exit")
        self.child.wait()
