"""The fixture album site: catalog listings, categories, album pages, image files and the notice
endpoint, served over HTTPS on port 443 for the real host names, with faults injected per path."""

from __future__ import annotations

import html
import io
import json
import math
import re
import socket
import ssl
import sys
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

CATALOG_DOMAIN = "x.yupoo.com"
PHOTO_HOST = "photo.yupoo.com"
NOTICE_HOST = "fotos-yupoo.morvik.dev"
# Every catalog a test may use; the hosts file and the server certificate are made from this list.
CATALOG_NAMES = ("loja", "shop", "vazio", "grande", "outra", "moda", "falha")


def catalog_host(name: str) -> str:
    return f"{name}.{CATALOG_DOMAIN}"


def all_hosts() -> list[str]:
    return [catalog_host(n) for n in CATALOG_NAMES] + [PHOTO_HOST, NOTICE_HOST]


_jpeg_cache: dict[tuple, bytes] = {}


def make_jpeg(width: int = 8, height: int = 6, color=(200, 30, 30), orientation: int | None = None) -> bytes:
    """A small JPEG; with an EXIF Orientation tag when one is given."""
    key = (width, height, color, orientation)
    if key not in _jpeg_cache:
        from PIL import Image as PilImage

        picture = PilImage.new("RGB", (width, height), color)
        out = io.BytesIO()
        if orientation is None:
            picture.save(out, "JPEG")
        else:
            exif = PilImage.Exif()
            exif[0x0112] = orientation
            picture.save(out, "JPEG", exif=exif.tobytes())
        _jpeg_cache[key] = out.getvalue()
    return _jpeg_cache[key]


@dataclass
class Photo:
    key: str
    id: str
    data: bytes = b""
    video: bool = False

    def src(self, catalog: str) -> str:
        return f"//{PHOTO_HOST}/{catalog}/{self.key}/{self.id}.jpg"


@dataclass
class Album:
    id: str
    title: str
    photos: list[Photo] = field(default_factory=list)
    cover_key: str | None = None
    # The title as the page markup writes it (character references kept), instead of `title` escaped.
    title_markup: str | None = None

    def markup(self, quote: bool = True) -> str:
        return self.title_markup if self.title_markup is not None else html.escape(self.title, quote=quote)


@dataclass
class Category:
    id: str
    title: str | None
    album_ids: list[str] = field(default_factory=list)


@dataclass
class Catalog:
    name: str
    per_page: int = 30
    albums: list[Album] = field(default_factory=list)
    categories: dict[str, Category] = field(default_factory=dict)

    @property
    def host(self) -> str:
        return catalog_host(self.name)

    @property
    def url(self) -> str:
        return f"https://{self.host}"

    def album(self, id: str, title: str, photos: int | list[Photo] = 0) -> Album:
        """Adds an album; an int makes that many distinct small JPEG photos."""
        if isinstance(photos, int):
            photos = [
                Photo(f"k{id}x{i}", f"i{id}x{i}", make_jpeg(color=(40 * i % 256, 90, 160)))
                for i in range(1, photos + 1)
            ]
        album = Album(id, title, list(photos))
        self.albums.append(album)
        return album

    def category(self, id: str, title: str | None, album_ids: list[str]) -> Category:
        category = Category(id, title, list(album_ids))
        self.categories[id] = category
        return category

    def album_url(self, id: str) -> str:
        return f"{self.url}/albums/{id}?uid=1"

    def find_album(self, id: str) -> Album | None:
        return next((a for a in self.albums if a.id == id), None)

    def find_photo(self, key: str, id: str) -> Photo | None:
        return next((p for a in self.albums for p in a.photos if (p.key, p.id) == (key, id)), None)


@dataclass
class Fault:
    """How the next `times` requests for one path go wrong (times=None: every request).
    kind: "status" answers `status` (with Retry-After when set); "drop" closes the connection
    half-way through the body; "slow" sends the body in pieces `delay` seconds apart."""

    kind: str
    times: int | None = 1
    status: int = 503
    retry_after: str | None = None
    delay: float = 0.5


