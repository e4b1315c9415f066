"""The static album site for the benchmark: a test CA, a hosts file bind-mounted over /etc/hosts
and nginx serving HTTPS on 443. Only inside the private namespaces that whole_run.sh makes."""

from __future__ import annotations

import subprocess
import tempfile
import time
from pathlib import Path

from catalog import CATALOG_DOMAIN, NOTICE_HOST, PHOTO_HOST

NGINX_CONF = """
worker_processes {workers};
user root;
daemon off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
events {{ worker_connections 8192; }}
http {{
    access_log off;
    types {{ text/html html; image/jpeg jpg; }}
    default_type application/octet-stream;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 1000000;
    keepalive_timeout 300s;
    client_body_temp_path {prefix}/body;
    proxy_temp_path {prefix}/proxy;
    fastcgi_temp_path {prefix}/fastcgi;
    uwsgi_temp_path {prefix}/uwsgi;
    scgi_temp_path {prefix}/scgi;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:bench:10m;

    server {{
        listen 443 ssl http2;
        server_name {photo_host};
        root {site}/{photo_host};
        location / {{ try_files $uri =404; }}
    }}
    server {{
        listen 443 ssl http2;
        server_name *.{catalog_domain};
        root {site}/$host;
        default_type text/html;
        # Listing pages by their page argument; album pages whatever their query.
        location = /albums {{ try_files /listing/page-$arg_page.html =404; }}
        location /albums/ {{ try_files $uri =404; }}
        location / {{ return 404; }}
    }}
    server {{
        listen 443 ssl http2 default_server;
        server_name {notice_host};
        root {site}/{notice_host};
        default_type application/json;
        location / {{ try_files $uri =404; }}
    }}
}}
"""


def _openssl(*args: str, cwd: Path) -> None:
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_authority(folder: Path) -> tuple[Path, Path, Path]:
    """A CA and a server certificate for every host of the benchmark: (ca, cert, key)."""
    folder.mkdir(parents=True, exist_ok=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "7",
             "-subj", "/CN=fotos-yupoo bench CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    _openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", f"/CN={PHOTO_HOST}", cwd=folder)
    (folder / "server.ext").write_text(
        f"subjectAltName=DNS:{PHOTO_HOST},DNS:*.{CATALOG_DOMAIN},DNS:{NOTICE_HOST}\n"
        "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=critical,digitalSignature\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "server.pem", "-days", "7", "-extfile", "server.ext", cwd=folder)
    return folder / "ca.pem", folder / "server.pem", folder / "server.key"


def mount_hosts(hosts: list[str], folder: Path) -> None:
    """Every benchmark host resolves to the loopback interface (this mount namespace only)."""
    path = folder / "hosts"
    path.write_text("127.0.0.1 localhost\n::1 localhost\n" + "".join(f"127.0.0.1 {h}\n" for h in hosts))
    subprocess.run(["mount", "--bind", str(path), "/etc/hosts"], check=True)


class Nginx:
    """nginx in the foreground as a child of this process, with a generated configuration."""

    def __init__(self, site: Path, cert: Path, key: Path, workers: int) -> None:
        self.prefix = Path(tempfile.mkdtemp(prefix="fy-bench-nginx-"))
        for sub in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            (self.prefix / sub).mkdir()
        self.conf = self.prefix / "nginx.conf"
        self.conf.write_text(NGINX_CONF.format(
            workers=workers, prefix=self.prefix, cert=cert, key=key, site=site, photo_host=PHOTO_HOST,
            catalog_domain=CATALOG_DOMAIN, notice_host=NOTICE_HOST))
        self.process: subprocess.Popen | None = None

    def start(self) -> None:
        subprocess.run(["nginx", "-t", "-q", "-p", str(self.prefix), "-c", str(self.conf)], check=True)
        self.process = subprocess.Popen(["nginx", "-p", str(self.prefix), "-c", str(self.conf)])
        deadline = time.monotonic() + 10
        while not (self.prefix / "nginx.pid").exists():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("nginx did not start: " + self.errors())
            time.sleep(0.05)

    def errors(self) -> str:
        log = self.prefix / "error.log"
        return log.read_text()[-2000:] if log.exists() else ""

    def stop(self) -> None:
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
