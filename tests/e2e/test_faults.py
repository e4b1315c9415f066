"""The program under faults: a site that misbehaves, kills in mid-run, a full or unusable disk,
broken settings and bad input. Each checks what the user sees and what is left on disk."""

from __future__ import annotations

import io
import json
import os
import random
import re
import subprocess
import time
from dataclasses import replace
from pathlib import Path

import pytest
from PIL import Image as PilImage

from .program import AGAIN_QUESTION, DONE, DONE_WITH_FAILURES, CATALOG_INTRO, FOLDER_QUESTION, LINKS_INTRO, OPTION_PROMPT
from .site import PHOTO_HOST, Catalog, Fault, Photo, make_jpeg

IMAGE_PHASE = "Baixando as imagens dos álbuns"
DISK_FULL = 'sem espaço no computador para baixar as imagens!"'


def noisy_jpeg(seed: int, size=(240, 180), orientation: int | None = None) -> bytes:
    """A JPEG of some tens of kilobytes: noise does not compress."""
    rng = random.Random(seed)
    picture = PilImage.frombytes("RGB", size, rng.randbytes(size[0] * size[1] * 3))
    out = io.BytesIO()
    if orientation is None:
        picture.save(out, "JPEG", quality=90)
    else:
        exif = PilImage.Exif()
        exif[0x0112] = orientation
        picture.save(out, "JPEG", quality=90, exif=exif.tobytes())
    return out.getvalue()


def photo_url(catalog: Catalog, photo: Photo) -> str:
    return f"https://{PHOTO_HOST}/{catalog.name}/{photo.key}/{photo.id}.jpg"


def fill_catalog(catalog: Catalog, albums: int, photos: int, variants: list[bytes]) -> None:
    for a in range(albums):
        catalog.album(str(a + 1), f"Album {a + 1}", [
            Photo(f"k{a}x{i}", f"p{a}x{i}", variants[(a + i) % len(variants)]) for i in range(photos)
        ])


def snapshot(root: Path) -> dict[str, object]:
    """Every entry under root: file bytes, link targets, folders."""
    tree: dict[str, object] = {}
    for path in sorted(root.rglob("*")):
        name = str(path.relative_to(root))
        if path.is_symlink():
            tree[name] = ("link", os.readlink(path))
        elif path.is_dir():
            tree[name] = "dir"
        else:
            tree[name] = path.read_bytes()
    return tree


def bad_files(root: Path, catalog: Catalog) -> list[str]:
    """Image files that are not a whole photo of the catalog, and any other file."""
    data = {p.id: p.data for a in catalog.albums for p in a.photos}
    bad = []
    for path in root.rglob("*"):
        if path.is_symlink() or path.is_dir():
            continue
        stored = path.read_bytes()
        expected = data.get(path.stem) if path.suffix == ".jpeg" else None
        if expected is None:
            bad.append(f"{path.name}: not an image of the catalog")
        elif stored != expected and not _whole_turned_copy(stored, expected):
            bad.append(f"{path.name}: partial ({len(stored)} bytes)")
    return bad


def _whole_turned_copy(stored: bytes, original: bytes) -> bool:
    source = PilImage.open(io.BytesIO(original))
    if 0x0112 not in source.getexif():
        return False
    try:
        turned = PilImage.open(io.BytesIO(stored))
        turned.load()
    except OSError:
        return False
    return sorted(turned.size) == sorted(source.size) and not turned.info.get("truncated")


def run_catalog(program, folder: Path, catalog: Catalog) -> None:
    program.start()
    program.choose_option("1")
    program.confirm_folder(folder)
    program.expect_text(CATALOG_INTRO)
    program.expect_link_prompt()
    program.answer(catalog.url)


def wait_until_idle_then_quit(program) -> None:
    program.output_for(1.0)
    assert program.child.isalive(), "the program should stay open after a failed run"
    program.send_ctrl_c()
    assert program.wait_exit() == 0


# --- the site misbehaves -----------------------------------------------------------------------


