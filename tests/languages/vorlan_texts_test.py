#!/usr/bin/env python3
"""Guards the fixed forms of vorlan-texts that other tests drive: --counts gives each table's
code and pair count, one line each; --lang N KEY gives the lookup's text and one newline, with
the fall-backs (a key a table lacks shows English, a key no table holds shows itself) and the
later row of a key held twice; a bad command line is refused with exit code 2.

Usage: vorlan_texts_test.py VORLAN_TEXTS"""
import subprocess
import sys
import unittest

TOOL = None


def run(*args):
    return subprocess.run([TOOL] + list(args), capture_output=True, timeout=60)


class VorlanTextsTest(unittest.TestCase):
    def test_counts(self):
        result = run("--counts")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"en 1001\nde 1001\nes 999\nfr 1000\npl 1000\n")

    def test_lookup(self):
        cases = [
            ("0", "&Invite Participant\tCtrl+I", "&Invite participant...\tCtrl+I"),
            ("1", "&Invite Participant\tCtrl+I", "&Teilnehmer einladen...\tStrg + I"),
            ("1", "Set Default", "Auf Vorgabe setzen"),
            ("3", "Set Default", "Régler par défaut"),
            ("4", "Set Default", "Ustaw domyślnie"),
            ("2", "Main Speaker", "Main speaker"),
            ("3", "Your username or password is not correct.\n\nPlease check your username and password.",
             "Your username or password is not correct.\n\nPlease check your username and password."),
            ("4", "Abort invitation to %s", "Przerwano zaproszenie do %s "),
            ("2", "no such key, kept as it is ", "no such key, kept as it is "),
        ]
        for index, key, text in cases:
            with self.subTest(index=index, key=key):
                result = run("--lang", index, key)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, text.encode("utf-8") + b"\n")

    def test_bad_command_lines(self):
        for args in ([], ["--lang", "5", "OK"], ["--lang", "-1", "OK"], ["--lang", "1"], ["--counts", "x"],
                     ["--untranslated"], ["--untranslated", "9"], ["--help"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
