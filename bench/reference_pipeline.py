#!/usr/bin/python3
"""A plain Python downloader to compare with: aiohttp with 120 requests in flight; a photo whose
EXIF holds an Orientation tag is decoded, turned with ImageOps.exif_transpose and saved at quality
75 (Pillow releases the GIL, so that work runs on a thread pool); other bytes are stored as-is.
Usage: reference_pipeline.py LINKS_FILE OUT_FOLDER CA_FILE"""

import asyncio
import io
import os
import ssl
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import aiohttp
from PIL import Image, ImageOps

IN_FLIGHT = 120
ORIENTATION = 0x0112


def store(data: bytes, path: Path) -> None:
    image = Image.open(io.BytesIO(data))
    exif = image.getexif()
    if ORIENTATION in exif:
        upright = ImageOps.exif_transpose(image)
        kept = upright.getexif()
        kept.pop(ORIENTATION, None)  # exif_transpose keeps a value of 1
        out = io.BytesIO()
        upright.convert("RGB").save(out, "JPEG", quality=75, exif=kept.tobytes())
        data = out.getvalue()
    path.write_bytes(data)


async def fetch(session, gate, pool, url: str, path: Path) -> None:
    async with gate:
        for attempt in range(3):
            try:
                async with session.get(url) as response:
                    response.raise_for_status()
                    data = await response.read()
                break
            except aiohttp.ClientError:
                if attempt == 2:
                    raise
    await asyncio.get_running_loop().run_in_executor(pool, store, data, path)


async def main(links: list[str], out: Path, ca: str) -> None:
    context = ssl.create_default_context(cafile=ca)
    gate = asyncio.Semaphore(IN_FLIGHT)
    connector = aiohttp.TCPConnector(ssl=context, limit=IN_FLIGHT)
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        async with aiohttp.ClientSession(connector=connector) as session:
            await asyncio.gather(*(fetch(session, gate, pool, url, out / url.rsplit("/", 1)[1]) for url in links))


if __name__ == "__main__":
    links_file, out_folder, ca_file = sys.argv[1:4]
    asyncio.run(main(Path(links_file).read_text().split(), Path(out_folder), ca_file))
