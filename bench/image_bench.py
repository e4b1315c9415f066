#!/usr/bin/python3
"""Pillow on the photos that image_bench writes: decode, transpose, encode at quality 75 (what a
Pillow-based program stores), in ms per photo, and PSNR against the ideal turn."""
import io
import math
import os
import sys
import time

from PIL import Image, ImageChops, ImageStat

TURNS = {6: Image.Transpose.ROTATE_270, 8: Image.Transpose.ROTATE_90}
ROUNDS = 20


def psnr(a, b):
    diff = ImageChops.difference(a, b)
    mse = sum(v * v for v in ImageStat.Stat(diff).rms) / 3
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def upright(data, orientation):
    image = Image.open(io.BytesIO(data)).convert("RGB").transpose(TURNS[orientation])
    out = io.BytesIO()
    image.save(out, "JPEG", quality=75)
    return out.getvalue()


def main():
    folder = os.environ.get("FY_BENCH_DIR", "/tmp/fy-image-bench")
    for orientation, turn in TURNS.items():
        path = os.path.join(folder, f"orientation{orientation}.jpg")
        if not os.path.exists(path):
            sys.exit(f"{path} missing: run image_bench first")
        with open(path, "rb") as f:
            data = f.read()
        start = time.perf_counter()
        for _ in range(ROUNDS):
            stored = upright(data, orientation)
        ms = (time.perf_counter() - start) * 1000 / ROUNDS
        ideal = Image.open(io.BytesIO(data)).convert("RGB").transpose(turn)
        quality = psnr(Image.open(io.BytesIO(stored)).convert("RGB"), ideal)
        print(f"pillow orientation {orientation}: {ms:.1f} ms/photo, PSNR {quality:.2f} dB")


if __name__ == "__main__":
    main()
