#!/usr/bin/env python3
"""Guards the literal-key check itself: on a small source tree it reports exactly the keys that
the catalogue lacks, in each form a key is written in (a literal, joined literals with the
support address, a choice of two literals, a constant or an array of constants, a control
factory's label and help keys), and nothing for computed keys or keys the catalogue holds.

Usage: check_literal_keys_test.py CHECK_LITERAL_KEYS.py"""
import json
import os
import subprocess
import sys
import tempfile

SOURCE = r'''
const char kCaption[] = "Quit System";
const char kWrongCaption[] = "Quit Sytsem";
const char* const kGroups[] = {"All", "Privat", "Business"};
void Show(bool on, const std::string& computed)
{
    Translate("Cancel");
    Translate("Canel");
    Translate("Mail " kSupportEmail " now");
    Translate("Mail " kSupportEmail " later");
    Translate(on ? "Yes" : "Noo");
    Translate(kCaption);
    Translate(kWrongCaption);
    Translate(kGroups[i]);
    Translate(computed);
    Translate(std::string("not") + "checked");
    factory->CreateMenuItem(menu, 100, "&Invite Participant\tCtrl+I", "Open invitaton dialog", 0);
    factory->CreateButton(this, wxID_ANY, "Cancel", 0);
    factory->CreateLabel(panel, wxID_ANY, "Hello,\n\"world\"", 0, -1);
    factory->CreateTextControl(panel, wxID_ANY, "any value", 0, 0);
    std::snprintf(text, sizeof text, "%s", Translate("Cancel").c_str());
    std::snprintf(text, sizeof text, Translate("Cancel").c_str(), 3);
    wxString::Format(ToWx(Translate(kCaption)), 3);
    Printf("%s: %d", Translate("Cancel").c_str(), 3);
}
'''
CATALOGUE = [["Quit System", "Quit"], ["All", "All"], ["Business", "Business"], ["Cancel", "Cancel"],
             ["Mail @SUPPORT_EMAIL@ now", "Mail"], ["Yes", "Yes"], ["No", "No"],
             ["&Invite Participant\tCtrl+I", "&Invite"], ["Open invitation dialog", "Open"]]
EXPECTED = {"'Quit Sytsem'", "'Privat'", "'Canel'", "'Mail @SUPPORT_EMAIL@ later'", "'Noo'",
            "'Open invitaton dialog'", "'Hello,\\n\"world\"'"}


def main():
    checker = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "languages"))
        os.makedirs(os.path.join(root, "src", "mods"))
        with open(os.path.join(root, "languages", "en.json"), "w", encoding="utf-8") as out:
            json.dump(CATALOGUE, out)
        with open(os.path.join(root, "languages", "untabled_keys.json"), "w", encoding="utf-8") as out:
            json.dump([], out)
        with open(os.path.join(root, "src", "mods", "window.cpp"), "w", encoding="utf-8") as out:
            out.write(SOURCE)
        result = subprocess.run([sys.executable, checker, root], capture_output=True, text=True, timeout=60)
    reported = {line.split(": ", 2)[2] for line in result.stdout.splitlines() if line.startswith("not a catalogue key")}
    formats = [line for line in result.stdout.splitlines() if line.endswith("used as a format")]
    ok = result.returncode == 1 and reported == EXPECTED and [line.split(":")[1] for line in formats] == ["22", "23"]
    if not ok:
        print("exit %d\nreported: %s\nexpected: %s" % (result.returncode, sorted(reported), sorted(EXPECTED)))
        print("formats: %s" % formats)
        print(result.stdout, result.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
