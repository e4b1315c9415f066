"""The frame of the dialogue: menu, save folder, interrupts, end of input, a run's two endings."""

from __future__ import annotations

import os
import re
import time

import pytest

from .program import AGAIN_QUESTION, CATALOG_INTRO, FOLDER_QUESTION, LINKS_INTRO, OPTION_PROMPT

LOG_LINE = re.compile(r"^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - INFO - ")
NO_ITEMS = "não encontrado imagens no álbum, link potencialmente inválido!"
INVALID_CHOICE = "Por favor, selecione uma das opções disponíveis"


def wait_for_log(program, text: str, seconds: float = 5.0) -> str:
    deadline = time.monotonic() + seconds
    while text not in program.log() and time.monotonic() < deadline:
        time.sleep(0.05)
    return program.log()


@pytest.mark.parametrize(
    "answers, option, text, intro",
    [
        ([""], "3", "Baixando todas as fotos dos álbuns selecionados!", LINKS_INTRO),
        (["5", "x", ""], "3", "Baixando todas as fotos dos álbuns selecionados!", LINKS_INTRO),
        (["1"], "1", "Baixando todas as fotos do catálogo!", CATALOG_INTRO),
        (["0", "2"], "2", "Baixando todas as fotos principais do catálogo!", CATALOG_INTRO),
        (["4"], "4", "Baixando todas as fotos principais dos álbuns selecionados!", LINKS_INTRO),
    ],
    ids=["enter", "refused-then-enter", "one", "refused-then-two", "four"],
)
def test_option_prompt(program, site, tmp_path, answers, option, text, intro):
    folder = program.use_folder(tmp_path / "fotos")
    program.start()
    for answer in answers[:-1]:
        program.choose_option(answer)
        program.expect_text(INVALID_CHOICE)
    program.choose_option(answers[-1])
    program.confirm_folder(folder)
    program.expect_text(f"Opção {option} selecionada: {text}")
    program.expect_text(intro)


def test_first_start_asks_for_a_folder_and_remembers_it(program, site, tmp_path):
    folder = tmp_path / "novas" / "Fotos de Ação"
    program.start()
    program.choose_option("")
    program.choose_first_folder(folder)
    program.expect_text("Opção 3 selecionada")
    program.expect_link_prompt()
    program.send_ctrl_c()
    assert program.wait_exit() == 0

    assert folder.is_dir()
    escaped = str(folder).replace("Ação", "A\\u00e7\\u00e3o")
    assert program.config() == '{"path_to_save": "' + escaped + '"}'
    log = program.log()
    assert "\n" not in log.replace("\r\n", ""), "run log lines must end in CRLF"
    lines = log.split("\r\n")
    assert [LOG_LINE.sub("", line) for line in lines[:2]] == ["start v1.4.2", str(folder)]
    assert all(LOG_LINE.match(line) for line in lines[:2])

    config_before = program.config_path.stat().st_mtime_ns
    program.start()
    program.choose_option("")
    program.expect_text(f"Diretório padrão: {folder}")
    program.expect_text(FOLDER_QUESTION)
    program.answer("sim")
    program.expect_text("Digite apenas S e N")
    program.expect_text(FOLDER_QUESTION)
    program.answer("")
    program.expect_text("Opção 3 selecionada")
    program.send_ctrl_c()
    assert program.wait_exit() == 0
    assert program.config_path.stat().st_mtime_ns == config_before
    assert program.log().count("start v1.4.2") == 2


def test_no_answer_at_the_folder_question_chooses_a_new_folder(program, site, tmp_path):
    old = program.use_folder(tmp_path / "antiga")
    new = tmp_path / "nova"
    program.start()
    program.choose_option("")
    program.expect_text(FOLDER_QUESTION)
    program.answer("n")
    program.choose_first_folder(new)
    program.expect_text("Opção 3 selecionada")
    program.send_ctrl_c()
    assert program.wait_exit() == 0
    assert program.config() == '{"path_to_save": "' + str(new) + '"}'
    assert str(old) not in program.log()


