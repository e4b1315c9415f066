"""The link dialogues: what each answer prints, and which links the run then fetches."""

from __future__ import annotations

import pytest

from .program import AGAIN_QUESTION, CATALOG_INTRO, LINKS_INTRO

INVALID = "ultimo link não considerado, link inválido!"
NEED_HTTPS = 'lembre-se de colocar "https://"'
USE_3_OR_4 = "use a 3 ou 4 opção para baixar categorias"
NOTHING_AFTER_COM = ('não pode haver nada após ".com", exemplo de link válido: '
                     '"https://_____.x.yupoo.com/"')
EMPTY_OK = "insira pelo menos um link antes de iniciar!"
EMPTY_DEL = "insira pelo menos um link antes de remover!"
REMOVED = "último link removido!"
# Every text the dialogue may print after an answer; an accepted link prints none of them.
ANY_MESSAGE = ("link inválido", "removido", "insira pelo menos")
END = object()  # the answer that ends the dialogue

LOJA = "https://loja.x.yupoo.com"
OTHER_HOST = "https://somehost.example"

DIALOGUES = {
    "list": (
        "3",
        [
            ("ok", EMPTY_OK),
            ("del", EMPTY_DEL),
            (f"{LOJA}/albums/1?uid=1", None),
            (f"{LOJA}/albums/2?uid=1", None),
            # Already listed: kept once, so the "del" below removes album 2, not this copy.
            (f"{LOJA}/albums/1?uid=1", None),
            ("del", REMOVED),
            ("http://loja.x.yupoo.com/albums/2?uid=1", NEED_HTTPS),
            (f"{OTHER_HOST}/photos/loja/albums/12", None),
            ("OK", "lembre-se de inserir apenas catálogos do site Yupoo!"),
            ("ok", END),
        ],
        ["/albums/1?uid=1", "/albums/12"],
    ),
    "catalog": (
        "1",
        [
            (f"{LOJA}/categories/7", USE_3_OR_4),
            ("http://loja.x.yupoo.com", NEED_HTTPS),
            (f"{LOJA}/albums?tab=gallery", NOTHING_AFTER_COM),
            (LOJA, END),
        ],
        ["/albums/1?uid=1", "/albums/12?uid=1", "/albums/2?uid=1"],
    ),
    "catalog-from-photos-path": (
        "2",
        [
            (f"{OTHER_HOST}/photos/loja/", INVALID),
            (f"{OTHER_HOST}/photos/loja/albums", END),
        ],
        ["//albums/1?uid=1", "//albums/12?uid=1", "//albums/2?uid=1"],
    ),
}


@pytest.mark.parametrize("name", DIALOGUES)
def test_link_dialogue(program, site, tmp_path, name):
    option, steps, fetched = DIALOGUES[name]
    loja = site.catalog("loja")
    for album_id in ("1", "2", "12"):
        loja.album(album_id, f"Album {album_id}", photos=1)
    folder = program.use_folder(tmp_path / "fotos")
    program.start()
    program.choose_option(option)
    program.confirm_folder(folder)
    program.expect_text(CATALOG_INTRO if option in "12" else LINKS_INTRO)
    program.expect_link_prompt()
    for answer, message in steps:
        program.answer(answer)
        if message is END:
            break
        if message is not None:
            program.expect_text(message)
            before = program.expect_regex(r"(?m)^link\b")
        else:
            before = program.expect_regex(r"(?m)^link\b")
            assert not any(text in before for text in ANY_MESSAGE), f"{answer!r} printed: {before}"
    program.expect_text("Concluído! Imagens salvas no diretório", timeout=30)
    program.expect_text(AGAIN_QUESTION)
    program.answer("n")
    assert program.wait_exit() == 0

    assert sorted(r.path for r in site.requested(loja.host, "/albums/")) == sorted(fetched)
    saved = sorted(p.name for p in (folder / "fotos_yupoo" / "loja" / "albuns").iterdir())
    assert saved == sorted(f"Album {path.split('/')[-1].split('?')[0]}" for path in fetched)
