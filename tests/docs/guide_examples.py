#!/usr/bin/env python3
"""Runs the small examples the user's guides build from nothing, as written,
and checks that the programs give what the guides quote.

    guide_examples.py <bin dir> <source tree>
    guide_examples.py --installed <cmake> <build dir>

In every guide of docs/ (the engine's, whose own path is run by
guide_steps.py, and the worked examples, run by guide_commands, aside), a
section (from one <h2> to the next) that holds blocks of these kinds is run
in a scratch folder of its own, block by block in the guide's order:
  <pre class="file" title="NAME">  the whole of a file the reader types: written
                        as shown into the folder;
  <pre class="run">     command lines, run by the shell with the suite's bin
                        folder first on PATH, each in the folder the line before
                        went to (the section's folder first, which holds a copy
                        of examples/ as the folder a reader starts from does;
                        /tmp/ stands for a scratch folder of the section);
                        each must end with status 0;
  <pre class="output">  what the guide says the program shows: its lines (trailing
                        blanks and blank lines left aside) must stand together,
                        in order, on the screen of a command run so far or in a
                        text file of the folder the last command ran in.
The windowed programs run on the headless backend (TESSIVAL_KIT=script) with
the clicks the guide tells its reader to make, from the table ANSWERS.
Every path into examples/ that a guide or a page of the editor's manual names
must stand in the examples beside them, and none may lead into tests/.
A section without a run shows the files of the bundled examples: each of its
file blocks must be the file of that name in a folder of examples/, byte for
byte but for the newlines at its end.
A guide whose sections hold none of these is passed over; the run fails when
no guide holds one. The scratch folders are removed.
With --installed, the build is first installed into a scratch prefix
(cmake --install) and the guides, examples and programs of that copy are
used: a guide that leans on a file of the source tree fails.
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The quote comparison and the text files of a folder, as the worked examples' check has them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "suite"))
from readme_commands import folder_texts, install_copy, quote_found  # noqa: E402

# The clicks of the guides' own examples, by program: one line of the kit's
# script each ("Kenavo !" closes the indexer's last box).
ANSWERS = {"vantrelix": ["button 3"]}

BLOCK = re.compile(r'<pre class="(file|run|output)"(?: title="([^"]*)")?>(.*?)</pre>', re.S)


def sections(text):
    """The sections of a guide after its first heading, the worked example left out."""
    parts = re.split(r"(?=<h2[ >])", text)
    return [p for p in parts[1:] if not p.startswith("<h2>Worked example</h2>")]


def run_section(name, heading, blocks, bin_dir, source, scratch):
    work = tempfile.mkdtemp(dir=scratch)
    cfg = tempfile.mkdtemp(dir=scratch)
    tmp = tempfile.mkdtemp(dir=scratch)
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"))
    where = os.path.join(cfg, "where")
    cwd = work
    script = os.path.join(cfg, "answers.script")
    env = dict(os.environ, HOME=cfg, XDG_CONFIG_HOME=cfg, TESSIVAL=cfg, TARQUIL=cfg, TESSIVAL_KIT="script",
               TESSIVAL_KIT_SCRIPT=script, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    screen = []
    for kind, title, body in blocks:
        text = html.unescape(body)
        if text.startswith("\n"):
            text = text[1:]
        if kind == "file":
            with open(os.path.join(cwd, title), "w", encoding="utf-8") as f:
                f.write(text if text.endswith("\n") else text + "\n")
        elif kind == "run":
            for line in (l.strip() for l in text.splitlines()):
                if not line:
                    continue
                programs = [w for w in re.split(r"[\s&;|]+", line) if w in ANSWERS]
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join(ANSWERS[programs[-1]] if programs else []) + "\n")
                command = line.replace("/tmp/", tmp + "/")
                r = subprocess.run(["sh", "-c", command + ' && pwd > "$0"', where], cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True)
                if r.returncode != 0:
                    print(f"docs/{name}.html, {heading}: '{line}' ended with the status {r.returncode}:\n{r.stdout}")
                    return False
                with open(where, encoding="utf-8") as f:
                    cwd = f.read().strip()
                screen.append(r.stdout)
        elif not quote_found(text, screen + folder_texts(cwd)):
            print(f"docs/{name}.html, {heading}: neither the screen nor a file holds the output it quotes:\n{text}")
            return False
    return True


def shown_example(name, heading, title, body, source):
    """Whether a file a guide shows is, byte for byte, the file of that name in a bundled example."""
    examples = os.path.join(source, "examples")
    paths = [os.path.join(examples, d, title) for d in sorted(os.listdir(examples))
             if os.path.isfile(os.path.join(examples, d, title))]
    if not paths:
        print(f"docs/{name}.html, {heading}: shows a file {title} that no example folder holds")
        return False
    text = html.unescape(body)
    if text.startswith("\n"):
        text = text[1:]
    with open(paths[0], encoding="utf-8") as f:
        if f.read().rstrip("\n") != text.rstrip("\n"):
            print(f"docs/{name}.html, {heading}: the {title} it shows is not {os.path.relpath(paths[0], source)}")
            return False
    return True


# A path a guide gives into the bundled examples, and one into the source tree's tests.
EXAMPLE_PATH = re.compile(r"(?<![\w/.])examples/[\w.-]+(?:/[\w.-]+)*")
TEST_PATH = re.compile(r"(?<![\w/.])tests/[\w.-]+(?:/[\w.-]+)*")


def paths_stand(name, text, source):
    """Whether every examples/... path a guide names is in the examples beside it, and no path leads into tests/
    (the fixtures of the source tree, which an installed copy lacks)."""
    text = html.unescape(re.sub(r"<[^>]*>", "", text))
    for m in TEST_PATH.finditer(text):
        print(f"{name}: names {m.group(0)}, a file of the source tree's tests that an installed copy lacks")
        return False
    for m in EXAMPLE_PATH.finditer(text):
        path = m.group(0).rstrip(".")
        if not os.path.exists(os.path.join(source, path)):
            print(f"{name}: names {path}, which the bundled examples do not hold")
            return False
    return True


def main():
    scratch = tempfile.mkdtemp(prefix="guide_examples_", dir=os.environ.get("TMPDIR"))
    try:
        if sys.argv[1] == "--installed":
            bin_dir, source = install_copy(sys.argv[2], sys.argv[3], scratch)
        else:
            bin_dir, source = os.path.abspath(sys.argv[1]), sys.argv[2]
        docs = os.path.join(source, "docs")
        checked = 0
        pages = [os.path.join(docs, f) for f in sorted(os.listdir(docs)) if f.endswith(".html")]
        manual = os.path.join(docs, "scrivel_htman")
        pages += [os.path.join(manual, f) for f in sorted(os.listdir(manual)) if f.endswith(".htm")]
        for page in pages:
            with open(page, encoding="utf-8") as f:
                if not paths_stand(os.path.relpath(page, source), f.read(), source):
                    return 1
        for name in sorted(f[:-5] for f in os.listdir(docs) if f.endswith(".html") and f != "tessicon.html"):
            with open(os.path.join(docs, name + ".html"), encoding="utf-8") as f:
                text = f.read()
            for sec in sections(text):
                blocks = BLOCK.findall(sec)
                heading = re.sub(r"<[^>]*>", "", sec[:sec.find("</h2>")])
                if not any(k == "run" for k, _, _ in blocks):
                    for kind, title, body in blocks:
                        if kind == "file":
                            if not shown_example(name, heading, title, body, source):
                                return 1
                            checked += 1
                    continue
                if not run_section(name, heading, blocks, bin_dir, source, scratch):
                    return 1
                checked += 1
        print(f"{checked} example(s) and example file(s) of the guides checked")
        return 0 if checked else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
