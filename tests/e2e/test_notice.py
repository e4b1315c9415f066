"""The notice asked of the maker's server at start-up, shown as a panel in the header."""

from __future__ import annotations

import pytest

from .program import OPTION_PROMPT

UPDATE = "Nova versão 1.4.3 disponível para download,"
NO_NOTICE = None


@pytest.mark.parametrize(
    "answer, shown",
    [
        ({"version": "1.4.2", "warning": ""}, NO_NOTICE),
        ({"version": "1.4.3", "warning": "Manutenção amanhã"}, UPDATE),
        ({"version": "1.4.10", "warning": ""}, "Nova versão 1.4.10 disponível para download,"),
        ({"version": "2.0", "warning": "Manutenção amanhã"}, "Manutenção amanhã"),
        ({"version": "1.5", "warning": "[b]negrito[/] e [#c7383f]vermelho[/]"}, "negrito e vermelho"),
        ({"version": "1.4-beta", "warning": "Manutenção amanhã"}, NO_NOTICE),
        ({"warning": "sem versão"}, NO_NOTICE),
        ("<html>não é JSON</html>", NO_NOTICE),
    ],
    ids=["same", "newer", "newer-by-number", "older-with-warning", "styled-warning",
         "bad-version", "no-version", "not-json"],
)
def test_notice_panel(program, site, tmp_path, answer, shown):
    site.notice = answer
    program.start()
    header = program.expect_text(OPTION_PROMPT)
    assert [r.path for r in site.requested(path_prefix="/api/avisos")] == ["/api/avisos"]
    if shown is None:
        assert "AVISO" not in header
    else:
        assert header.count("AVISO") == 2, "the panel is titled and subtitled AVISO"
        assert shown in header
        assert "[" not in header[header.index("AVISO"):header.rindex("AVISO")]
    if shown == UPDATE:
        assert "https://fotos-yupoo.morvik.dev/" in header
        assert "Manutenção" not in header
    program.send_ctrl_c()
    assert program.wait_exit() == 0


def test_notice_is_skipped_when_the_certificate_is_not_trusted(program, site):
    site.untrusted = True
    site.notice = {"version": "9.9.9", "warning": ""}
    program.start()
    header = program.expect_text(OPTION_PROMPT)
    assert "AVISO" not in header
    program.send_ctrl_c()
    assert program.wait_exit() == 0


def test_notice_server_that_never_answers_delays_start_by_its_time_out(program, site):
    site.notice_hangs = True
    program.start()
    header = program.expect_text(OPTION_PROMPT, timeout=25)
    assert "AVISO" not in header
    program.send_ctrl_c()
    assert program.wait_exit() == 0
