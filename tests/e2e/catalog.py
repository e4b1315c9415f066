"""A large, realistic catalog for the album site: many listing pages, a thousand albums, twenty
thousand photos, awkward titles and overlapping categories. Photos share a handful of byte
strings, so the whole catalog takes a few megabytes of memory."""

from __future__ import annotations

import re
import unicodedata

from .site import Album, Catalog, Photo, make_jpeg

# Titles as the site shows them. Each (title, markup) pair: markup None means the plain title
# escaped by the page; otherwise the exact markup with its character references.
AWKWARD_TITLES: list[tuple[str, str | None]] = [
    ("Camisa Polo", None),  # duplicated below
    ("Tênis Nike Air", None),  # raw non-ASCII, dropped before parsing
    ("鞋子 运动", None),  # nothing ASCII but a space: empty once filtered
    ("", None),  # empty
    ("   ", None),  # white space only
    ("Caf\u00e9 Pil\u00e3o", "Caf&#233; Pil&#xe3;o"),  # character references survive the filter
    ("Bolsa & Cinto <Couro>", None),  # escaped by the page as &amp; &lt; &gt;
    ("Saia | Vestido ? Blusa", None),
    ("a*b\\c/d:e\"f'g", None),
    ("Tab\there\x01ctrl\x1f", None),
    ("CON", None),
    ("nul.txt", None),
    ("Com1", None),
    ("LPT9.tar", None),
    ("Fim...", None),
    ("Espaço final   ", None),
    ("..", None),
    ("../../fora", None),
    ("[2024] Coleção", None),
    ("Longo " + "x" * 300, None),
    ("Camisa Polo", None),
    ("camisa polo", None),
]

# A few distinct images: plain ones stored byte for byte, and EXIF-turned ones re-encoded.
IMAGE_VARIANTS = [
    make_jpeg(8, 6, (200, 30, 30)),
    make_jpeg(8, 6, (30, 200, 30)),
    make_jpeg(6, 8, (30, 30, 200)),
    make_jpeg(8, 6, (10, 10, 10), orientation=6),
    make_jpeg(8, 6, (90, 90, 9), orientation=3),
]


class LargeCatalog(Catalog):
    """A catalog that is not changed once built, with its photos indexed for fast serving."""

    def index(self) -> None:
        self._photos = {(p.key, p.id): p for a in self.albums for p in a.photos}
        self._albums = {a.id: a for a in self.albums}

    def find_photo(self, key: str, id: str) -> Photo | None:
        return self._photos.get((key, id))

    def find_album(self, id: str) -> Album | None:
        return self._albums.get(id)

    @property
    def photo_count(self) -> int:
        return len(self._photos)


def _title(a: int, per_page: int) -> tuple[str, str | None]:
    """Awkward titles fill the first listing page. Listing pages are handled in the order their
    answers arrive, so equal titles only ever share a page: otherwise their numbering, and with
    it the folder each album lands in, could change from one run to the next."""
    page, pos = divmod(a, per_page)
    if page == 0:
        return AWKWARD_TITLES[pos] if pos < len(AWKWARD_TITLES) else (f"Produto {a}", None)
    varied = {
        0: (f"Tênis {page}", None),
        1: (f"Caf\u00e9 {page}", f"Caf&#233; {page}"),
        2: (f"Modelo {page}", None),
        3: (f"Modelo {page}", None),
        4: (f"Bolsa <{page}> | ? *", None),
        5: (f"Fim {page}. ", None),
    }
    return varied.get(pos, (f"Produto {a}", None))


def build_large_catalog(name: str, albums: int = 1000, photos: int = 20, per_page: int = 24) -> LargeCatalog:
    catalog = LargeCatalog(name, per_page)
    for a in range(albums):
        title, markup = _title(a, per_page)
        album_photos = [
            Photo(f"k{a}x{i}", f"p{a}x{i}", IMAGE_VARIANTS[(a + i) % len(IMAGE_VARIANTS)])
            for i in range(photos)
        ]
        album = catalog.album(str(10000 + a), title, album_photos)
        album.title_markup = markup
    ids = [a.id for a in catalog.albums]
    # Categories overlap each other and the whole catalog; one has no title.
    catalog.category("501", "Camisas & Polos", ids[0:120])
    catalog.category("502", "Promoção <Verão>", ids[100:160] + ids[900:960])
    catalog.category("503", None, ids[500:530])
    catalog.index()
    return catalog


# --- checks of a saved tree ---------------------------------------------------------------------

WINDOWS_REFUSED = re.compile(r'[<>:"/\\|?*\x00-\x1f]')
DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL"} | {f"{d}{n}" for d in ("COM", "LPT") for n in range(1, 10)}


def unsafe_name_reason(name: str) -> str | None:
    """Why a file or folder name would not work on Windows, or None."""
    if not name or name in (".", ".."):
        return "empty or dot name"
    if WINDOWS_REFUSED.search(name):
        return "refused character"
    if name[-1] in ". ":
        return "trailing dot or space"
    if name.split(".")[0].strip().upper() in DEVICE_NAMES:
        return "device name"
    if any(unicodedata.category(c) == "Cc" for c in name):
        return "control character"
    if len(name.encode("utf-16-le")) // 2 > 255:
        return "too long"
    return None
