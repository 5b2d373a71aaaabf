"""The README's "From Python" examples, run as they stand: each prints what
the README shows under it, and the first draws the figure shown; the Dask one
on a LocalCluster in place of the cluster's address."""

from __future__ import annotations

import contextlib
import io
import os
import re

import pytest

from conftest import SOURCE


def section_blocks(section: str) -> list[tuple[str, str]]:
    """The fenced blocks of a section of the README, as (language, text)."""
    text = (SOURCE / "README.md").read_text(encoding="utf-8")
    start = text.index(f"\n## {section}\n")
    end = text.find("\n## ", start + 1)
    return re.findall(r"^```(\w*)\n(.*?)^```$", text[start:end], flags=re.MULTILINE | re.DOTALL)


def test_the_example_prints_what_the_readme_shows_and_draws_its_figure(tmp_path, monkeypatch):
    blocks = section_blocks("From Python")
    (code_kind, code), (output_kind, output) = blocks[0], blocks[1]
    assert (code_kind, output_kind) == ("python", "")
    # The example names its picture and its figure from the source tree's
    # top; here it draws into a scratch tree that holds the picture.
    picture = re.search(r'"(tests/data/realpictures/[^"]+)"', code).group(1)
    figure = re.search(r'"(docs/[^"]+\.png)"', code).group(1)
    (tmp_path / picture).parent.mkdir(parents=True)
    (tmp_path / picture).symlink_to(SOURCE / picture)
    (tmp_path / "docs").mkdir()
    monkeypatch.chdir(tmp_path)
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(code, "README.md", "exec"), {"__name__": "__readme__"})
    assert printed.getvalue() == output
    drawn = tmp_path / figure
    assert drawn.stat().st_size > 0 and (SOURCE / figure).exists()
    assert drawn.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert os.path.getsize(SOURCE / figure) < 200_000


def test_the_dask_example_prints_what_the_readme_shows(monkeypatch):
    distributed = pytest.importorskip("distributed")
    (code_kind, code), (output_kind, output) = section_blocks("From Python")[2:4]
    assert (code_kind, output_kind) == ("python", "")
    address = 'Client("tcp://scheduler:8786")'
    assert address in code
    local = "Client(LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None))"
    monkeypatch.chdir(SOURCE)  # it reads the pictures the tests keep, and writes nothing
    printed = io.StringIO()
    namespace = {"__name__": "__readme__", "LocalCluster": distributed.LocalCluster}
    with contextlib.redirect_stdout(printed):
        exec(compile(code.replace(address, local), "README.md", "exec"), namespace)
    namespace["client"].close()
    namespace["client"].cluster.close()
    assert printed.getvalue() == output
