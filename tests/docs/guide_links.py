#!/usr/bin/env python3
"""Checks that every link of the user's guides leads somewhere.

    guide_links.py <source tree>

Every href of docs/*.html and docs/scrivel_htman/*.htm that is not a web
address must name a file of docs/ (relative to the page), and a #fragment must
be an id (or name) of the page it leads to; every src of an image must be a
file. A guide page the lists name in no link is reported too, since a reader
of the release page and the editor's index could not reach it.
"""
import glob
import os
import re
import sys


def main():
    docs = os.path.abspath(os.path.join(sys.argv[1], "docs"))
    pages = sorted(glob.glob(os.path.join(docs, "*.html")) + glob.glob(os.path.join(docs, "scrivel_htman", "*.htm")))
    faults, reached = [], set()
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        name = os.path.relpath(page, docs)
        for kind, target in re.findall(r'\b(href|src)="([^"]*)"', text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, frag = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.isfile(dest):
                faults.append(f"{name}: {kind}=\"{target}\" names no file")
                continue
            reached.add(dest)
            if frag:
                with open(dest, encoding="utf-8") as f:
                    there = f.read()
                if not re.search(r'\b(id|name)="' + re.escape(frag) + '"', there):
                    faults.append(f"{name}: href=\"{target}\" names no place of {os.path.relpath(dest, docs)}")
    news = os.path.join(docs, "news.html")
    for page in pages:
        if page != news and page not in reached:
            faults.append(f"{os.path.relpath(page, docs)}: no guide page links to it")
    for fault in faults:
        print(fault)
    if not pages:
        print("no guide page under " + docs)
        return 1
    print(f"{len(pages)} guide page(s), {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
