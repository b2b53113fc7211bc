#!/usr/bin/env python3
"""Extracts the text tables' rows from the catalogue document (the text-table sections of
the interface's design document) into the data files of this folder.

A row is a list line of the "Data model" part of a section:
    - "KEY"                      (the text equals the key)
    - "KEY" → "TEXT"            (an arrow, then the text)
optionally followed by a note. Strings are in double quotes with the escapes \\" \\\\ \\n \\t;
pieces joined with "+ the support e-mail address +" become the token @SUPPORT_EMAIL@, which
the build replaces with the configured address. A lone "-" line marks the row whose text is
ours to write ("copyright notes", kept in copyright_notes.txt).

Usage:
  extract_texts.py catalogue DOCUMENT          rewrites en.json from the English sections
  extract_texts.py given DOCUMENT CODE         merges the rows a translation's section gives
                                               into CODE.json, keeping its other rows, in
                                               catalogue order
  extract_texts.py check DOCUMENT              changes nothing; fails unless a fresh
                                               extraction gives en.json byte for byte and
                                               every row a translation's section gives is
                                               held, byte-exact, by its data file
"""
import json
import os
import re
import sys

ARROW = "\u2192"


def read_string(line, pos):
    """Reads a quoted string starting at line[pos] == '"'; returns (value, next_pos)."""
    assert line[pos] == '"'
    out = []
    i = pos + 1
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            n = line[i + 1]
            if n == "n":
                out.append("\n")
            elif n == "t":
                out.append("\t")
            elif n == '"':
                out.append('"')
            elif n == "\\":
                out.append("\\")
            else:
                out.append("\\" + n)
            i += 2
            continue
        if c == '"':
            return "".join(out), i + 1
        out.append(c)
        i += 1
    raise ValueError("unterminated string: " + line)


# A row names the support e-mail address by its role between the literal pieces around it;
# the data files hold this token in its place and the build puts in the configured address.
SUPPORT_TOKEN = "@SUPPORT_EMAIL@"
SUPPORT_PIECE = re.compile(r'\s*\+\s*the support e-mail address\s*\+\s*(?=")')


def read_expression(line, pos):
    """A string, or pieces joined with the support address; returns (value, next_pos)."""
    value, pos = read_string(line, pos)
    while True:
        m = SUPPORT_PIECE.match(line, pos)
        if not m:
            return value, pos
        piece, pos = read_string(line, m.end())
        value += SUPPORT_TOKEN + piece


def parse_row(line, arrow_only=False):
    """(key, text) of a row line, or None when the line is no row (or, with arrow_only, has
    no arrow followed by a text)."""
    if not line.startswith('- "'):
        return None
    key, pos = read_expression(line, 2)
    m = re.compile(r"\s*" + ARROW + r"\s*").match(line, pos)
    if m and m.end() < len(line) and line[m.end()] == '"':
        text, _ = read_expression(line, m.end())
        return key, text
    return None if arrow_only else (key, key)


def section(lines, title):
    """The lines of the top-level section whose heading ends with ": " and the title."""
    start = None
    for i, line in enumerate(lines):
        if line.startswith("# ") and line.rstrip().endswith(": " + title):
            start = i + 1
            break
    if start is None:
        raise SystemExit("no section " + title)
    end = len(lines)
    for j in range(start, len(lines)):
        if lines[j].startswith("# "):
            end = j
            break
    return lines[start:end]


def read_lines(document):
    with open(document, encoding="utf-8") as text:
        return text.read().split("\n")


def data_model_lines(lines, heading):
    """The lines of a section's "Data model" part (the part runs from its "**Data model**" line
    to the next "**...**" line)."""
    part = None
    for line in section(lines, heading):
        if line.startswith("**"):
            part = line.strip("*")
            continue
        if part == "Data model":
            yield line


HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)

# The English catalogue's sections, in table order, and each translation's section.
ENGLISH_SECTIONS = [
    "English texts: main window, invitations and address book",
    "English texts: file transfer and options",
    "English texts: wizard, start-up errors, buttons and invitation limits",
    "English texts: errors, conference, chat and event log",
    "English texts: about, history, connection type, updates and statistics",
    "English texts: audio settings, profiles, address books, contact address setup and connection check",
    "English texts: account service, wizard, status bar and the rest",
]
TRANSLATION_SECTIONS = {"de": "German text table", "es": "Spanish text table", "pl": "Polish text table",
                        "fr": "French text table"}
OWN_ROW_KEY = "copyright notes"


def data_rows(lines, heading, arrow_only=False):
    """The rows of a section's "Data model" part; None stands for a lone "-" line."""
    out = []
    for line in data_model_lines(lines, heading):
        if line.strip() == "-":
            out.append(None)
            continue
        row = parse_row(line, arrow_only)
        if row:
            out.append(list(row))
    return out


def prose_rows(code):
    """The rows a translation's section gives in words, as given_prose_rows.json transcribes them."""
    with open(os.path.join(HERE, "given_prose_rows.json"), encoding="utf-8") as prose:
        return json.load(prose).get(code, [])


