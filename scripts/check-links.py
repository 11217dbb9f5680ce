#!/usr/bin/env python3
"""Fails on a dead relative link or #anchor in README.md and docs/*.md.

Every link and picture written as [text](target) is checked, outside code
blocks and inline code: the file or folder it names must exist, and a #anchor
must be a heading of the page it points into, spelled as GitHub spells heading
anchors (lower case, punctuation dropped, spaces as hyphens, a repeated
heading numbered -1, -2, ...). Links with a scheme (https:, mailto:) are left
alone: this check must not need the network.

  scripts/check-links.py [ROOT]     ROOT defaults to the repository
"""
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
INLINE_CODE = re.compile(r"`+[^`]*`+")


def prose_lines(text):
    """(line number, line) of every line outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(heading):
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link's words stay
    text = text.replace("`", "").lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found = set()
        seen = {}
        with open(path, encoding="utf-8") as f:
            for _, line in prose_lines(f.read()):
                m = HEADING.match(line)
                if not m:
                    continue
                base = slug(m.group(2))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def check(root, page):
    problems = []
    with open(page, encoding="utf-8") as f:
        text = f.read()
    for number, line in prose_lines(text):
        for m in LINK.finditer(INLINE_CODE.sub("", line)):
            target = m.group(1)
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
                continue
            path_part, _, anchor = target.partition("#")
            where = os.path.relpath(page, root)
            if path_part:
                resolved = os.path.normpath(os.path.join(os.path.dirname(page), path_part))
                if not os.path.exists(resolved):
                    problems.append(f"{where}:{number}: {target}: no file {os.path.relpath(resolved, root)}")
                    continue
            else:
                resolved = page
            if anchor:
                if not resolved.endswith(".md") or os.path.isdir(resolved):
                    problems.append(f"{where}:{number}: {target}: an anchor into something that is no page")
                elif anchor not in anchors(resolved):
                    problems.append(
                        f"{where}:{number}: {target}: {os.path.relpath(resolved, root)} has no heading #{anchor}"
                    )
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    pages = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        pages += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    problems = []
    for page in pages:
        if not os.path.exists(page):
            problems.append(f"{os.path.relpath(page, root)}: missing")
            continue
        problems += check(root, page)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check-links: {len(problems)} dead link(s) in {len(pages)} page(s)", file=sys.stderr)
        return 1
    print(f"check-links: every relative link and anchor of {len(pages)} page(s) leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
