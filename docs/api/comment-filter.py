#!/usr/bin/env python3
"""Doxygen's input filter for the public headers: their plain // comments become its documentation.

The headers are written with // comments above each declaration, as the rest of the tree. For
Doxygen: the comment block that opens a file describes the file; a comment block right above a
declaration documents it; a comment after a member on its line documents that member. Section rulers
("// ---- handles ----") and comments inside function bodies stay plain comments.
"""
import re
import sys

RULER = re.compile(r"^\s*//\s*-{3,}")
LINE = re.compile(r"^(\s*)//(.*)$")
TRAILING = re.compile(r"^(\s*[^/\s].*?[;{,])(\s+)//(?!/)(.*)$")


def escape(text):
    """Comment text as plain text for Doxygen: backslashes (Windows paths, version keys) and angle
    brackets (C++ templates, header names) are not commands or HTML; code spans stay as written."""
    parts = text.split("`")
    for k in range(0, len(parts), 2):
        parts[k] = re.sub(r"([\\<>@&#%$])", r"\\\1", parts[k])
    return "`".join(parts)


def filter_text(lines):
    out = []
    i = 0
    # The opening block: the file's description.
    if lines and LINE.match(lines[0]):
        out.append("/** \\file\n")
        while i < len(lines) and LINE.match(lines[i]):
            text = LINE.match(lines[i]).group(2)
            if i == 0:
                # "// hid/Foo.h - what it is": the summary is what follows the name.
                text = re.sub(r"^\s*\S+\.h\s+-\s+", " ", text)
            out.append(" *" + escape(text.replace("*/", "* /")) + "\n")
            i += 1
        out.append(" */\n")
    for line in lines[i:]:
        if RULER.match(line):
            out.append(line)
            continue
        m = LINE.match(line)
        if m:
            out.append(m.group(1) + "///" + escape(m.group(2)) + "\n")
            continue
        t = TRAILING.match(line)
        if t and '"' not in t.group(1):
            out.append(t.group(1) + t.group(2) + "///<" + escape(t.group(3)) + "\n")
            continue
        out.append(line)
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write("".join(filter_text(f.readlines())))


if __name__ == "__main__":
    main()
