import subprocess, time
def test_curl(site, authorities, tmp_path):
    loja = site.catalog("loja", per_page=1)
    loja.album("1", "A", 2); loja.album("2", "B", 1)
    site.fault("https://loja.x.yupoo.com/albums/2", __import__("e2e.site").site.Fault("status", times=1, status=503, retry_after="1"))
    ca = str(authorities[0].ca_cert)
    out = subprocess.run(["curl", "-sS", "-i", "--cacert", ca, "https://loja.x.yupoo.com//albums?tab=gallery&page=1", "https://loja.x.yupoo.com/albums/2?uid=1", "https://loja.x.yupoo.com/albums/2?uid=1", "https://photo.yupoo.com/loja/k1x1/i1x1.jpg", "-o", "/dev/null", "https://fotos-yupoo.morvik.dev/api/avisos"], capture_output=True, text=True, errors="replace")
    print(out.stdout, out.stderr)
    site.untrusted = True
    out2 = subprocess.run(["curl", "-sS", "--cacert", ca, "https://loja.x.yupoo.com/albums/1"], capture_output=True, text=True, errors="replace")
    print(out2.returncode, out2.stderr)
    print(site.requests)
    assert 0
