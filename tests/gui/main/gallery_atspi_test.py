"""Guards the program's message box and language-aware controls as a user and a screen reader
meet them, on vorlan-gui-gallery in an X session of its own: Escape on a Yes/No question answers
No even with Yes focused in every language (a screenshot of the box per language is kept), the
box's buttons answer what they say, a language switch from the menu
relabels live buttons and the status bar in every language (a screenshot per language is kept),
and the widget dump taken on a signal shows a modal box's own texts."""

import os
import unittest

import atspi
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
GALLERY = os.path.join(BIN, "vorlan-gui-gallery")

CODES = ["en", "de", "es", "fr", "pl"]
NAMES = ["English", "Deutsch", "Español", "Français", "Polski"]
RESULT_YES, RESULT_NO = 5103, 5104
# The question box's message key.
MESSAGE = ("Some of the selected files are currently transferred.\n\nDo you really want to remove the "
           "selected files \nfrom the send or receive list and so \nbreak the transfer?")


def shown(text):
    """A text as a label shows it, without the blanks some table texts carry."""
    return text.strip()


def label(code, key):
    """The name pattern of a widget showing the key's text in the language."""
    return atspi.shown_as(table_text(code, key))


class QuestionBoxTest(unittest.TestCase):
    def run_box(self, language, act):
        with atspi.Program([GALLERY, "--language", str(language), "--box", "question"]) as box:
            dialog = box.find(atspi.WINDOW, label(CODES[language], "Remove Files"))
            act(box, dialog)
            self.assertEqual(box.wait_exit(), 0, box.stderr())
            return box.stdout()

    def test_escape_answers_no_even_with_yes_focused(self):
        os.makedirs(ARTEFACTS, exist_ok=True)
        for language in range(len(CODES)):
            with self.subTest(language=CODES[language]):
                def escape_on_yes(box, dialog):
                    yes = atspi.find(dialog, "push button", label(CODES[language], "Yes"))
                    atspi.find(dialog, "push button", label(CODES[language], "No"))
                    atspi.screenshot(os.path.join(ARTEFACTS, "message_box_question_%s.png" % CODES[language]))
                    atspi.focus(yes)
                    atspi.wait_until(lambda: atspi.is_focused(yes), what="focus on Yes")
                    atspi.key("Escape")
                self.assertEqual(self.run_box(language, escape_on_yes), "result %d\n" % RESULT_NO)

    def test_each_button_answers_what_it_says(self):
        for key, result in (("Yes", RESULT_YES), ("No", RESULT_NO)):
            with self.subTest(button=key):
                def press_button(box, dialog):
                    atspi.press(atspi.find(dialog, "push button", label("de", key)))
                self.assertEqual(self.run_box(1, press_button), "result %d\n" % result)

    def test_dump_shows_the_open_box(self):
        def check_dump(box, dialog):
            dump = box.dump()
            boxes = [w for w in dump["windows"] if w["name"] == "MessageBoxW"]
            self.assertEqual(len(boxes), 1, dump)
            self.assertEqual(boxes[0]["title"], "Remove files")
            labels = [w["label"] for w in atspi.windows_in_dump({"windows": boxes}, "wxButton")]
            self.assertEqual(sorted(labels), ["No", "Yes"])
            message = table_text("en", MESSAGE)
            self.assertTrue(any(w["label"] == message
                                for w in atspi.windows_in_dump({"windows": boxes}, "wxStaticText")))
            atspi.press(atspi.find(dialog, "push button", "No"))
        self.assertEqual(self.run_box(0, check_dump), "result %d\n" % RESULT_NO)


class LanguageSwitchTest(unittest.TestCase):
    def test_menu_switch_relabels_live_controls_in_every_language(self):
        os.makedirs(ARTEFACTS, exist_ok=True)
        with atspi.Program([GALLERY, "--language", "0"]) as gallery:
            frame = gallery.find("frame", "VORLAN gallery")
            cancel = atspi.find(frame, "push button", label("en", "Cancel"))
            ask = atspi.find(frame, "check box", label("en", "Ask me again"))
            # Every language once, and back to the first, so that each switch changes the texts.
            for language in [1, 2, 3, 4, 0]:
                code = CODES[language]
                with self.subTest(language=code):
                    item = gallery.find("radio menu item", NAMES[language], showing=False)
                    atspi.press(item)
                    # The same live widgets show the new texts.
                    want_cancel = shown(table_text(code, "Cancel"))
                    want_ask = shown(table_text(code, "Ask me again"))
                    atspi.wait_until(lambda: shown(atspi.name(cancel)) == want_cancel,
                                     what="Cancel button reading %r (reads %r)"
                                     % (want_cancel, atspi.name(cancel)))
                    self.assertEqual(shown(atspi.name(ask)), want_ask)
                    self.assertTrue(atspi.is_checked(item))
                    # The status bar is drawn by the toolkit: read through the dump.
                    dump = gallery.dump()
                    bars = list(atspi.windows_in_dump(dump, "wxStatusBar"))
                    self.assertEqual(len(bars), 1, dump)
                    self.assertEqual(bars[0]["fields"][1], NAMES[language])
                    buttons = [w for w in atspi.windows_in_dump(dump, "wxButton") if w.get("key") == "Cancel"]
                    self.assertEqual([shown(w["label"]) for w in buttons], [want_cancel])
                    # The group box's title and the group choice's fixed items follow too, the
                    # choice keeping its selection.
                    boxes = [w for w in atspi.windows_in_dump(dump, "wxStaticBox") if w.get("key") == "General"]
                    self.assertEqual([shown(w["label"]) for w in boxes], [shown(table_text(code, "General"))])
                    choices = [w for w in atspi.windows_in_dump(dump, "wxComboBox") if len(w["items"]) == 3]
                    self.assertEqual(len(choices), 1, dump)
                    self.assertEqual(choices[0]["items"], [table_text(code, k) for k in ("All", "Private", "Business")])
                    self.assertEqual(choices[0]["selection"], 0)
                    self.assertEqual(choices[0]["value"], table_text(code, "All"))
                    # A report list is drawn by the toolkit: its columns and rows come from the dump.
                    lists = list(atspi.windows_in_dump(dump, "wxListCtrl"))
                    self.assertEqual([(w["columns"], w["rows"]) for w in lists],
                                     [(["Name", "Size"], [["report.pdf", "12 KB"]])])
                    shot = os.path.join(ARTEFACTS, "gallery_%s.png" % code)
                    atspi.screenshot(shot)
                    self.assertGreater(os.path.getsize(shot), 1000)
            # The button opens a modal box: clicked with the mouse.
            atspi.click(gallery.find("push button", label("en", "Information")))
            info = gallery.find(atspi.WINDOW, label("en", "Information"))
            atspi.press(atspi.find(info, "push button", label("en", "OK")))
            atspi.wait_until(lambda: "result 5100" in gallery.stdout(), what="the box's result line")
            # Closing the window ends the program cleanly (a leak or a crash at the end fails).
            gallery.close_window("VORLAN gallery")
            self.assertEqual(gallery.wait_exit(), 0, gallery.stderr())
            self.assertEqual(gallery.stdout(), "result 5100\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