def test_many_transient_faults_at_once_lose_nothing(program, site, tmp_path):
    loja = site.catalog("loja")
    album = loja.album("5", "Rajada", photos=40)
    faults = [
        Fault("drop"),
        Fault("slow", delay=0.2),
        Fault("status", times=2, status=503, retry_after="1"),
        Fault("status", times=3, status=429, retry_after="1"),
        Fault("status", times=2, status=502),
    ]
    for i, photo in enumerate(album.photos):
        site.fault(photo_url(loja, photo), replace(faults[i % len(faults)]))  # each its own count
    site.fault(loja.album_url("5"), Fault("status", times=2, status=429, retry_after="1"))
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("5")])
    program.finish()

    saved = folder / "fotos_yupoo" / "loja" / "albuns" / "Rajada"
    assert sorted(p.name for p in saved.iterdir()) == sorted(f"{p.id}.jpeg" for p in album.photos)
    assert bad_files(saved, loja) == []


def test_items_that_never_answer_are_given_up_and_the_rest_completes(program, site, tmp_path):
    loja = site.catalog("loja")
    album = loja.album("5", "Metade", photos=8)
    loja.album("6", "Fora do ar", photos=2)
    forever = {
        0: Fault("status", times=None, status=404),
        1: Fault("status", times=None, status=500),
        2: Fault("status", times=None, status=503, retry_after="1"),
        3: Fault("status", times=None, status=429, retry_after="1"),
        4: Fault("drop", times=None),
    }
    for i, fault in forever.items():
        site.fault(photo_url(loja, album.photos[i]), fault)
    site.fault(loja.album_url("6"), Fault("status", times=None, status=410))
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("5"), loja.album_url("6")])
    shown = program.finish(DONE_WITH_FAILURES, timeout=180)

    assert "6 itens não puderam ser baixados" in shown
    log = program.log()
    lost = [f"/loja/{album.photos[i].key}/{album.photos[i].id}.jpg" for i in forever]
    for link in lost + ["/albums/6"]:
        assert link in log, f"{link} is not named in info.log"
    saved = folder / "fotos_yupoo" / "loja" / "albuns" / "Metade"
    assert sorted(p.name for p in saved.iterdir()) == sorted(
        f"{p.id}.jpeg" for i, p in enumerate(album.photos) if i not in forever)
    assert bad_files(saved, loja) == []
    assert "finish: " in log


# --- kills in the middle of the image phase ----------------------------------------------------


@pytest.fixture
def medium_catalog(site) -> Catalog:
    loja = site.catalog("loja", per_page=5)
    variants = [noisy_jpeg(n) for n in range(4)] + [noisy_jpeg(9, orientation=6)]
    fill_catalog(loja, albums=12, photos=25, variants=variants)
    return loja


@pytest.mark.parametrize("seed", [11, 22, 33])
def test_killed_runs_then_one_more_leave_the_tree_of_an_uninterrupted_run(
        program, site, tmp_path, medium_catalog, seed):
    loja = medium_catalog
    reference = program.use_folder(tmp_path / "referencia")
    run_catalog(program, reference, loja)
    program.finish()

    rng = random.Random(seed)
    folder = program.use_folder(tmp_path / "fotos")
    on_disk = lambda: {p.stem for p in folder.rglob("*.jpeg")}  # noqa: E731
    for _ in range(3):
        # A few slow photos keep the phase open past the kill; most kills land among the writes.
        missing = [p for a in loja.albums for p in a.photos if p.id not in on_disk()]
        for photo in rng.sample(missing, 4):
            site.fault(photo_url(loja, photo), Fault("slow", delay=0.6))
        run_catalog(program, folder, loja)
        program.expect_text(IMAGE_PHASE, timeout=60)
        time.sleep(rng.uniform(0, 0.3) if rng.random() < 0.7 else rng.uniform(0.3, 1.5))
        program.child.kill(9)
        assert program.wait_exit() == -9
        assert [b for b in bad_files(folder, loja) if "partial" in b] == [], "partial file under a final name"
    assert len(on_disk()) < sum(len(a.photos) for a in loja.albums), "no kill landed in the phase"

    run_catalog(program, folder, loja)
    program.finish()
    assert snapshot(folder) == snapshot(reference)


