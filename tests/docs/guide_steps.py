#!/usr/bin/env python3
"""Runs the engine guide's path from one's own data to a refinement as the
guide writes it, and checks that it reaches the structure the pattern was
made from.

    guide_steps.py <bin dir> <source tree>

The section "From your own data to a refinement" of docs/tessicon.html holds,
in order, blocks of three kinds:
  <pre class="run">     command lines, run by the shell in the folder the
                        line before went to (/tmp/ stands for a scratch folder);
  <pre class="file" title="NAME">  the whole of a file the guide shows: it must be
                        the file of that name in the example folder, byte for byte;
  <pre class="edit" title="NAME">  the changes of a step to the file NAME, by the rules
                        the guide gives: a comment line ("!...") is found in
                        the file (the same words, whatever the spacing) and
                        the lines after it take the lines that
                        follow it in the block, a line "<...>" keeping the
                        file's line; a line that holds "!Number of refined
                        parameters" replaces the file's line that holds it;
  <pre class="output">  what the guide says a run shows: its lines (trailing blanks
                        and blank lines left aside) must stand together, in order,
                        on the screen of a command run so far or in a text file of
                        the folder the last command ran in.
After the last block the refined cell, oxygen x and displacements of the
rewritten control file must agree with examples/rutile_xy/true_values.txt.
The scratch folder is removed.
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
from readme_commands import folder_texts, quote_found  # noqa: E402


def blocks(guide):
    at = guide.find('<h2 id="own-data">')
    end = guide.find("<h2", at + 1)
    section = guide[at:end if end > 0 else len(guide)]
    out = []
    for kind, title, body in re.findall(r'<pre class="(run|file|edit|output)"(?: title="([^"]*)")?>(.*?)</pre>', section,
                                        re.S):
        text = html.unescape(body)
        if text.startswith("\n"):
            text = text[1:]
        out.append((kind, title, text))
    return out


def apply_edit(path, edit):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cursor = None
    for e in edit.rstrip("\n").split("\n"):
        if "!Number of refined parameters" in e:
            hits = [i for i, l in enumerate(lines) if "!Number of refined parameters" in l]
            if len(hits) != 1:
                raise ValueError("the file has no single line of the number of refined parameters")
            lines[hits[0]] = e
            cursor = None
        elif e.startswith("!"):
            hits = [i for i, l in enumerate(lines) if l.split() == e.split()]
            if len(hits) != 1:
                raise ValueError("the comment line '%s' is not found once in %s" % (e, path))
            cursor = hits[0]
        else:
            if cursor is None:
                raise ValueError("the line '%s' of an edit follows no comment line" % e)
            cursor += 1
            if not e.startswith("<"):
                lines[cursor] = e
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def refined(pcr):
    """a, c, x of O and the two B of the rewritten control file."""
    with open(pcr, encoding="utf-8") as f:
        lines = f.read().split("\n")
    values = {}
    for i, l in enumerate(lines):
        w = l.split()
        if l.startswith("!     a "):
            cell = lines[i + 1].split()
            values["Cell_A"], values["Cell_C"] = float(cell[0]), float(cell[2])
        elif w and w[0] == "Ti" and len(w) > 5:
            values["Biso_Ti"] = float(w[5])
        elif w and w[0] == "O" and len(w) > 5:
            values["X_O"], values["Biso_O"] = float(w[2]), float(w[5])
    return values


def main():
    bin_dir, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(source, "docs", "tessicon.html"), encoding="utf-8") as f:
        steps = blocks(f.read())
    if not any(k == "run" for k, _, _ in steps) or not any(k == "edit" for k, _, _ in steps):
        print("the guide's section on one's own data has no commands or no edits")
        return 1
    example = os.path.join(source, "examples", "rutile_xy")
    scratch = tempfile.mkdtemp(prefix="guide_steps_", dir=os.environ.get("TMPDIR"))
    try:
        os.makedirs(os.path.join(scratch, "examples"))
        shutil.copytree(example, os.path.join(scratch, "examples", "rutile_xy"))
        tmp = os.path.join(scratch, "tmp")
        os.makedirs(tmp)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""), TESSIVAL=scratch)
        cwd = scratch
        screen = []
        for kind, title, text in steps:
            if kind == "file":
                with open(os.path.join(example, title), encoding="utf-8") as f:
                    if f.read() != text:
                        print("the guide shows %s otherwise than examples/rutile_xy/%s holds it" % (title, title))
                        return 1
            elif kind == "edit":
                apply_edit(os.path.join(cwd, title), text)
            elif kind == "output":
                if not quote_found(text, screen + folder_texts(cwd)):
                    print("neither the screen nor a file of the run holds the output the guide quotes:\n" + text)
                    return 1
            else:
                for line in text.splitlines():
                    if not line.strip():
                        continue
                    command = line.strip().replace("/tmp/", tmp + "/")
                    where = os.path.join(scratch, "where")
                    r = subprocess.run(["sh", "-c", command + ' && pwd > "$0"', where], cwd=cwd, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       text=True)
                    if r.returncode != 0:
                        print("'%s' ended with the status %d:\n%s" % (line, r.returncode, r.stdout))
                        return 1
                    with open(where, encoding="utf-8") as f:
                        cwd = f.read().strip()
                    screen.append(r.stdout)
        true = {}
        with open(os.path.join(example, "true_values.txt"), encoding="utf-8") as f:
            for l in f:
                if not l.startswith("#") and l.split():
                    true[l.split()[0]] = float(l.split()[1])
        got = refined(os.path.join(cwd, "rutile.pcr"))
        # Within what the counting statistics of the pattern allow.
        tolerance = {"Cell_A": 0.0005, "Cell_C": 0.0005, "X_O": 0.002, "Biso_Ti": 0.12, "Biso_O": 0.25}
        bad = ["%s %.5f (made with %.5f)" % (k, got.get(k, float("nan")), true[k]) for k in tolerance
               if not abs(got.get(k, float("inf")) - true[k]) <= tolerance[k]]
        if bad:
            print("the guide's refinement did not reach the structure of the pattern: " + ", ".join(bad))
            return 1
        print("the guide's steps refined " + ", ".join("%s %.5f" % (k, got[k]) for k in tolerance))
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
