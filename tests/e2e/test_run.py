"""Whole download runs against the fixture site: retries, EXIF turning, catalogs, categories."""

from __future__ import annotations

import io
from pathlib import Path

import pytest
from PIL import Image as PilImage

from .program import AGAIN_QUESTION, CATALOG_INTRO
from .site import Fault, Photo, make_jpeg


def albums_folder(folder: Path, catalog: str) -> Path:
    return folder / "fotos_yupoo" / catalog / "albuns"


@pytest.mark.parametrize(
    "target, fault",
    [
        ("image", Fault("status", times=2, status=503)),
        ("image", Fault("status", times=1, status=429, retry_after="1")),
        ("image", Fault("drop")),
        ("image", Fault("slow", delay=0.3)),
        ("page", Fault("status", times=2, status=500)),
        ("page", Fault("drop")),
    ],
    ids=["image-503-twice", "image-429-retry-after", "image-cut", "image-slow", "page-500-twice",
         "page-cut"],
)
def test_transient_faults_are_retried(program, site, tmp_path, target, fault):
    loja = site.catalog("loja")
    album = loja.album("5", "Bolsa", photos=2)
    photo = album.photos[1]
    url = (f"https://photo.yupoo.com/loja/{photo.key}/{photo.id}.jpg" if target == "image"
           else loja.album_url("5"))
    expected_requests = fault.times + 1 if fault.kind == "status" else None
    site.fault(url, fault)
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("5")])
    program.finish()

    saved = albums_folder(folder, "loja") / "Bolsa"
    for each in album.photos:
        assert (saved / f"{each.id}.jpeg").read_bytes() == each.data
    assert all(p.suffix == ".jpeg" for p in saved.iterdir()), "no temporary files left"
    if expected_requests is not None:
        host, path = url.split("/")[2], "/" + url.split("/", 3)[3].split("?")[0]
        assert len(site.requested(host, path)) == expected_requests


def test_photos_are_turned_upright_by_their_exif_orientation(program, site, tmp_path):
    loja = site.catalog("loja")
    cases = {1: (40, 30), 3: (40, 30), 6: (30, 40), 8: (30, 40)}
    photos = [Photo(f"ko{o}", f"o{o}", make_jpeg(40, 30, (10, 200, 90), orientation=o)) for o in cases]
    loja.album("9", "Girar", photos)
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("9")])
    program.finish()

    for orientation, size in cases.items():
        stored = PilImage.open(io.BytesIO((albums_folder(folder, "loja") / "Girar" / f"o{orientation}.jpeg").read_bytes()))
        assert stored.format == "JPEG"
        assert stored.size == size, f"orientation {orientation}"
        assert 0x0112 not in stored.getexif(), f"orientation {orientation} kept its tag"


def test_whole_catalog_link_with_final_slash(program, site, tmp_path):
    grande = site.catalog("grande", per_page=2)
    grande.album("1", "Tênis", photos=1)
    grande.album("2", "A.B/C: \"x\"", photos=1)
    grande.album("3", "Tênis", photos=1)
    folder = program.use_folder(tmp_path / "fotos")
    program.start()
    program.choose_option("1")
    program.confirm_folder(folder)
    program.expect_text(CATALOG_INTRO)
    program.expect_link_prompt()
    program.answer(grande.url + "/")
    program.finish()

    listing = {r.path for r in site.requested(grande.host, "/albums?")}
    assert {"//albums?tab=gallery&page=1", "//albums?tab=gallery&page=2"} <= listing
    pages = sorted(r.path for r in site.requested(grande.host, "/albums/"))
    assert pages == ["//albums/1?uid=1", "//albums/2?uid=1", "//albums/3?uid=1"]
    saved = sorted(p.name for p in albums_folder(folder, "grande").iterdir())
    # The raw "ê" is dropped before parsing, so both albums are "Tnis", one of them numbered.
    assert saved == ["A_B_C x", "Tnis", "Tnis - 2"]


def test_empty_catalog_completes_without_files(program, site, tmp_path):
    site.catalog("vazio")
    folder = program.use_folder(tmp_path / "fotos")
    program.start()
    program.choose_option("2")
    program.confirm_folder(folder)
    program.expect_link_prompt()
    program.answer(site.catalogs["vazio"].url)
    program.finish()
    assert not (folder / "fotos_yupoo").exists()
    assert not site.requested("photo.yupoo.com")


def test_category_and_direct_album_links(program, site, tmp_path):
    moda = site.catalog("moda")
    moda.album("11", "Polo", photos=1)
    moda.album("12", "Regata", photos=1)
    moda.album("13", "Avulso", photos=1)
    moda.category("55", "Camisas 'Polo'", ["11", "12"])
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [f"{moda.url}/categories/55?isSubCate=false",
                                    moda.album_url("11"), f"{moda.url}/albums/13?a=1&b=2"])
    program.finish()

    assert {r.path for r in site.requested(moda.host, "/categories/")} == {"/categories/55?page=1"}
    album_pages = sorted(r.path for r in site.requested(moda.host, "/albums/"))
    assert album_pages == ["/albums/11?uid=1", "/albums/12?uid=1", "/albums/13?uid=1"]
    root = folder / "fotos_yupoo" / "moda"
    category = root / "categorias" / "Camisas Polo"
    assert sorted(p.name for p in category.iterdir()) == ["Polo.lnk", "Regata.lnk"]
    assert (root / "categorias" / "sem categoria" / "Avulso.lnk").resolve() == (root / "albuns" / "Avulso").resolve()


def test_second_run_fetches_only_new_photos(program, site, tmp_path):
    loja = site.catalog("loja")
    album = loja.album("21", "Meias", photos=2)
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("21")])
    program.finish()
    first = len(site.requested("photo.yupoo.com"))
    assert first == 2

    album.photos.append(Photo("k21x3", "i21x3", make_jpeg(color=(1, 2, 3))))
    program.run_links("3", folder, [loja.album_url("21")])
    program.finish()
    assert [r.path for r in site.requested("photo.yupoo.com")][first:] == ["/loja/k21x3/i21x3.jpg"]
    assert (albums_folder(folder, "loja") / "Meias" / "i21x3.jpeg").exists()


def test_image_that_stays_missing_is_given_up(program, site, tmp_path):
    loja = site.catalog("loja")
    album = loja.album("31", "Perdida", photos=2)
    lost = album.photos[0]
    site.fault(f"https://photo.yupoo.com/loja/{lost.key}/{lost.id}.jpg", Fault("status", times=None, status=404))
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("31")])
    program.expect_text(AGAIN_QUESTION, timeout=120)
    program.answer("n")
    assert program.wait_exit() == 0

    saved = albums_folder(folder, "loja") / "Perdida"
    assert (saved / f"{album.photos[1].id}.jpeg").exists()
    assert not (saved / f"{lost.id}.jpeg").exists()
    assert f"/loja/{lost.key}/{lost.id}.jpg" in program.log()