# --- the disk ----------------------------------------------------------------------------------


@pytest.fixture
def small_disk(tmp_path):
    """A save folder on a tmpfs of 1 MiB (the tests run in a private mount namespace)."""
    folder = tmp_path / "pequeno"
    folder.mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(folder)], check=True)
    yield folder
    subprocess.run(["umount", "-l", str(folder)], check=True)


def test_full_disk_ends_the_run_and_a_later_run_with_room_completes(program, site, small_disk):
    loja = site.catalog("loja")
    variants = [noisy_jpeg(n, size=(320, 240)) for n in range(3)]
    loja.album("5", "Cheio", [Photo(f"k{i}", f"p{i}", variants[i % 3]) for i in range(40)])
    folder = program.use_folder(small_disk)
    program.run_links("3", folder, [loja.album_url("5")])
    program.expect_text(DISK_FULL, timeout=60)
    wait_until_idle_then_quit(program)
    saved = folder / "fotos_yupoo" / "loja" / "albuns" / "Cheio"
    assert [b for b in bad_files(saved, loja) if "partial" in b] == []
    config = program.config_path.read_bytes()

    subprocess.run(["mount", "-o", "remount,size=64m", str(small_disk)], check=True)
    program.run_links("3", folder, [loja.album_url("5")])
    program.finish()
    assert sorted(p.name for p in saved.iterdir()) == sorted(f"p{i}.jpeg" for i in range(40))
    assert bad_files(saved, loja) == []
    assert program.config_path.read_bytes() == config


def read_only(folder: Path) -> tuple[Path, str]:
    folder.mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", str(folder)], check=True)
    return folder, "Read-only file system"


def under_a_file(folder: Path) -> tuple[Path, str]:
    folder.write_bytes(b"not a folder")
    return folder / "fotos", "Not a directory"


@pytest.mark.parametrize("unusable", [read_only, under_a_file], ids=["read-only", "under-a-file"])
def test_unusable_save_folder_ends_the_run_with_a_clear_error(program, site, tmp_path, unusable):
    loja = site.catalog("loja")
    loja.album("5", "Bolsa", photos=3)
    folder, reason = unusable(tmp_path / "destino")
    program.write_config(json.dumps({"path_to_save": str(folder)}))
    config = program.config_path.read_bytes()
    before = snapshot(tmp_path / "destino") if (tmp_path / "destino").is_dir() else b"not a folder"
    program.run_links("3", folder, [loja.album_url("5")])
    where = re.escape(f"não foi possível criar a pasta {folder}/fotos_yupoo/")
    program.expect_regex(rf"{where}\S+: {reason}", timeout=60)
    wait_until_idle_then_quit(program)
    assert program.config_path.read_bytes() == config
    after = snapshot(tmp_path / "destino") if (tmp_path / "destino").is_dir() else (tmp_path / "destino").read_bytes()
    assert after == before
    assert "finish: " not in program.log()


# --- the settings file ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "content, message",
    [
        (b"{path_to_save: /tmp}", "não é um objeto JSON válido"),
        (b'["/tmp/fotos"]', "não é um objeto JSON válido"),
        (b"\xff\xfe\x00garbage", "não é um objeto JSON válido"),
        (b"", "config.json"),
        (b'{"pasta": "/tmp/fotos"}', 'não contém o texto "path_to_save"'),
        (b'{"path_to_save": 5}', 'não contém o texto "path_to_save"'),
    ],
    ids=["not-json", "array", "binary", "empty", "no-key", "not-text"],
)
def test_broken_settings_file_is_reported_and_left_as_it_was(program, site, content, message):
    program.config_path.write_bytes(content)
    program.start()
    program.choose_option("3")
    program.expect_text(message)
    wait_until_idle_then_quit(program)
    assert program.config_path.read_bytes() == content


# --- bad input -----------------------------------------------------------------------------------

