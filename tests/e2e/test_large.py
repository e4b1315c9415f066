"""Whole-catalog runs over a large catalog: every photo filed once under a safe name, shortcuts
right, and a second run that has nothing left to fetch."""

from __future__ import annotations

import io
import os
from pathlib import Path

import pytest
from PIL import Image as PilImage

from .catalog import IMAGE_VARIANTS, LargeCatalog, build_large_catalog, unsafe_name_reason
from .program import CATALOG_INTRO
from .site import PHOTO_HOST

pytestmark = pytest.mark.large

RUN_TIMEOUT = 600


def run_catalog(program, folder: Path, catalog: LargeCatalog) -> None:
    program.start()
    program.choose_option("1")
    program.confirm_folder(folder)
    program.expect_text(CATALOG_INTRO)
    program.expect_link_prompt()
    program.answer(catalog.url)
    program.finish(timeout=RUN_TIMEOUT)


def saved_files(albums: Path) -> dict[str, list[str]]:
    """Album folder name -> its file names."""
    return {d.name: sorted(f.name for f in d.iterdir()) for d in albums.iterdir()}


def shortcuts(folder: Path) -> dict[str, str]:
    """Shortcut name -> the folder it points at, as a resolved path."""
    return {s.name: str(s.resolve()) for s in folder.iterdir()}


def check_photo(path: Path, data: bytes) -> None:
    stored = path.read_bytes()
    if stored == data:
        return
    # Photos with an Orientation tag are re-encoded upright.
    original = PilImage.open(io.BytesIO(data))
    assert 0x0112 in original.getexif(), f"{path.name} differs from its download"
    turned = PilImage.open(io.BytesIO(stored))
    width, height = original.size
    expected = (height, width) if original.getexif()[0x0112] in (5, 6, 7, 8) else (width, height)
    assert turned.size == expected and 0x0112 not in turned.getexif(), path.name


@pytest.fixture
def grande(site) -> LargeCatalog:
    catalog = build_large_catalog("grande")
    site.catalogs[catalog.name] = catalog
    return catalog


def test_large_catalog_is_saved_once_and_then_not_fetched_again(program, site, tmp_path, grande):
    folder = program.use_folder(tmp_path / "fotos")
    run_catalog(program, folder, grande)

    root = folder / "fotos_yupoo" / "grande"
    assert sorted(p.name for p in folder.iterdir()) == ["fotos_yupoo"], "nothing outside the tree"
    assert sorted(p.name for p in root.iterdir()) == ["albuns", "categorias"]
    files = saved_files(root / "albuns")
    assert len(files) == len(grande.albums)
    for name, names in files.items():
        assert unsafe_name_reason(name) is None, (name, unsafe_name_reason(name))
        assert all(n.endswith(".jpeg") for n in names), f"stray file in {name!r}"
    # Each album's photos fill exactly one folder, and that folder holds nothing else.
    by_content = {tuple(names): name for name, names in files.items()}
    for album in grande.albums:
        expected = tuple(sorted(f"{p.id}.jpeg" for p in album.photos))
        assert expected in by_content, f"album {album.id} ({album.title!r}) is not filed whole"
        for photo in album.photos[:3]:
            check_photo(root / "albuns" / by_content[expected] / f"{photo.id}.jpeg", photo.data)
    assert len(site.requested(PHOTO_HOST)) == grande.photo_count, "each photo fetched once"

    categories = root / "categorias"
    assert [p.name for p in categories.iterdir()] == ["sem categoria"]
    links = shortcuts(categories / "sem categoria")
    assert links == {f"{name}.lnk": str((root / "albuns" / name).resolve()) for name in files}

    first = len(site.requests)
    run_catalog(program, folder, grande)
    assert not site.requested(PHOTO_HOST)[grande.photo_count:], "the second run fetched photos"
    assert len(site.requests) > first
    assert saved_files(root / "albuns") == files
    assert shortcuts(categories / "sem categoria") == links


def test_category_run_moves_shortcuts_without_fetching(program, site, tmp_path, grande):
    folder = program.use_folder(tmp_path / "fotos")
    run_catalog(program, folder, grande)
    root = folder / "fotos_yupoo" / "grande"
    before = shortcuts(root / "categorias" / "sem categoria")
    fetched = len(site.requested(PHOTO_HOST))

    program.run_links("3", folder, [f"{grande.url}/categories/501"])
    program.finish(timeout=RUN_TIMEOUT)
    assert len(site.requested(PHOTO_HOST)) == fetched, "photos on disk were fetched again"
    category = root / "categorias" / "Camisas & Polos"
    moved = shortcuts(category)
    assert len(moved) == len(grande.categories["501"].album_ids)
    left = shortcuts(root / "categorias" / "sem categoria")
    assert not set(moved) & set(left)
    assert {**moved, **left} == before, "every shortcut kept its target"
    assert all(os.readlink(category / name).startswith("..") for name in moved)
