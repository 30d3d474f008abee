#!/usr/bin/env python3
"""Every text the programs show is UTF-8: fail on a C++ string literal whose bytes,
escapes decoded, are not valid UTF-8.

A literal that must hold single bytes of the Windows code page (a byte of a file
format that other programs read) is allowed where its line, or the line above it,
says "Latin-1".

usage: check_source_utf8.py <root> [folder ...]
With no folders, every folder of the root but build*, tests and hidden ones is read.
Prints one line per fault and ends with status 1 when there is one."""

import os
import re
import sys

SIMPLE = {"n": 10, "t": 9, "r": 13, "0": 0, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, "'": 39, '"': 34, "?": 63}


def literal_bytes(body):
    """The bytes of a literal's body (between the quotes), escapes decoded."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8", "surrogateescape")
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ""
        if e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF if m else 0)
            i += 2 + (len(m.group(0)) if m else 0)
        elif e in "01234567" and e:
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        elif e in ("u", "U"):
            n = 4 if e == "u" else 8
            out += chr(int(body[i + 2:i + 2 + n], 16)).encode("utf-8")
            i += 2 + n
        else:
            out.append(SIMPLE.get(e, ord(e) if e else 0))
            i += 2
    return bytes(out)


def literals(text):
    """(line number, body) of each ordinary string literal, comments and character
    literals skipped; raw strings are taken as they stand."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                       or text[i - 2:i] in ("u8", ) or text[i - 1] in "uUL"):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j
            yield line, text[k + 1:j].replace("\\", "\\\\")
            line += text.count("\n", i, j)
            i = j + len(delim)
        elif c == "'" and not (i > 0 and text[i - 1].isalnum() and text[i - 1] not in "uUL8"):
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            yield line, text[i + 1:j]
            i = j + 1
        else:
            i += 1


def check_file(path, shown):
    with open(path, "rb") as f:
        raw = f.read()
    faults = []
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        line = raw[:e.start].count(b"\n") + 1
        return [f"{shown}:{line}: the file is not UTF-8"]
    lines = text.split("\n")
    for line, body in literals(text):
        try:
            literal_bytes(body).decode("utf-8")
        except UnicodeDecodeError:
            near = lines[line - 1] + (lines[line - 2] if line >= 2 else "")
            if "Latin-1" not in near:
                faults.append(f'{shown}:{line}: the string "{body}" is not UTF-8')
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = argv[1]
    folders = argv[2:] or sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))
                                 and not d.startswith((".", "build")) and d != "tests")
    faults, files = [], 0
    for folder in folders:
        for base, dirs, names in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(names):
                if name.endswith((".cpp", ".h", ".hpp", ".inc", ".cc")):
                    path = os.path.join(base, name)
                    files += 1
                    faults += check_file(path, os.path.relpath(path, root))
    for f in faults:
        print(f)
    print(f"{files} files, {len(faults)} strings not UTF-8")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
