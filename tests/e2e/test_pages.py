"""Listing and album pages: what is registered under which title, which links are requested with
which headers, cover-only runs, and a site whose certificate is not trusted."""

from __future__ import annotations

from pathlib import Path

import pytest

from .program import AGAIN_QUESTION, CATALOG_INTRO
from .site import PHOTO_HOST, Photo, make_jpeg

USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/101.0.4951.54 Safari/537.36")
REFERER = "https://yupoo.com/"


def run_catalog(program, folder: Path, option: str, link: str) -> None:
    program.start()
    program.choose_option(option)
    program.confirm_folder(folder)
    program.expect_text(CATALOG_INTRO)
    program.expect_link_prompt()
    program.answer(link)


def saved_photos(folder: Path, catalog: str) -> dict[str, set[str]]:
    albums = folder / "fotos_yupoo" / catalog / "albuns"
    return {a.name: {p.name for p in a.iterdir()} for a in albums.iterdir()}


def assert_site_headers(site, probes: list[str]) -> None:
    """Every request to the album site carries the run's two headers, except the listing probes,
    which go out once each with the client's own headers."""
    plain = []
    for request in site.requested():
        if request.path.startswith("/api/avisos"):
            continue
        if request.headers.get("user-agent") == USER_AGENT:
            assert request.headers.get("referer") == REFERER, request
        else:
            assert "referer" not in request.headers, request
            plain.append(f"https://{request.host}{request.path}")
    assert sorted(plain) == sorted(probes)


def test_whole_catalog_registers_every_listed_album(program, site, tmp_path):
    grande = site.catalog("grande", per_page=2)
    grande.album("1", "Camisa", photos=1)
    grande.album("2", "Café", photos=1).title_markup = "Caf&eacute; &amp; Ch&#225;"
    # One page holds both: their document order decides which one is numbered.
    first_bag = grande.album("3", "Bolsa", photos=1)
    second_bag = grande.album("4", "Bolsa", photos=1)
    grande.album("5", "Maçã Verde", photos=1)
    folder = program.use_folder(tmp_path / "fotos")
    run_catalog(program, folder, "1", grande.url)
    program.finish()

    listing = sorted(r.path for r in site.requested(grande.host, "/albums?"))
    assert listing == ["/albums?tab=gallery&page=1", "/albums?tab=gallery&page=1",
                       "/albums?tab=gallery&page=2", "/albums?tab=gallery&page=3"]
    assert saved_photos(folder, "grande") == {
        "Camisa": {"i1x1.jpeg"},
        "Café & Chá": {"i2x1.jpeg"},
        "Bolsa": {f"{first_bag.photos[0].id}.jpeg"},
        "Bolsa - 2": {f"{second_bag.photos[0].id}.jpeg"},
        "Ma Verde": {"i5x1.jpeg"},
    }
    assert_site_headers(site, [f"{grande.url}/albums?tab=gallery&page=1"])


def test_album_links_are_registered_under_their_page_titles(program, site, tmp_path):
    loja = site.catalog("loja")
    loja.album("1", "Café", photos=1).title_markup = "Caf&eacute; &quot;Gr&atilde;o&quot;"
    loja.album("2", "Maçã Verde", photos=1)
    loja.album("3", "ÉÀ", photos=1)
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url(n) for n in ("1", "2", "3")])
    program.finish()

    # Quotes go with the cleaning; a title of raw non-ASCII letters only is registered as "blank".
    assert saved_photos(folder, "loja") == {
        "Café Grão": {"i1x1.jpeg"}, "Ma Verde": {"i2x1.jpeg"}, "blank": {"i3x1.jpeg"}}


