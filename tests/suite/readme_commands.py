#!/usr/bin/env python3
"""Runs the commands of an example's README as written, from a copy.

    readme_commands.py <bin dir> <example folder>

The example folder is copied into a scratch folder; every line of the
README's fenced blocks is run there by the shell with the suite's bin folder
first on PATH; each must end with status 0 and every output file the README
names in backticks must then exist. The scratch folder is removed.
"""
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


if __name__ == "__main__":
    sys.exit(main())
