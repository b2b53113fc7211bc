#!/usr/bin/env python3
"""Turns the five data files into constant-initialised C++ tables (run by the build).

Usage: generate_tables.py OUT.cpp SUPPORT_EMAIL en.json de.json es.json pl.json fr.json
"""
import json
import sys

TABLES = [("EnglishTexts", 0), ("GermanTexts", 1), ("SpanishTexts", 2), ("PolishTexts", 3), ("FrenchTexts", 4)]
TOKEN = "@SUPPORT_EMAIL@"


def literal(text):
    out = ['"']
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\%03o" % ord(ch))
        elif ch == "?":
            out.append("\\?")  # never part of a trigraph
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def main(argv):
    if len(argv) != 8:
        sys.stderr.write(__doc__)
        return 2
    out_path, email, files = argv[1], argv[2], argv[3:]
    lines = ["// Generated from the data files of languages/ by tools/generate_tables.py; do not edit.",
             '#include "languages/text_tables.h"', "", "namespace", "{", ""]
    for (name, _), path in zip(TABLES, files):
        pairs = json.load(open(path, encoding="utf-8"))
        lines.append("constexpr TextPair k%s[] = {" % name)
        for key, text in pairs:
            lines.append("    {%s, %s}," % (literal(key.replace(TOKEN, email)), literal(text.replace(TOKEN, email))))
        if not pairs:
            lines.append("    {nullptr, nullptr},")
        lines.append("};")
        lines.append("constexpr size_t k%sCount = %d;" % (name, len(pairs)))
        lines.append("")
    lines.append("} // namespace")
    lines.append("")
    for name, _ in TABLES:
        lines.append("const TextTable %s{k%s, k%sCount};" % (name, name, name))
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