@dataclass
class Request:
    host: str
    path: str
    headers: dict[str, str]


class Site:
    """What the server answers during one test."""

    def __init__(self) -> None:
        self.catalogs: dict[str, Catalog] = {}
        self.notice: dict | str | None = {"version": "1.4.2", "warning": ""}
        self.notice_hangs = False
        self.untrusted = False
        self.requests: list[Request] = []
        self._faults: dict[tuple[str, str], list[Fault]] = {}
        self._lock = threading.Lock()
        self.released = threading.Event()

    def catalog(self, name: str, per_page: int = 30) -> Catalog:
        assert name in CATALOG_NAMES, f"add {name} to CATALOG_NAMES"
        self.catalogs[name] = Catalog(name, per_page)
        return self.catalogs[name]

    def fault(self, url: str, fault: Fault) -> None:
        """Queues a fault for a URL (its query is ignored)."""
        parts = urlsplit(url)
        with self._lock:
            self._faults.setdefault((parts.hostname, _clean_path(parts.path)), []).append(fault)

    def take_fault(self, host: str, path: str) -> Fault | None:
        with self._lock:
            queue = self._faults.get((host, _clean_path(urlsplit(path).path)))
            if not queue:
                return None
            fault = queue[0]
            if fault.times is not None:
                fault.times -= 1
                if fault.times <= 0:
                    queue.pop(0)
            return fault

    def record(self, request: Request) -> None:
        with self._lock:
            self.requests.append(request)

    def requested(self, host: str | None = None, path_prefix: str = "") -> list[Request]:
        with self._lock:
            return [
                r
                for r in self.requests
                if (host is None or r.host == host) and _clean_path(r.path).startswith(path_prefix)
            ]


def _clean_path(path: str) -> str:
    return re.sub("/+", "/", path)


# --- page markup -------------------------------------------------------------------------------


def _page(body: str) -> str:
    return f'<!DOCTYPE html><html><head><meta charset="utf-8"><title>Yupoo</title></head><body>{body}</body></html>'


def listing_page(catalog: Catalog, album_ids: list[str] | None, page: int, title: str | None = None) -> str:
    albums = [a for a in catalog.albums if a.id in album_ids] if album_ids is not None else catalog.albums
    parts = []
    if title is not None:
        parts.append(f'<div class="alert__title">{html.escape(title, quote=False)}</div>')
    if not albums:
        parts.append('<div class="empty_emptymain">Nenhum álbum</div>')
        return _page("".join(parts))
    pages = math.ceil(len(albums) / catalog.per_page)
    for album in albums[(page - 1) * catalog.per_page : page * catalog.per_page]:
        parts.append(
            f'<div class="album__card"><a class="album__main" '
            f'href="/albums/{album.id}?uid=1&amp;isSubCate=false" '
            f'title="{album.markup()}"><img src="//{PHOTO_HOST}/x/small.jpg"></a></div>'
        )
    if pages > 1:
        parts.append(
            '<form class="pagination__jumpwrap" action="">'
            f'<input type="number" name="page" min="1" max="{pages}"></form>'
        )
    return _page("".join(parts))


def album_page(catalog: Catalog, album: Album) -> str:
    cover_key = album.cover_key or (album.photos[0].key if album.photos else "none")
    parts = [
        f'<span class="showalbumheader__gallerytitle">{album.markup(quote=False)}</span>',
        f'<div class="showalbumheader__gallerycover"><img src="//{PHOTO_HOST}/{catalog.name}/{cover_key}/medium.jpg"></div>',
    ]
    for photo in album.photos:
        kind = "video" if photo.video else "photo"
        parts.append(
            f'<div class="showalbum__children"><div class="image__imagewrap" data-type="{kind}">'
            f'<img data-origin-src="{photo.src(catalog.name)}" src="{photo.src(catalog.name)}"></div></div>'
        )
    return _page("".join(parts))