def test_category_link_and_album_link_lose_their_queries(program, site, tmp_path):
    moda = site.catalog("moda")
    moda.album("11", "Polo", photos=1)
    moda.album("12", "Regata", photos=1)
    moda.album("13", "Avulso", photos=1)
    moda.category("7", "Camisas Ótimas", ["11", "12"])
    folder = program.use_folder(tmp_path / "fotos")
    # Album 11 is also listed by the category: one request, filed under the category.
    program.run_links("3", folder, [f"{moda.url}/categories/7?isSubCate=false&page=2",
                                    f"{moda.url}/albums/13?a=1&b=2",
                                    f"{moda.url}/albums/11?isSubCate=true"])
    program.finish()

    categories = [r.path for r in site.requested(moda.host, "/categories/")]
    assert categories == ["/categories/7?page=1", "/categories/7?page=1"]
    albums = sorted(r.path for r in site.requested(moda.host, "/albums/"))
    assert albums == ["/albums/11?uid=1", "/albums/12?uid=1", "/albums/13?uid=1"]
    shortcuts = folder / "fotos_yupoo" / "moda" / "categorias"
    # The raw "Ó" of the category title is dropped with the rest of the page's non-ASCII text.
    filed = sorted(p.name for p in (shortcuts / "Camisas timas").iterdir())
    assert filed == ["Polo.lnk", "Regata.lnk"]
    assert [p.name for p in (shortcuts / "sem categoria").iterdir()] == ["Avulso.lnk"]
    assert_site_headers(site, [f"{moda.url}/categories/7?page=1"])


def cover_album(catalog, album_id: str, cover: int) -> list[Photo]:
    photos = [Photo(f"k{album_id}x{i}", f"i{album_id}x{i}", make_jpeg(color=(i * 50, 20, 90)))
              for i in range(3)]
    album = catalog.album(album_id, f"Album {album_id}", photos)
    album.cover_key = photos[cover].key
    return photos


@pytest.mark.parametrize("option, links", [("2", None), ("4", ["/albums/1?uid=1", "/albums/2"]),
                                           ("4", ["/categories/9"])],
                         ids=["catalog", "album-links", "category-link"])
def test_cover_only_runs_fetch_only_the_cover_photo(program, site, tmp_path, option, links):
    loja = site.catalog("loja")
    first = cover_album(loja, "1", cover=1)
    second = cover_album(loja, "2", cover=2)
    loja.category("9", "Todos", ["1", "2"])
    folder = program.use_folder(tmp_path / "fotos")
    if links is None:
        run_catalog(program, folder, option, loja.url + "/")
    else:
        program.run_links(option, folder, [loja.url + link for link in links])
    program.finish()

    assert saved_photos(folder, "loja") == {"Album 1": {"i1x1.jpeg"}, "Album 2": {"i2x2.jpeg"}}
    assert sorted(r.path for r in site.requested(PHOTO_HOST)) == [
        f"/loja/{first[1].key}/{first[1].id}.jpg", f"/loja/{second[2].key}/{second[2].id}.jpg"]


@pytest.mark.parametrize(
    "option, link, given_up",
    [
        ("3", "https://loja.x.yupoo.com/albums/1?uid=1", "https://loja.x.yupoo.com/albums/1?uid=1"),
        ("1", "https://loja.x.yupoo.com", "https://loja.x.yupoo.com/albums?tab=gallery&page=1"),
    ],
    ids=["album", "listing"],
)
def test_untrusted_certificate_is_given_up(program, site, tmp_path, option, link, given_up):
    site.untrusted = True
    site.catalog("loja").album("1", "Camisa", photos=1)
    folder = program.use_folder(tmp_path / "fotos")
    if option == "3":
        program.run_links(option, folder, [link])
    else:
        run_catalog(program, folder, option, link)
    program.expect_text("Concluído com falhas!", timeout=40)
    program.expect_text("1 item não pôde ser baixado")
    program.expect_text(AGAIN_QUESTION)
    program.answer("n")
    assert program.wait_exit() == 0

    assert not (folder / "fotos_yupoo").exists()
    assert not site.requested()
    assert f"given up: {given_up} (SSL certificate problem" in program.log()
