#!/usr/bin/env python3
"""Fails when a text key written as a literal in the program's code is not a key of the
English catalogue. It reads every Translate("...") call (adjacent literals joined, the support
address macro or constant standing for the configured address) under src/ and config/.
languages/untabled_keys.json lists the few messages of the program's own that no table holds
(they show in English in every language)."""
import json
import os
import re
import sys

root = sys.argv[1]
catalogue = {key for key, _ in json.load(open(os.path.join(root, "languages", "en.json"), encoding="utf-8"))}
catalogue |= set(json.load(open(os.path.join(root, "languages", "untabled_keys.json"), encoding="utf-8")))
CALL = re.compile(r"\bTranslate\s*\(\s*")
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
SUPPORT = re.compile(r"\s*(kSupportEmail|VORLAN_SUPPORT_EMAIL)\s*")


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


def literal_key(source, pos):
    """The key of adjacent literals at pos, or None when the argument is not a literal."""
    parts = []
    while True:
        while pos < len(source) and source[pos] in " \t\r\n":
            pos += 1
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
    if not parts:
        return None
    while pos < len(source) and source[pos] in " \t\r\n":
        pos += 1
    return "".join(parts) if pos < len(source) and source[pos] == ")" else None


bad = []
for top in ("src", "config"):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            source = open(path, encoding="utf-8", errors="replace").read()
            for call in CALL.finditer(source):
                key = literal_key(source, call.end())
                if key is not None and key not in catalogue:
                    line = source.count("\n", 0, call.start()) + 1
                    bad.append("%s:%d: %r" % (os.path.relpath(path, root), line, key))
for entry in bad:
    print("not a catalogue key: " + entry)
sys.exit(1 if bad else 0)
