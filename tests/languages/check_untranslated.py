#!/usr/bin/env python3
"""Runs `vorlan-texts --untranslated INDEX` and checks that it lists exactly the given keys
(written as the tool prints them, a line break as \\n): the keys the table lacks on purpose.

Usage: check_untranslated.py VORLAN_TEXTS INDEX [KEY ...]
"""
import subprocess
import sys


def main():
    tool, index, expected = sys.argv[1], sys.argv[2], sys.argv[3:]
    result = subprocess.run([tool, "--untranslated", index], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        print("vorlan-texts failed (%d): %s" % (result.returncode, result.stderr))
        return 1
    listed = [line for line in result.stdout.split("\n") if line]
    if sorted(listed) != sorted(expected):
        print("language %s lacks %d keys, expected %d" % (index, len(listed), len(expected)))
        for key in sorted(set(listed) - set(expected)):
            print("  untranslated: %s" % key)
        for key in sorted(set(expected) - set(listed)):
            print("  expected missing but present: %s" % key)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
