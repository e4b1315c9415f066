"""The output tree: image files, shortcuts and their moves, and what a killed run leaves behind."""

from __future__ import annotations

import os
import time
from pathlib import Path

import pytest

from .site import PHOTO_HOST, Fault


def assert_shortcut(shortcut: Path, album_folder: Path) -> None:
    assert shortcut.is_symlink(), shortcut
    assert not os.readlink(shortcut).startswith("/"), "the shortcut should be relative"
    assert shortcut.resolve() == album_folder.resolve()


@pytest.mark.parametrize("with_other", [False, True], ids=["alone", "beside-another"])
def test_shortcut_moves_to_the_category_found_later(program, site, tmp_path, with_other):
    moda = site.catalog("moda")
    polo = moda.album("11", "Polo", photos=2)
    moda.album("12", "Avulso", photos=1)
    moda.category("7", "Camisas", ["11"])
    folder = program.use_folder(tmp_path / "fotos")
    first_links = [moda.album_url("11")] + ([moda.album_url("12")] if with_other else [])
    program.run_links("3", folder, first_links)
    program.finish()

    root = folder / "fotos_yupoo" / "moda"
    album_folder = root / "albuns" / "Polo"
    for photo in polo.photos:
        assert (album_folder / f"{photo.id}.jpeg").read_bytes() == photo.data
    no_category = root / "categorias" / "sem categoria"
    assert_shortcut(no_category / "Polo.lnk", album_folder)
    images_before = len(site.requested(PHOTO_HOST))

    program.run_links("3", folder, [f"{moda.url}/categories/7"])
    program.finish()

    assert len(site.requested(PHOTO_HOST)) == images_before, "photos on disk are not fetched again"
    assert_shortcut(root / "categorias" / "Camisas" / "Polo.lnk", album_folder)
    if with_other:
        assert [p.name for p in no_category.iterdir()] == ["Avulso.lnk"]
    else:
        assert not no_category.exists(), "the emptied sem categoria folder should be removed"
    assert sorted(p.name for p in (root / "categorias").iterdir()) == (
        ["Camisas", "sem categoria"] if with_other else ["Camisas"])


def wait_for_files(folder: Path, names: set[str], seconds: float = 15.0) -> None:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if folder.is_dir() and names <= {p.name for p in folder.iterdir()}:
            return
        time.sleep(0.05)
    raise AssertionError(f"{names} did not appear in {folder}")


def test_killed_run_leaves_no_partial_file_and_the_next_run_completes(program, site, tmp_path):
    loja = site.catalog("loja")
    # Pictures without EXIF are stored byte for byte, so the files compare with what was served.
    album = loja.album("5", "Bolsa", photos=3)
    slow = album.photos[2]
    slow_url = f"https://{PHOTO_HOST}/loja/{slow.key}/{slow.id}.jpg"
    site.fault(slow_url, Fault("slow", delay=2.0))
    folder = program.use_folder(tmp_path / "fotos")
    saved = folder / "fotos_yupoo" / "loja" / "albuns" / "Bolsa"

    program.run_links("3", folder, [loja.album_url("5")])
    wait_for_files(saved, {f"{p.id}.jpeg" for p in album.photos[:2]})
    assert site.requested(PHOTO_HOST, f"/loja/{slow.key}/"), "the slow photo should be under way"
    program.child.kill(9)
    assert program.wait_exit() == -9

    left = {p.name: p.read_bytes() for p in saved.iterdir()}
    served = {f"{p.id}.jpeg": p.data for p in album.photos}
    assert all(left[name] == served.get(name) for name in left), sorted(left)
    assert f"{slow.id}.jpeg" not in left
    fetched_before = len(site.requested(PHOTO_HOST))

    program.run_links("3", folder, [loja.album_url("5")])
    program.finish()
    assert {p.name: p.read_bytes() for p in saved.iterdir()} == served
    assert [r.path for r in site.requested(PHOTO_HOST)][fetched_before:] == [
        f"/loja/{slow.key}/{slow.id}.jpg"]