# --- server ------------------------------------------------------------------------------------


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "SiteServer"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        site = self.server.site
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        # The request line keeps a leading "//" that the base class folds into one "/".
        raw_path = self.requestline.split(" ")[1]
        site.record(Request(host, raw_path, {k.lower(): v for k, v in self.headers.items()}))
        fault = site.take_fault(host, self.path)
        if fault is not None and fault.kind == "status":
            headers = {"Retry-After": fault.retry_after} if fault.retry_after else {}
            return self._send(fault.status, b"falha", "text/plain", headers)
        status, body, content_type = self._route(site, host)
        self._send(status, body, content_type, {}, fault)

    def _route(self, site: Site, host: str) -> tuple[int, bytes, str]:
        parts = urlsplit(self.path)
        path = _clean_path(parts.path)
        query = parse_qs(parts.query)
        if host == NOTICE_HOST and path == "/api/avisos":
            return self._notice(site)
        if host == PHOTO_HOST:
            return self._photo(site, path)
        if host.endswith("." + CATALOG_DOMAIN):
            catalog = site.catalogs.get(host.split(".")[0])
            if catalog is not None:
                return self._catalog_page(catalog, path, query)
        return 404, b"not found", "text/plain"

    def _notice(self, site: Site) -> tuple[int, bytes, str]:
        if site.notice_hangs:
            site.released.wait(30)
        body = site.notice if isinstance(site.notice, str) else json.dumps(site.notice)
        return 200, (body or "").encode(), "application/json"

    def _photo(self, site: Site, path: str) -> tuple[int, bytes, str]:
        match = re.fullmatch(r"/([^/]+)/([^/]+)/([^/]+)\.\w+", path)
        catalog = site.catalogs.get(match.group(1)) if match else None
        photo = catalog.find_photo(match.group(2), match.group(3)) if catalog is not None else None
        if photo is not None:
            return 200, photo.data, "image/jpeg"
        return 404, b"not found", "text/plain"

    def _catalog_page(self, catalog: Catalog, path: str, query: dict) -> tuple[int, bytes, str]:
        page = int(query.get("page", ["1"])[0])
        if path == "/albums":
            return 200, listing_page(catalog, None, page).encode(), "text/html; charset=utf-8"
        match = re.fullmatch(r"/(categories|collections)/([^/]+)", path)
        if match and match.group(2) in catalog.categories:
            category = catalog.categories[match.group(2)]
            text = listing_page(catalog, category.album_ids, page, category.title)
            return 200, text.encode(), "text/html; charset=utf-8"
        match = re.fullmatch(r"/albums/([^/]+)", path)
        album = catalog.find_album(match.group(1)) if match else None
        if album is not None:
            return 200, album_page(catalog, album).encode(), "text/html; charset=utf-8"
        return 404, b"not found", "text/plain"

    def _send(self, status, body: bytes, content_type, headers, fault: Fault | None = None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        if fault is not None and fault.kind == "drop":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if fault is not None and fault.kind == "slow":
            step = max(1, len(body) // 4)
            for start in range(0, len(body), step):
                self.wfile.write(body[start : start + step])
                self.wfile.flush()
                time.sleep(fault.delay)
            return
        self.wfile.write(body)


class SiteServer(ThreadingHTTPServer):
    """HTTPS on 0.0.0.0:443; TLS is set up per connection in its handler thread, so a slow or
    stuck handshake never holds up the accept loop."""

    daemon_threads = True
    request_queue_size = 512
    allow_reuse_address = True

    def __init__(self, trusted: ssl.SSLContext, untrusted: ssl.SSLContext, port: int = 443):
        self.site = Site()
        self._contexts = {False: trusted, True: untrusted}
        super().__init__(("0.0.0.0", port), _Handler)

    def get_request(self):
        sock, address = super().get_request()
        context = self._contexts[self.site.untrusted]
        return context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        # Clients that hang up (cancelled runs, refused certificates) are expected here.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, OSError)):
            super().handle_error(request, client_address)

    def start(self) -> threading.Thread:
        thread = threading.Thread(target=self.serve_forever, name="album-site", daemon=True)
        thread.start()
        return thread


def server_context(cert: str, key: str) -> ssl.SSLContext:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


if __name__ == "__main__" and sys.argv[1:] == ["hosts"]:
    for name in all_hosts():
        print(f"127.0.0.1 {name}")