TYPED_JUNK = ["\x01\x02\x07\x0b", "\x1b[A\x1b[2J", "x" * 3000, "1 2", "５"]  # what a terminal passes on
REJECTED_LINKS = [
    "http://loja.x.yupoo.com/albums/5",
    "loja.x.yupoo.com/albums/5",
    "https://example.com/albums/5",
    "https://photo.yupoo.com/photos/loja/",
    "ok",
    "del",
]


def test_junk_at_every_prompt_is_refused_and_the_run_still_works(program, site, tmp_path):
    loja = site.catalog("loja")
    album = loja.album("5", "Bolsa", photos=2)
    folder = tmp_path / "fotos"
    program.start()
    for junk in TYPED_JUNK:
        program.expect_text(OPTION_PROMPT)
        program.answer(junk)
    program.choose_option("3")
    program.expect_text("Escolha o diretório padrão para salvar as fotos.")
    (tmp_path / "arquivo").write_bytes(b"")
    for junk in [str(tmp_path / "arquivo" / "fotos"), "/proc/1/nova"]:
        program.expect_regex(r"(?m)^pasta\b")
        program.answer(junk)
        program.expect_text("pasta inválida: ")
    program.expect_regex(r"(?m)^pasta\b")
    program.answer(str(folder))
    program.expect_text(LINKS_INTRO)
    for junk in TYPED_JUNK + REJECTED_LINKS:
        program.expect_link_prompt()
        program.answer(junk)
        program.expect_regex("link inválido!|insira pelo menos um link")
    program.expect_link_prompt()
    program.answer(loja.album_url("5"))
    program.expect_link_prompt()
    program.answer("ok")
    program.finish()
    assert program.config() == json.dumps({"path_to_save": str(folder)})
    saved = folder / "fotos_yupoo" / "loja" / "albuns" / "Bolsa"
    assert sorted(p.name for p in saved.iterdir()) == sorted(f"{p.id}.jpeg" for p in album.photos)


def test_very_long_lines_and_raw_control_bytes_on_a_pipe(program, site, tmp_path):
    """A pipe carries what a terminal would cut or act on: 100 KB lines, NUL, ^C, ^D, ^Z."""
    loja = site.catalog("loja")
    loja.album("5", "Bolsa", photos=1)
    folder = program.use_folder(tmp_path / "fotos")
    long_line = "http://loja.x.yupoo.com/albums/" + "9" * 100_000
    answers = ["x" * 100_000, "\x00\x03\x04\x1a\x1c", "3", "\x00", "s",
               long_line, "\x00\x03\x04\x1a", "y" * 100_000, loja.album_url("5"), "ok", "n"]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([str(program.exe)], input="\n".join(answers).encode() + b"\n",
                          capture_output=True, cwd=program.home, env=env, timeout=60)
    out = done.stdout.decode("utf-8", "replace")
    assert done.returncode == 0, out[-2000:]
    assert out.count(OPTION_PROMPT) == 3
    assert out.count(FOLDER_QUESTION) == 2
    assert out.count("link inválido!") == 3
    assert DONE in out
    assert (folder / "fotos_yupoo" / "loja" / "albuns" / "Bolsa").is_dir()
    assert loja.album_url("5").replace("https://loja.x.yupoo.com", "") in [
        r.path for r in site.requested(loja.host)]


@pytest.mark.parametrize("where", ["folder-prompt", "run-again"])
def test_end_of_input_at_the_last_prompts_exits_1(program, site, tmp_path, where):
    loja = site.catalog("loja")
    loja.album("5", "Bolsa", photos=1)
    if where == "folder-prompt":
        program.start()
        program.choose_option("3")
        program.expect_regex(r"(?m)^pasta\b")
    else:
        program.run_links("3", program.use_folder(tmp_path / "fotos"), [loja.album_url("5")])
        program.expect_text(AGAIN_QUESTION, timeout=30)
    program.send_eof()
    assert program.wait_exit() == 1
    assert where != "folder-prompt" or not program.config_path.exists()
