import json, subprocess, os
from .site import Photo
from .test_faults import noisy_jpeg, small_disk, DISK_FULL  # noqa

def test_gdb(program, site, small_disk):
    loja = site.catalog("loja")
    variants = [noisy_jpeg(n, size=(320, 240)) for n in range(3)]
    loja.album("5", "Cheio", [Photo(f"k{i}", f"p{i}", variants[i % 3]) for i in range(40)])
    folder = program.use_folder(small_disk)
    real = program.exe
    wrapper = program.folder / "wrap.sh"
    wrapper.write_text(f"#!/bin/sh\nexec gdb -q -batch -ex run -ex 'thread apply all bt' --args {real}\n")
    wrapper.chmod(0o755)
    program.exe = wrapper
    program.run_links("3", folder, [loja.album_url("5")])
    program.output_for(20)
    print(program.text()[-12000:])
