#!/usr/bin/python3
"""Whole-run benchmark of fotos-yupoo beside curl, aria2c and a Python pipeline, over catalogs
served by nginx on the loopback interface. Run through whole_run.sh (it makes the namespaces)."""

from __future__ import annotations

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import catalog as cat
import report
from contenders import MALLOC_TUNED, Bench, Measure
from site_nginx import Nginx, make_authority, mount_hosts

HERE = Path(__file__).resolve().parent


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("exe", type=Path, help="the fotos-yupoo executable")
    parser.add_argument("--photos", type=int, default=2000, help="photos of the main catalogs")
    parser.add_argument("--rounds", type=int, default=3, help="interleaved rounds of every contender")
    parser.add_argument("--scale", default="500,2000,8000", help="catalog sizes of the scaling runs ('' skips)")
    parser.add_argument("--pool", type=int, default=2000, help="distinct photos rendered; larger catalogs repeat them")
    parser.add_argument("--contenders", default="fotos-yupoo,curl,aria2c,python",
                        help="which contenders to run; also fotos-yupoo-tuned (glibc mmap threshold raised)")
    parser.add_argument("--kinds", default="mix,raw", help="main catalogs: mix (orientation mix), raw (no EXIF)")
    parser.add_argument("--wrap", default="", help="command put in front of fotos-yupoo, e.g. 'strace -fc -o F'")
    parser.add_argument("--nginx-workers", type=int, default=1)
    parser.add_argument("--image-bench", type=Path, help="image_bench executable (default: beside the program)")
    parser.add_argument("--results", type=Path, default=HERE / "results.md")
    parser.add_argument("--cache", type=Path, default=HERE / "results" / "cache")
    return parser.parse_args()


def prepare(args, sizes: list[int], site: Path) -> dict[str, cat.Catalog]:
    largest = max([args.photos, *sizes])
    pool = cat.ensure_pool(args.cache, min(args.pool, largest), os.cpu_count() or 1)
    catalogs = {"mix": cat.Catalog(f"mix{args.photos}", "mix", args.photos),
                "raw": cat.Catalog(f"raw{args.photos}", "raw", args.photos)}
    for size in sizes:
        catalogs.setdefault(f"mix{size}", cat.Catalog(f"mix{size}", "mix", size))
    dirs = {kind: cat.ensure_photos(args.cache, kind, largest if kind == "mix" else args.photos, pool)
            for kind in ("mix", "raw")}
    for each in catalogs.values():
        cat.write_site(each, site, dirs[each.kind])
    cat.write_notice(site)
    return catalogs


def run_rounds(bench: Bench, args, main: list[cat.Catalog]) -> tuple[list[Measure], list[Measure]]:
    """Every contender over every main catalog, round by round, the order turning each round.
    After fotos-yupoo's run over the mix catalog: its second run and a bare find."""
    wanted = args.contenders.split(",")
    runners = {"fotos-yupoo": bench.fotos_yupoo, "curl": bench.curl, "aria2c": bench.aria2, "python": bench.python,
               "fotos-yupoo-tuned": lambda each: bench.fotos_yupoo(each, tuned=True)}
    measures, again = [], []
    for round_no in range(args.rounds):
        order = wanted[round_no % len(wanted):] + wanted[:round_no % len(wanted)]
        for each in main:
            for name in order:
                m = runners[name](each)
                measures.append(m)
                print(f"  round {round_no + 1} {each.name:9} {m.contender:14} {m.wall:7.2f} s  cpu {m.cpu:7.2f} s  "
                      f"rss {m.max_rss_mb:6.0f} MB  files {m.files}/{m.photos}", flush=True)
                if name == "fotos-yupoo" and each.kind == "mix":
                    for m2 in (bench.fotos_yupoo_again(each), bench.find(each)):
                        again.append(m2)
                        print(f"  round {round_no + 1} {each.name:9} {m2.contender:14} {m2.wall:7.2f} s  "
                              f"cpu {m2.cpu:7.2f} s", flush=True)
    return measures, again


def image_work(exe: Path, tuned: bool) -> dict[str, dict]:
    """ms per oriented photo and PSNR of each path of make_upright, from image_bench."""
    if not exe.exists():
        print(f"  ! no image_bench at {exe}", file=sys.stderr)
        return {}
    done = subprocess.run([*(MALLOC_TUNED if tuned else []), str(exe), "--benchmark_format=json", "--benchmark_repetitions=3",
                           "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    out = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            path = ("lossless" if "lossless" in entry["run_name"] else "reencoded") + (" malloc-tuned" if tuned else "")
            out[path] = {"ms": entry["real_time"], "cpu_ms": entry["cpu_time"], "psnr_db": entry.get("psnr_db"),
                         "mpix": entry.get("mpix", 2.0)}
    return out


def main() -> int:
    args = arguments()
    if os.environ.get("FY_BENCH_IN_NS") != "1":
        sys.exit("run through bench/whole_run.sh")
    sizes = [int(s) for s in args.scale.split(",") if s]
    load_before = report.load()
    work = Path(tempfile.mkdtemp(prefix="fy-bench-"))
    try:
        site = work / "site"
        catalogs = prepare(args, sizes, site)
        ca, cert, key = make_authority(work / "pki")
        mount_hosts([c.host for c in catalogs.values()] + [cat.PHOTO_HOST, cat.NOTICE_HOST], work)
        nginx = Nginx(site, cert, key, args.nginx_workers)
        nginx.start()
        try:
            return measure_all(args, sizes, catalogs, Bench(work / "runs", args.exe.resolve(), ca, args.wrap.split()), load_before)
        finally:
            nginx.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure_all(args, sizes, catalogs, bench: Bench, load_before) -> int:
    main_catalogs = [catalogs[kind] for kind in args.kinds.split(",")]
    print("warming up (page cache, TLS)", flush=True)
    bench.curl(catalogs["mix"])
    measures, again = run_rounds(bench, args, main_catalogs)
    print("image work (image_bench)", flush=True)
    image_bench = args.image_bench or args.exe.resolve().parent / "bench" / "image_bench"
    images = {**image_work(image_bench, False), **image_work(image_bench, True)}
    scaling = [m for m in measures if m.catalog == catalogs["mix"].name and m.contender in ("fotos-yupoo", "curl")]
    for size in sizes:
        each = catalogs[f"mix{size}"]
        if each.name == catalogs["mix"].name:
            continue
        for run in (bench.fotos_yupoo, bench.curl):
            m = run(each)
            scaling.append(m)
            print(f"  scale {each.name:9} {m.contender:14} {m.wall:7.2f} s  rss {m.max_rss_mb:6.0f} MB  "
                  f"files {m.files}/{m.photos}", flush=True)
    text = report.build(args, catalogs, measures, again, images, scaling, load_before)
    print(text)
    args.results.write_text(text)
    print(f"written {args.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