def reach_option_prompt(program, folder):
    program.expect_text(OPTION_PROMPT)


def reach_folder_question(program, folder):
    program.choose_option("")
    program.expect_text(FOLDER_QUESTION)


def reach_link_prompt(program, folder):
    program.choose_option("")
    program.confirm_folder(folder)
    program.expect_text(LINKS_INTRO)
    program.expect_link_prompt()


STAGES = [reach_option_prompt, reach_folder_question, reach_link_prompt]


@pytest.mark.parametrize("reach", STAGES, ids=lambda f: f.__name__)
def test_ctrl_c_clears_the_screen_and_exits_0(program, site, tmp_path, reach):
    folder = program.use_folder(tmp_path / "fotos")
    program.start()
    reach(program, folder)
    mark = program.send_ctrl_c()
    assert program.wait_exit() == 0
    assert program.cleared_since(mark)


@pytest.mark.parametrize("reach", STAGES, ids=lambda f: f.__name__)
def test_end_of_input_exits_1(program, site, tmp_path, reach):
    folder = program.use_folder(tmp_path / "fotos")
    program.start()
    reach(program, folder)
    program.send_eof()
    assert program.wait_exit() == 1


def test_failed_run_shows_the_error_logs_the_entry_and_idles(program, site, tmp_path):
    loja = site.catalog("loja")
    loja.album("7", "Sem fotos", photos=0)
    program.use_folder(tmp_path / "fotos")
    program.run_links("3", tmp_path / "fotos", [loja.album_url("7")])
    program.expect_text(NO_ITEMS)

    log = wait_for_log(program, "\r\n-\r\n")
    entry = log[log.index("albums: "):]
    parts = entry.split("\r\n\r\n")
    assert parts[0] == "albums: {}"
    trace = parts[1].split("\r\n")
    assert NO_ITEMS in trace[-1]
    assert parts[2] == "-\r\n"
    for line in log[: log.index("albums: ")].splitlines():
        assert LOG_LINE.match(line), line

    program.output_for(1.5)
    assert program.child.isalive(), "the program should idle after a failed run"
    mark = program.send_ctrl_c()
    assert program.wait_exit() == 0
    assert program.cleared_since(mark)


@pytest.mark.parametrize("again", ["n", ""], ids=["no", "yes"])
def test_successful_run_saves_the_album_and_offers_to_run_again(program, site, tmp_path, again):
    loja = site.catalog("loja")
    album = loja.album("101", "Camisa Azul", photos=2)
    folder = program.use_folder(tmp_path / "fotos")
    program.run_links("3", folder, [loja.album_url("101")])
    program.expect_text(
        f"Concluído! Imagens salvas no diretório {folder}, na pasta chamada fotos_yupoo.")
    program.expect_regex(r"Tempo gasto: \d+\.\d\d?\b")
    program.expect_text(AGAIN_QUESTION)

    album_folder = folder / "fotos_yupoo" / "loja" / "albuns" / "Camisa Azul"
    for photo in album.photos:
        assert (album_folder / f"{photo.id}.jpeg").read_bytes() == photo.data
    shortcut = folder / "fotos_yupoo" / "loja" / "categorias" / "sem categoria" / "Camisa Azul.lnk"
    assert shortcut.is_symlink() and shortcut.resolve() == album_folder.resolve()
    assert not os.readlink(shortcut).startswith("/"), "the shortcut should be relative"

    pages = site.requested(loja.host, "/albums/101")
    assert [r.path for r in pages] == ["/albums/101?uid=1"]
    assert "Chrome/101.0.4951.54" in pages[0].headers["user-agent"]
    assert pages[0].headers["referer"] == "https://yupoo.com/"

    mark = len(program.raw)
    program.answer(again)
    if again == "n":
        assert program.wait_exit() == 0
        assert not program.cleared_since(mark)
    else:
        program.expect_text(OPTION_PROMPT)
        assert len(site.requested(path_prefix="/api/avisos")) == 2
        program.send_ctrl_c()
        assert program.wait_exit() == 0
