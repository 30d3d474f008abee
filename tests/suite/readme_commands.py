#!/usr/bin/env python3
"""Runs the commands of a README as written, from a copy of its example.

    readme_commands.py <bin dir> <example folder>
    readme_commands.py --main <bin dir> <source tree> <answers table>
    readme_commands.py --guides <bin dir> <source tree> <answers table>
    readme_commands.py --installed-guides <cmake> <build dir> <answers table>

An example folder is copied into a scratch folder; every line of its
README's fenced blocks is run there by the shell with the suite's bin folder
first on PATH; each must end with status 0 and every output file the README
names in backticks must then exist.

With --guides, the worked examples of the user's guides (docs/*.html, the
engine's first, since the others start from the folder it refines) are run
line by line as written, in the folder the line before went to, /tmp/
standing for a scratch folder, with the same answers; every file a guide's
worked example names must then exist in the folder its last line ran in, and
every output it quotes (<pre class="output">) must stand, line by line with
trailing blanks and blank lines left aside, on the screen of its commands or
in a text file of that folder.

With --installed-guides <cmake> <build dir> <answers table>, the same from a
copy of the build installed into a scratch prefix (cmake --install): the
guides and examples of its share/tessival, the programs of its bin, so that
a guide that leans on the source tree fails.

With --main, the fenced commands of the suite's README.md are run from a
scratch copy of the source tree's layout: examples/ copied, build/release/bin
the suite's bin folder, and build/examples/sic_zn the refined example that
scripts/run_example leaves there. The windowed programs run on the headless
backend with the answers of the table beside this script; the table names
the commands that are not run and why. The scratch folder is removed.
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile


def fenced_lines(text):
    lines, inside = [], False
    for line in text.splitlines():
        if line.startswith("```"):
            inside = not inside
        elif inside and line.strip():
            lines.append(line.strip())
    return lines


def main():
    bin_dir, example = sys.argv[1], sys.argv[2]
    with open(os.path.join(example, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    commands = fenced_lines(readme)
    if not commands:
        print("no command in the README of " + example)
        return 1
    inputs = set(os.listdir(example))
    named = set(re.findall(r"`([A-Za-z0-9_.]+\.[a-z]+)`", readme))
    scratch = tempfile.mkdtemp(prefix="readme_", dir=os.environ.get("TMPDIR"))
    try:
        work = os.path.join(scratch, os.path.basename(example.rstrip("/")))
        shutil.copytree(example, work)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        for c in commands:
            r = subprocess.run(["sh", "-c", c], cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if r.returncode != 0:
                print(f"'{c}' ended with the status {r.returncode}:\n{r.stdout}")
                return 1
        missing = sorted(n for n in named - inputs if not os.path.exists(os.path.join(work, n)))
        if missing:
            print("files the README names but the run did not write: " + ", ".join(missing))
            return 1
        print(f"{len(commands)} command(s) of {example}/README.md ran")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def answers_table(path):
    answers, skips, expects = {}, {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition(":")
            if key.startswith("skip "):
                skips[key[5:].strip()] = value.strip()
            elif key.startswith("expect "):
                expects[key[7:].strip()] = value.split()
            else:
                answers[key.strip()] = value.strip().split("|")
    return answers, skips, expects


def main_readme(bin_dir, source, table):
    bin_dir = os.path.abspath(bin_dir)
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        commands = fenced_lines(f.read())
    answers, skips, expects = answers_table(table)
    scratch = tempfile.mkdtemp(prefix="readme_main_", dir=os.environ.get("TMPDIR"))
    try:
        shutil.copytree(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        os.makedirs(os.path.join(scratch, "build", "release"))
        os.symlink(os.path.abspath(bin_dir), os.path.join(scratch, "build", "release", "bin"))
        cfg = os.path.join(scratch, "cfg")
        os.makedirs(cfg)
        env = dict(os.environ, TESSIVAL_KIT="script", TESSIVAL=cfg, TARQUIL=cfg, XDG_CONFIG_HOME=cfg, HOME=cfg)
        # What scripts/run_example leaves: the example refined in build/examples/sic_zn.
        job = os.path.join(scratch, "build", "examples", "sic_zn")
        shutil.copytree(os.path.join(source, "examples", "sic_zn"), job)
        r = subprocess.run([os.path.join(bin_dir, "tessicon"), "sic_zn", "sic_zn"], cwd=job, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            print("the refinement of the example failed:\n" + r.stdout)
            return 1
        ran = 0
        for c in commands:
            first = c.split()[0]
            if first in skips:
                print(f"not run: '{c}' ({skips[first]})")
                continue
            programs = [w for w in re.split(r"[\s&;]+", c) if os.path.basename(w) in answers]
            if not programs:
                print(f"'{c}' starts no program of the answers table")
                return 1
            script = os.path.join(scratch, "answers.script")
            with open(script, "w", encoding="utf-8") as f:
                f.write("\n".join(answers[os.path.basename(programs[-1])]) + "\n")
            log = os.path.join(scratch, "kit.log")
            run_env = dict(env, TESSIVAL_KIT_SCRIPT=script, TESSIVAL_KIT_LOG=log)
            r = subprocess.run(["sh", "-c", c], cwd=scratch, env=run_env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if r.returncode != 0:
                kit_log = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
                print(f"'{c}' ended with the status {r.returncode}:\n{r.stdout}\n{kit_log}")
                return 1
            missing = [p for p in expects.get(os.path.basename(programs[-1]), [])
                       if not os.path.exists(os.path.join(scratch, p))]
            if missing:
                print(f"'{c}' did not write " + ", ".join(missing))
                return 1
            ran += 1
        print(f"{ran} command(s) of README.md ran")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def guide_blocks(text):
    """The command lines of a guide's worked example and the file names it gives."""
    at = text.find("<h2>Worked example</h2>")
    if at < 0:
        return [], set(), []
    section = text[at:]
    lines = []
    for block in re.findall(r"<pre>(.*?)</pre>", section, re.S):
        lines += [html.unescape(l).strip() for l in block.splitlines() if l.strip()]
    named = {n for n in re.findall(r"<code>([A-Za-z0-9_.]+\.[a-z]+)</code>", section)}
    quotes = [html.unescape(b) for b in re.findall(r'<pre class="output">(.*?)</pre>', section, re.S)]
    return lines, named, quotes


