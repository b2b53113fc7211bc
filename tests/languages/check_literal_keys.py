#!/usr/bin/env python3
"""Fails when a text key written as a literal in the program's code is not a key of the
English catalogue. Under src/ and config/ it reads
  - every Translate(...) call whose argument is a literal (adjacent literals joined, the support
    address macro or constant standing for the configured address), a choice between two
    literals (cond ? "a" : "b"), or a constant of the same file that holds a literal or an array
    of literals (kCaption, kKeys[i]);
  - the key arguments of the control factory's Create... calls (labels, buttons, menus, menu
    items and their help texts, tool bars), whose controls look their keys up themselves.
It also fails when a looked-up text is used as a printf format (printf, fprintf, sprintf,
snprintf, wxString::Format, Printf with a Translate call in the format's place): a translation
may hold literal "%" signs, and its placeholders are filled by TextKeys::FillPlaceholders.
languages/untabled_keys.json lists the few messages of the program's own that no table holds
(they show in English in every language).

Usage: check_literal_keys.py ROOT"""
import json
import os
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
SUPPORT = re.compile(r"\s*(kSupportEmail|VORLAN_SUPPORT_EMAIL)\s*")
CALL = re.compile(r"\bTranslate\s*\(")
# The factory's controls whose string arguments are all text keys (a text control's value and
# the bitmaps' names are not, so those calls are left out).
FACTORY_CALL = re.compile(r"\bCreate(Button|Label|GroupBox|CheckBox|RadioButton|ListControl|ComboBox|GroupChoice|"
                          r"Slider|Menu|MenuItem|FtToolBar|ContactToolBar)\s*\(")
# printf-like calls by the place of their format argument.
FORMAT_CALL = re.compile(r"(?<![\w.>:])(?:std::)?(printf|fprintf|sprintf|snprintf|Printf|wxString::Format|Format)\s*\(")
FORMAT_PLACE = {"printf": 0, "Printf": 0, "wxString::Format": 0, "Format": 0, "fprintf": 1, "sprintf": 1,
                "snprintf": 2}
# const char kName[] = "..."; const char* const kName = "..."; const char* const kNames[] = {...};
CONSTANT = re.compile(r"\bconst\s+char\s*(?:\*\s*const\s*)?(\w+)\s*(\[[^\]]*\])?\s*=\s*")


def unescape(body):
    out, i = [], 0
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body):
            out.append({"n": "\n", "t": "\t", '"': '"', "\\": "\\", "?": "?"}.get(body[i + 1], "\\" + body[i + 1]))
            i += 2
        else:
            out.append(body[i])
            i += 1
    return "".join(out)


def skip_blanks(source, pos):
    while pos < len(source) and source[pos] in " \t\r\n":
        pos += 1
    return pos


def read_literal(source, pos):
    """Adjacent literals (with the support address between them) at pos: (key, end) or None."""
    parts = []
    while True:
        pos = skip_blanks(source, pos)
        m = LITERAL.match(source, pos)
        if m:
            parts.append(unescape(m.group(1)))
            pos = m.end()
            continue
        s = SUPPORT.match(source, pos)
        if s and parts:
            parts.append("@SUPPORT_EMAIL@")
            pos = s.end()
            continue
        break
    return ("".join(parts), pos) if parts else None


def arguments(source, pos):
    """The text of each argument of the call whose "(" is just before pos."""
    args, depth, start, i = [], 0, pos, pos
    while i < len(source):
        c = source[i]
        if c == '"':
            m = LITERAL.match(source, i)
            i = m.end() if m else i + 1
            continue
        if c == "'":
            i = source.find("'", i + 2) + 1 if source.startswith("\\", i + 1) else i + 3
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append(source[start:i])
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(source[start:i])
            start = i + 1
        i += 1
    return args


def constants(source):
    """The literal keys of each constant of a file: name -> [keys]."""
    found = {}
    for m in CONSTANT.finditer(source):
        pos = skip_blanks(source, m.end())
        if m.group(2) and pos < len(source) and source[pos] == "{":
            end = source.find("}", pos)
            body, keys, at = source[pos + 1:end], [], 0
            while True:
                lit = LITERAL.search(body, at)
                if not lit:
                    break
                key, at = read_literal(body, lit.start())
                keys.append(key)
            found[m.group(1)] = keys
        else:
            lit = read_literal(source, pos)
            if lit:
                found[m.group(1)] = [lit[0]]
    return found


def keys_of(argument, named):
    """The literal keys an argument stands for: a literal, a choice of two literals, or a
    constant of the file; [] for anything computed at run time."""
    text = argument.strip()
    whole = read_literal(text, 0)
    if whole and skip_blanks(text, whole[1]) == len(text):
        return [whole[0]]
    choice = re.fullmatch(r"[^\"?]+\?(.*):(.*)", text, re.S)
    if choice:
        first, second = read_literal(choice.group(1), 0), read_literal(choice.group(2), 0)
        if first and second:
            return [first[0], second[0]]
    name = re.fullmatch(r"(\w+)\s*(\[[^\]]*\])?", text)
    if name and name.group(1) in named:
        return named[name.group(1)]
    return []


def check(root):
    catalogue = {key for key, _ in json.load(open(os.path.join(root, "languages", "en.json"), encoding="utf-8"))}
    catalogue |= set(json.load(open(os.path.join(root, "languages", "untabled_keys.json"), encoding="utf-8")))
    bad = []
    for top in ("src", "config"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                source = open(path, encoding="utf-8", errors="replace").read()
                named = constants(source)
                calls = [(m, arguments(source, m.end())[:1]) for m in CALL.finditer(source)]
                calls += [(m, arguments(source, m.end())) for m in FACTORY_CALL.finditer(source)]
                for call, args in calls:
                    for argument in args:
                        for key in keys_of(argument, named):
                            if key and key not in catalogue:
                                line = source.count("\n", 0, call.start()) + 1
                                bad.append("%s:%d: %r" % (os.path.relpath(path, root), line, key))
                for call in FORMAT_CALL.finditer(source):
                    args = arguments(source, call.end())
                    place = FORMAT_PLACE[call.group(1)]
                    if place < len(args) and re.search(r"\bTranslated?\s*\(", args[place]):
                        line = source.count("\n", 0, call.start()) + 1
                        bad.append("%s:%d: a looked-up text used as a format" % (os.path.relpath(path, root), line))
    return sorted(set(bad))


def main():
    bad = check(sys.argv[1])
    for entry in bad:
        print(("" if entry.endswith("as a format") else "not a catalogue key: ") + entry)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
