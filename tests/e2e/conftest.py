"""Session-wide test CA and album site; a fresh site configuration and program folder per test."""

from __future__ import annotations

import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

import pytest

from .program import Program
from .site import Site, SiteServer, all_hosts, server_context


@dataclass
class Authority:
    ca_cert: Path
    server_cert: Path
    server_key: Path


def _openssl(*args: str, cwd: Path) -> None:
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_authority(folder: Path, name: str) -> Authority:
    """A CA and a server certificate it signs, valid for every host of the tests."""
    folder.mkdir(parents=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
             "-subj", f"/CN={name}", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    _openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr",
             "-subj", f"/CN={all_hosts()[0]}", cwd=folder)
    sans = ",".join(f"DNS:{host}" for host in all_hosts())
    (folder / "server.ext").write_text(
        f"subjectAltName={sans}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
        "keyUsage=critical,digitalSignature\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.pem", "-days", "30", "-extfile", "server.ext",
             cwd=folder)
    return Authority(folder / "ca.pem", folder / "server.pem", folder / "server.key")


@pytest.fixture(scope="session")
def authorities(tmp_path_factory) -> tuple[Authority, Authority]:
    root = tmp_path_factory.mktemp("pki")
    return make_authority(root / "trusted", "fotos-yupoo test CA"), make_authority(
        root / "untrusted", "unknown CA")


@pytest.fixture(scope="session")
def site_server(authorities):
    if os.environ.get("FY_E2E_IN_NS") != "1":
        pytest.exit("run the end-to-end tests through tests/e2e/run_e2e.sh", returncode=2)
    trusted, untrusted = authorities
    server = SiteServer(server_context(str(trusted.server_cert), str(trusted.server_key)),
                        server_context(str(untrusted.server_cert), str(untrusted.server_key)))
    server.start()
    yield server
    server.site.released.set()
    server.shutdown()
    server.server_close()


@pytest.fixture
def site(site_server) -> Site:
    fresh = Site()
    site_server.site = fresh
    yield fresh
    fresh.released.set()


@pytest.fixture
def program(tmp_path, authorities, site) -> Program:
    exe = os.environ.get("FY_EXE")
    if not exe:
        pytest.exit("FY_EXE is not set: run through tests/e2e/run_e2e.sh", returncode=2)
    prog = Program(tmp_path, Path(exe), authorities[0].ca_cert)
    yield prog
    prog.close()