def quoted_lines(text):
    """The lines of a text as a quote is compared: trailing blanks cut, blank lines left out."""
    return [l.rstrip() for l in text.splitlines() if l.strip()]


def quote_found(quote, texts):
    """Whether the lines of a quote stand, in order and together, in one of the texts."""
    want = quoted_lines(quote)
    for text in texts:
        have = quoted_lines(text)
        if any(have[i:i + len(want)] == want for i in range(len(have) - len(want) + 1)):
            return True
    return False


def folder_texts(folder):
    """The files of a folder that read as text."""
    texts = []
    for n in sorted(os.listdir(folder)):
        p = os.path.join(folder, n)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                data = f.read()
            if b"\0" not in data:
                texts.append(data.decode("utf-8", "replace"))
    return texts


def install_copy(cmake, build, scratch):
    """Installs the build into <scratch>/prefix as a user does; returns its bin folder and its data folder
    (share/tessival: the guides under docs/, the examples under examples/, as in the source tree)."""
    prefix = os.path.join(scratch, "prefix")
    r = subprocess.run([cmake, "--install", build, "--prefix", prefix], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"cmake --install {build} --prefix {prefix} ended with the status {r.returncode}:\n"
                           + r.stdout)
    return os.path.join(prefix, "bin"), os.path.join(prefix, "share", "tessival")


def installed_guides(cmake, build, table):
    """The worked examples of the guides as an installed copy holds them, run with its programs only."""
    scratch = tempfile.mkdtemp(prefix="installed_guides_", dir=os.environ.get("TMPDIR"))
    try:
        bin_dir, data = install_copy(cmake, build, scratch)
        return guides(bin_dir, data, table)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def guides(bin_dir, source, table):
    bin_dir = os.path.abspath(bin_dir)
    answers, _, _ = answers_table(table)
    docs = os.path.join(source, "docs")
    names = sorted(f[:-5] for f in os.listdir(docs) if f.endswith(".html"))
    names.sort(key=lambda n: n != "tessicon")
    scratch = tempfile.mkdtemp(prefix="guides_", dir=os.environ.get("TMPDIR"))
    try:
        shutil.copytree(os.path.join(source, "examples"), os.path.join(scratch, "examples"))
        tmp = os.path.join(scratch, "tmp")
        os.makedirs(tmp)
        cfg = os.path.join(scratch, "cfg")
        os.makedirs(cfg)
        env = dict(os.environ, TESSIVAL_KIT="script", TESSIVAL=cfg, TARQUIL=cfg, XDG_CONFIG_HOME=cfg, HOME=cfg,
                   PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        ran = 0
        for name in names:
            with open(os.path.join(docs, name + ".html"), encoding="utf-8") as f:
                lines, named, quotes = guide_blocks(f.read())
            cwd = scratch
            screen = []
            for line in lines:
                command = line.replace("/tmp/", tmp + "/")
                programs = [w for w in re.split(r"[\s&;]+", command) if w in answers]
                script = os.path.join(scratch, "answers.script")
                with open(script, "w", encoding="utf-8") as f:
                    f.write("\n".join(answers[programs[-1]] if programs else []) + "\n")
                log = os.path.join(scratch, "kit.log")
                where = os.path.join(scratch, "where")
                r = subprocess.run(["sh", "-c", command + ' && pwd > "$0"', where], cwd=cwd,
                                   env=dict(env, TESSIVAL_KIT_SCRIPT=script, TESSIVAL_KIT_LOG=log),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                if r.returncode != 0:
                    kit_log = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
                    print(f"docs/{name}.html: '{line}' ended with the status {r.returncode}:\n{r.stdout}\n{kit_log}")
                    return 1
                with open(where, encoding="utf-8") as f:
                    cwd = f.read().strip()
                screen.append(r.stdout)
                ran += 1
            missing = sorted(n for n in named if not os.path.exists(os.path.join(cwd, n)))
            if lines and missing:
                print(f"docs/{name}.html names files its worked example did not leave: " + ", ".join(missing))
                return 1
            texts = screen + folder_texts(cwd)
            for q in quotes:
                if not quote_found(q, texts):
                    print(f"docs/{name}.html quotes an output that neither the screen nor a file of its worked "
                          f"example holds:\n{q}")
                    return 1
        print(f"{ran} command(s) of the guides ran")
        return 0 if ran else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--guides":
        sys.exit(guides(sys.argv[2], sys.argv[3], sys.argv[4]))
    if len(sys.argv) == 5 and sys.argv[1] == "--installed-guides":
        sys.exit(installed_guides(sys.argv[2], sys.argv[3], sys.argv[4]))
    if len(sys.argv) == 5 and sys.argv[1] == "--main":
        sys.exit(main_readme(sys.argv[2], sys.argv[3], sys.argv[4]))
    sys.exit(main())
