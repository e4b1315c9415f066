"""The benchmark catalogs: photo-like JPEGs with an orientation mix, and the listing and album
pages that name them, written as static files for nginx. Photos are cached under bench/results/."""

from __future__ import annotations

import html
import io
import math
import os
import struct
from concurrent.futures import ProcessPoolExecutor
from dataclasses import dataclass
from pathlib import Path

CATALOG_DOMAIN = "x.yupoo.com"
PHOTO_HOST = "photo.yupoo.com"
NOTICE_HOST = "fotos-yupoo.morvik.dev"
PHOTOS_PER_ALBUM = 25
ALBUMS_PER_PAGE = 40
NOISE_SIDE = 1800

# One cycle of 20 photos: 5 x Orientation 6, 1 x 3, 1 x 8, 7 x 1, 6 without EXIF
# (25%, 5%, 5%, 35%, 30%).
ORIENTATION_CYCLE = (6, 1, None, 6, 1, None, 3, 1, 6, None, 1, 8, None, 6, 1, None, 1, 6, None, 1)


def orientation_of(index: int) -> int | None:
    return ORIENTATION_CYCLE[index % len(ORIENTATION_CYCLE)]


def size_of(index: int) -> tuple[int, int]:
    """Width and height as stored. Turned photos come from a landscape sensor; one photo in five
    has sides that are not whole 16-pixel blocks, so its turn cannot be lossless."""
    odd = (index // len(ORIENTATION_CYCLE)) % 5 == 0
    width, height = (1204, 1596) if odd else (1200, 1600)
    return (height, width) if orientation_of(index) in (6, 8) else (width, height)


def _noise():
    import numpy as np

    return np.random.default_rng(0).normal(0, 1, (NOISE_SIDE, NOISE_SIDE)).astype(np.float32)


_NOISE = None


def render_photo(index: int) -> bytes:
    """Gradients, shapes and sensor-like noise; about 150-300 KB at quality 85."""
    import numpy as np
    from PIL import Image, ImageDraw

    global _NOISE
    if _NOISE is None:
        _NOISE = _noise()
    rng = np.random.default_rng(1000 + index)
    width, height = size_of(index)
    xs, ys = np.arange(width, dtype=np.float32), np.arange(height, dtype=np.float32)
    planes = []
    for _ in range(3):
        a, b = rng.uniform(0.002, 0.008, 2)
        planes.append(128 + rng.uniform(-40, 40) + 70 * np.outer(np.cos(ys * b), np.sin(xs * a + rng.uniform(0, 6))))
    picture = Image.fromarray(np.clip(np.dstack(planes), 0, 255).astype(np.uint8))
    draw = ImageDraw.Draw(picture)
    for _ in range(25):
        x0, y0, side = rng.integers(0, width), rng.integers(0, height), rng.integers(40, 400)
        colour = tuple(int(v) for v in rng.integers(0, 256, 3))
        shape = draw.ellipse if rng.random() < 0.5 else draw.rectangle
        shape([x0, y0, x0 + side, y0 + side * rng.uniform(0.5, 1.5)], fill=colour)
    ox, oy = rng.integers(0, NOISE_SIDE - width), rng.integers(0, NOISE_SIDE - height)
    sigma = rng.uniform(2.5, 4.2)
    pixels = np.asarray(picture, dtype=np.float32) + sigma * _NOISE[oy : oy + height, ox : ox + width, None]
    out = io.BytesIO()
    Image.fromarray(np.clip(pixels, 0, 255).astype(np.uint8)).save(out, "JPEG", quality=85)
    return out.getvalue()


def exif_block(orientation: int) -> bytes:
    """A camera-like EXIF block: make, model, date and the orientation."""
    from PIL import Image

    exif = Image.Exif()
    exif[0x010F] = "BenchCam"
    exif[0x0110] = "BC-1"
    exif[0x0132] = "2024:05:01 12:00:00"
    exif[0x0112] = orientation
    return exif.tobytes()


def with_exif(jpeg: bytes, orientation: int | None) -> bytes:
    """The JPEG with an APP1 EXIF segment after its JFIF header (none for None)."""
    if orientation is None:
        return jpeg
    payload = exif_block(orientation)
    segment = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    at = 2
    if jpeg[2:4] == b"\xff\xe0":
        at = 4 + struct.unpack(">H", jpeg[4:6])[0]
    return jpeg[:at] + segment + jpeg[at:]


def _write_pool_photo(args: tuple[Path, int]) -> None:
    path, index = args
    tmp = path.with_suffix(".tmp")
    tmp.write_bytes(render_photo(index))
    os.replace(tmp, path)


def ensure_pool(cache: Path, count: int, workers: int) -> list[Path]:
    """The distinct base photos (no EXIF), rendered once and kept in the cache."""
    folder = cache / "pool"
    folder.mkdir(parents=True, exist_ok=True)
    paths = [folder / f"{i:05d}.jpg" for i in range(count)]
    missing = [(p, i) for i, p in enumerate(paths) if not p.exists()]
    if missing:
        print(f"rendering {len(missing)} photos into {folder} ...", flush=True)
        with ProcessPoolExecutor(workers) as pool:
            list(pool.map(_write_pool_photo, missing, chunksize=16))
    return paths


def photo_key(index: int) -> str:
    return f"{(index * 2654435761) % 2**32:08x}"


def photo_file(kind_dir: Path, index: int) -> Path:
    return kind_dir / photo_key(index) / f"p{index:05d}.jpg"


def ensure_photos(cache: Path, kind: str, count: int, pool: list[Path]) -> Path:
    """Photos 0..count-1 of a kind ("mix": with the orientation mix, "raw": no EXIF at all),
    laid out as they are served: {key}/{id}.jpg. Photos beyond the pool repeat its pixels."""
    kind_dir = cache / "photos" / kind
    for index in range(count):
        path = photo_file(kind_dir, index)
        if path.exists():
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        base = pool[index % len(pool)].read_bytes()
        path.write_bytes(with_exif(base, orientation_of(index)) if kind == "mix" else base)
    return kind_dir


@dataclass
class Catalog:
    name: str
    kind: str
    photos: int

    @property
    def host(self) -> str:
        return f"{self.name}.{CATALOG_DOMAIN}"

    @property
    def url(self) -> str:
        return f"https://{self.host}"

    @property
    def albums(self) -> int:
        return math.ceil(self.photos / PHOTOS_PER_ALBUM)

    def album_photos(self, album: int) -> range:
        return range(album * PHOTOS_PER_ALBUM, min(self.photos, (album + 1) * PHOTOS_PER_ALBUM))

    def image_links(self) -> list[str]:
        return [f"https://{PHOTO_HOST}/{self.name}/{photo_key(i)}/p{i:05d}.jpg" for i in range(self.photos)]

    def source_mb(self, cache: Path) -> float:
        kind_dir = cache / "photos" / self.kind
        return sum(photo_file(kind_dir, i).stat().st_size for i in range(self.photos)) / 1e6

    def image_paths(self) -> dict[str, int]:
        """How many photos take each path: stored as-is, turned losslessly or re-encoded."""
        counts = {"as-is": 0, "lossless": 0, "reencoded": 0}
        for i in range(self.photos):
            turn = orientation_of(i) if self.kind == "mix" else None
            width, height = size_of(i)
            if turn is None:
                counts["as-is"] += 1
            elif turn in (3, 6, 8) and (width % 16 or height % 16):
                counts["reencoded"] += 1
            else:
                counts["lossless"] += 1
        return counts


def _page(body: str) -> str:
    return f'<!DOCTYPE html><html><head><meta charset="utf-8"><title>Yupoo</title></head><body>{body}</body></html>'


def listing_page(catalog: Catalog, page: int, pages: int) -> str:
    parts = []
    first = (page - 1) * ALBUMS_PER_PAGE
    for album in range(first, min(catalog.albums, first + ALBUMS_PER_PAGE)):
        title = html.escape(f"Álbum {album + 1:04d} - tênis", quote=True)
        parts.append(
            f'<div class="album__card"><a class="album__main" href="/albums/{100000 + album}?uid=1&amp;isSubCate=false" '
            f'title="{title}"><img src="//{PHOTO_HOST}/{catalog.name}/cover/small.jpg"></a></div>'
        )
    if pages > 1:
        parts.append(f'<form class="pagination__jumpwrap" action=""><input type="number" name="page" min="1" max="{pages}"></form>')
    return _page("".join(parts))


def album_page(catalog: Catalog, album: int) -> str:
    photos = catalog.album_photos(album)
    parts = [
        f'<span class="showalbumheader__gallerytitle">Álbum {album + 1:04d}</span>',
        f'<div class="showalbumheader__gallerycover"><img src="//{PHOTO_HOST}/{catalog.name}/{photo_key(photos[0])}/medium.jpg"></div>',
    ]
    for index in photos:
        src = f"//{PHOTO_HOST}/{catalog.name}/{photo_key(index)}/p{index:05d}.jpg"
        parts.append(
            f'<div class="showalbum__children"><div class="image__imagewrap" data-type="photo">'
            f'<img data-origin-src="{src}" src="{src}"></div></div>'
        )
    return _page("".join(parts))


def write_site(catalog: Catalog, site_root: Path, photos_dir: Path) -> None:
    """Listing pages as listing/page-N.html and album pages as albums/{id}, under the catalog's
    host folder; the photo host folder of the catalog links to the cached photos."""
    host_dir = site_root / catalog.host
    (host_dir / "listing").mkdir(parents=True, exist_ok=True)
    (host_dir / "albums").mkdir(parents=True, exist_ok=True)
    pages = math.ceil(catalog.albums / ALBUMS_PER_PAGE)
    for page in range(1, pages + 1):
        (host_dir / "listing" / f"page-{page}.html").write_text(listing_page(catalog, page, pages), encoding="utf-8")
    for album in range(catalog.albums):
        (host_dir / "albums" / str(100000 + album)).write_text(album_page(catalog, album), encoding="utf-8")
    photo_root = site_root / PHOTO_HOST
    photo_root.mkdir(parents=True, exist_ok=True)
    link = photo_root / catalog.name
    if not link.is_symlink():
        link.symlink_to(photos_dir)


def write_notice(site_root: Path) -> None:
    folder = site_root / NOTICE_HOST / "api"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "avisos").write_text('{"version": "1.4.2", "warning": ""}')
