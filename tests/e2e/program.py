"""Drives the real executable in a pseudo-terminal from a fresh program folder."""

from __future__ import annotations

import json
import os
import re
import shutil
import time
from pathlib import Path

import pexpect

ANSI = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-Z\\-_]")
CLEAR = re.compile(rb"\x1b\[[23]?J|\x1b\[H")
TIMEOUT = 15.0

OPTION_PROMPT = "Selecione uma opção [1/2/3/4] (3)"
FOLDER_QUESTION = "O diretório para salvar as fotos está correto? [s/n] (s)"
AGAIN_QUESTION = "Deseja executar o programa novamente? [s/n] (s)"
DONE = "Concluído! Imagens salvas no diretório"
DONE_WITH_FAILURES = "Concluído com falhas! Imagens salvas no diretório"
LINKS_INTRO = "Insira os links dos álbuns para download."
CATALOG_INTRO = "Insira o link do catálogo."


def strip_ansi(raw: bytes) -> str:
    return ANSI.sub(b"", raw).replace(b"\r", b"").decode("utf-8", "replace")


class Program:
    """One program folder (executable, cacert.pem, config.json, info.log) and at most one running
    process. Text is matched on the output with escapes stripped, each match after the last."""

    def __init__(self, tmp_path: Path, exe: Path, ca_cert: Path, config: str | None = None):
        self.folder = tmp_path / "programa"
        self.folder.mkdir()
        self.exe = self.folder / "fotos-yupoo"
        shutil.copy2(exe, self.exe)
        shutil.copy(ca_cert, self.folder / "cacert.pem")
        self.home = tmp_path
        if config is not None:
            self.write_config(config)
        self.child: pexpect.spawn | None = None
        self.raw = b""
        self.pos = 0

    # --- files of the program folder ---

    @property
    def config_path(self) -> Path:
        return self.folder / "config.json"

    @property
    def log_path(self) -> Path:
        return self.folder / "info.log"

    def write_config(self, text: str) -> None:
        self.config_path.write_text(text, encoding="utf-8")

    def use_folder(self, folder: Path) -> Path:
        """Starts from a remembered save folder, as after an earlier run."""
        folder.mkdir(parents=True, exist_ok=True)
        self.write_config(json.dumps({"path_to_save": str(folder)}))
        return folder

    def config(self) -> str:
        return self.config_path.read_bytes().decode("ascii")

    def log(self) -> str:
        return self.log_path.read_bytes().decode("utf-8") if self.log_path.exists() else ""

    # --- the process ---

    def start(self) -> "Program":
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR", "FY_EXE")}
        env.update(TERM="xterm-256color", HOME=str(self.home), LANG="C.UTF-8")
        self.raw, self.pos = b"", 0
        self.child = pexpect.spawn(str(self.exe), [], cwd=str(self.home), env=env,
                                   dimensions=(50, 200), echo=True)
        return self

    def _read(self, wait: float) -> bool:
        """Reads what is there; False once the output has ended."""
        try:
            self.raw += self.child.read_nonblocking(65536, timeout=wait)
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            return False
        return True

    def text(self) -> str:
        return strip_ansi(self.raw)

    def _fail(self, what: str) -> None:
        tail = self.text()[self.pos:][-3000:]
        raise AssertionError(f"{what}\n--- output since the last match ---\n{tail}")

    def expect_text(self, text: str, timeout: float = TIMEOUT) -> str:
        """Waits for text after the last match; returns the output up to and including it."""
        return self.expect_regex(re.escape(text), timeout)

    def expect_regex(self, pattern: str, timeout: float = TIMEOUT) -> str:
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            stripped = self.text()
            match = regex.search(stripped, self.pos)
            if match:
                before, self.pos = stripped[self.pos:match.end()], match.end()
                return before
            if time.monotonic() > deadline:
                self._fail(f"timed out waiting for {pattern!r}")
            if not self._read(0.1):
                self._fail(f"the program ended before {pattern!r} (status {self.wait_exit()})")

    def output_for(self, seconds: float) -> str:
        """Everything printed within the next seconds (for asserting that something is not shown)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self._read(0.1):
            pass
        return self.text()[self.pos:]

    def answer(self, line: str) -> None:
        self.child.sendline(line.encode())

    def send_ctrl_c(self) -> int:
        """Sends the interrupt character; returns the raw output position at that moment."""
        mark = len(self.raw)
        self.child.sendintr()
        return mark

    def send_eof(self) -> None:
        self.child.sendeof()

    def finish(self, text: str = DONE, timeout: float = 60) -> str:
        """Waits for the end of a run, answers "n" to running again, and checks exit status 0."""
        shown = self.expect_text(text, timeout=timeout)
        shown += self.expect_text(AGAIN_QUESTION)
        self.answer("n")
        assert self.wait_exit() == 0
        return shown

    def wait_exit(self, timeout: float = TIMEOUT) -> int:
        """Reads to the end of the output and returns the exit status (-N for signal N)."""
        deadline = time.monotonic() + timeout
        while self._read(0.1):
            if time.monotonic() > deadline:
                self.child.kill(9)
                raise AssertionError("the program did not exit\n" + self.text()[-2000:])
        self.child.wait()
        self.child.close()
        if self.child.signalstatus is not None:
            return -self.child.signalstatus
        return self.child.exitstatus

    def cleared_since(self, mark: int) -> bool:
        return CLEAR.search(self.raw, mark) is not None

    def close(self) -> None:
        if self.child is not None and self.child.isalive():
            self.child.kill(9)
            self.child.close(force=True)

    # --- dialogue steps ---

    def choose_option(self, option: str) -> None:
        self.expect_text(OPTION_PROMPT)
        self.answer(option)

    def choose_first_folder(self, folder: Path) -> None:
        """The settings step when no config.json exists: the text chooser."""
        self.expect_text("Escolha o diretório padrão para salvar as fotos.")
        self.expect_text("Digite o caminho da pasta (ela será criada se não existir).")
        self.expect_regex(r"(?m)^pasta\b")
        self.answer(str(folder))

    def confirm_folder(self, folder: Path) -> None:
        self.expect_text(f"Diretório padrão: {folder}")
        self.expect_text(FOLDER_QUESTION)
        self.answer("s")

    def enter_links(self, links: list[str]) -> None:
        self.expect_text(LINKS_INTRO)
        for link in links + ["ok"]:
            self.expect_link_prompt()
            self.answer(link)

    def expect_link_prompt(self) -> None:
        self.expect_regex(r"(?m)^link\b")

    def run_links(self, option: str, folder: Path, links: list[str]) -> None:
        """From start-up to a running option 3/4 run, choosing or confirming the folder."""
        self.start()
        self.choose_option(option)
        if self.config_path.exists():
            self.confirm_folder(folder)
        else:
            self.choose_first_folder(folder)
        self.enter_links(links)