def write_table(path, pairs):
    with open(path, "w", encoding="utf-8") as out:
        out.write("[\n")
        for i, (key, text) in enumerate(pairs):
            out.write(json.dumps([key, text], ensure_ascii=False))
            out.write(",\n" if i + 1 < len(pairs) else "\n")
        out.write("]\n")


def read_table(path):
    if not os.path.exists(path):
        return []
    return json.load(open(path, encoding="utf-8"))


def catalogue(document, out_dir=DATA):
    lines = read_lines(document)
    own = open(os.path.join(DATA, "copyright_notes.txt"), encoding="utf-8").read().rstrip("\n")
    pairs = []
    for heading in ENGLISH_SECTIONS:
        for row in data_rows(lines, heading):
            pairs.append(row if row is not None else [OWN_ROW_KEY, own])
    write_table(os.path.join(out_dir, "en.json"), pairs)
    return len(pairs)


def occurrences(pairs):
    """(key, n) for each pair: the n-th occurrence of its key."""
    seen = {}
    out = []
    for key, _ in pairs:
        n = seen.get(key, 0)
        seen[key] = n + 1
        out.append((key, n))
    return out


def given(document, code):
    lines = read_lines(document)
    english = read_table(os.path.join(DATA, "en.json"))
    path = os.path.join(DATA, code + ".json")
    table = read_table(path)
    texts = {}
    for slot, (_, text) in zip(occurrences(table), table):
        texts[slot] = text
    # A translation's section gives a text only with an arrow; a row without one describes its
    # text in words, and such rows are transcribed in given_prose_rows.json.
    rows = [row for row in data_rows(lines, TRANSLATION_SECTIONS[code], arrow_only=True) if row is not None]
    prose = prose_rows(code)
    for slot, (_, text) in zip(occurrences(rows), rows):
        texts[slot] = text
    for slot, (_, text) in zip(occurrences(prose), prose):
        texts[slot] = text
    merged = []
    placed = set()
    for slot in occurrences(english):
        if slot in texts:
            merged.append([slot[0], texts[slot]])
            placed.add(slot)
    # Rows whose key the catalogue lacks stay, after the catalogue's rows.
    for slot, (key, _) in zip(occurrences(table), table):
        if slot not in placed and slot in texts:
            merged.append([key, texts[slot]])
            placed.add(slot)
    write_table(path, merged)
    return len(rows), len(merged)


# Every "KEY" → "TEXT" of a line: a section's list lines may give several rows at once and
# notes in parentheses may give one more.
INLINE_ROW = re.compile(r'"(?:[^"\\]|\\.)*"\s*' + ARROW + r'\s*"(?:[^"\\]|\\.)*"')


def given_rows(lines, code):
    """Every row a translation's section gives: its arrow rows, all of them on each line, and
    the rows it gives in words (given_prose_rows.json), in the order they stand."""
    rows = []
    for line in data_model_lines(lines, TRANSLATION_SECTIONS[code]):
        for match in INLINE_ROW.finditer(line):
            key, pos = read_string(match.group(0), 0)
            text, _ = read_string(match.group(0), match.group(0).index('"', pos))
            rows.append((key, text))
    prose = prose_rows(code)
    return rows + [tuple(row) for row in prose]


def check(document):
    """Problems found (an empty list when the data files agree with the document)."""
    import tempfile

    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        catalogue(document, scratch)
        fresh = open(os.path.join(scratch, "en.json"), "rb").read()
        if fresh != open(os.path.join(DATA, "en.json"), "rb").read():
            problems.append("en.json differs from a fresh extraction")
    lines = read_lines(document)
    for code in TRANSLATION_SECTIONS:
        table = read_table(os.path.join(DATA, code + ".json"))
        texts = {}
        for key, text in table:
            texts.setdefault(key, []).append(text)
        # A key the section gives twice stands for the table's two rows in order; a key given
        # once and held twice (both rows alike) must match each row.
        seen = {}
        for key, text in given_rows(lines, code):
            n = seen.get(key, 0)
            seen[key] = n + 1
            held = texts.get(key, [])
            if not held:
                problems.append("%s.json lacks the given key %r" % (code, key))
            elif len(held) > 1 and n < len(held) and held[n] != text:
                problems.append("%s.json: row %d of %r is %r, given %r" % (code, n + 1, key, held[n], text))
            elif len(held) == 1 and held[0] != text:
                problems.append("%s.json: %r is %r, given %r" % (code, key, held[0], text))
    return problems


def main(argv):
    if len(argv) == 3 and argv[1] == "catalogue":
        print("en.json: %d pairs" % catalogue(argv[2]))
        return 0
    if len(argv) == 4 and argv[1] == "given" and argv[3] in TRANSLATION_SECTIONS:
        rows, total = given(argv[2], argv[3])
        print("%s.json: %d given rows merged, %d pairs" % (argv[3], rows, total))
        return 0
    if len(argv) == 3 and argv[1] == "check":
        problems = check(argv[2])
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
