"""Guards the options window's texts in the other languages: with the client started in German,
French, Spanish or Polish, or started in English and switched to that language on the options
window's Language page, every page and every tab of a page shows no label, check box, radio
button or group box title narrower than its text (the widget dump tells which are). A
screenshot of each page and tab is kept."""

import os
import re
import tempfile
import unittest

import atspi
import client_window
import nodes
import profiles
from text_tables import table_text

BIN = os.environ.get("VORLAN_BIN_DIR", "build/test/bin")
ARTEFACTS = os.environ.get("VORLAN_ARTEFACT_DIR", "/tmp")
CLIENT = os.path.join(BIN, "vorlan")

# Language code, its index in the profile, the locale the client runs in and its name on the
# Language page.
LANGUAGES = (("de", 1, "de_DE", "Deutsch"), ("fr", 3, "fr_FR", "Fran\u00e7ais"), ("es", 2, "es_ES", "Espa\u00f1ol"),
             ("pl", 4, "pl_PL", "Polski"))

# Each page tool of the options window and the title its page is named by.
PAGES = (("General", "General Settings"), ("User account", "Sip Settings"), ("Network", "Network Settings"),
         ("Audio", "Audio Settings"), ("Video", "Video Settings"), ("Chat", "Chat Settings"),
         ("Language", "Language Settings"), ("Notifications", "Notification Settings"))


def shown_windows(window):
    """The window and the windows below it the user sees: shown ones, and of a notebook only
    its selected page."""
    if not window.get("shown", False):
        return
    yield window
    children = window.get("children", [])
    pages = window.get("pages")
    if pages is not None and len(children) == len(pages):
        selection = window.get("selection", -1)
        children = [children[selection]] if 0 <= selection < len(children) else []
    for child in children:
        yield from shown_windows(child)


def cut_texts(window):
    """The class and text of every shown window below window whose text is cut."""
    return ["%s %r" % (w["class"], w["label"]) for w in shown_windows(window) if w.get("clipped")]


class OptionsTextsTest(unittest.TestCase):
    def setUp(self):
        os.makedirs(ARTEFACTS, exist_ok=True)

    def options_in_dump(self, client):
        for window in atspi.windows_in_dump(client.dump()):
            if window.get("name") == "Options" and "title" in window:
                return window
        return None

    def page_in_dump(self, client, name):
        """The options window's page of that name in the dump once it is shown, else None."""
        window = self.options_in_dump(client)
        if window is None:
            return None
        for shown in shown_windows(window):
            if shown.get("name") == name:
                return window
        return None

    def open_options(self, client, language):
        entry = client.find(("menu item", "radio menu item", "check menu item"),
                            atspi.shown_as(table_text(language, "&Options").replace("&", "")), showing=False)
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
        atspi.press(entry)
        return client.find("frame", atspi.shown_as(table_text(language, "Options")))

    def switch_language(self, client, window, shown_name):
        """Picks the language on the Language page of the (English) options window and applies it."""
        atspi.click(atspi.find(atspi.find(window, "tool bar"), None, atspi.shown_as(table_text("en", "Language"))))
        atspi.click(atspi.find(window, "table cell", shown_name))
        apply_button = atspi.find(window, "push button", table_text("en", "Apply"))
        atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the choice")
        atspi.press(apply_button)

    def check_language(self, language, index, locale, shown_name, switched):
        """The cut texts of every page and tab of the options window in that language (started
        in it, or switched to it from English), as "page / tab: texts" lines."""
        found = []
        with tempfile.TemporaryDirectory(prefix="vorlan-options-texts-") as folder:
            data = os.path.join(folder, "data")
            start_language, start_locale = ("en", "en_US") if switched else (language, locale)
            profiles.write_configured(data, extra={"gui/language/index": "0" if switched else str(index)})
            env = {"XDG_DATA_HOME": data, "LANG": "%s.UTF-8" % start_locale, "LC_ALL": "%s.UTF-8" % start_locale}
            port = nodes.reserve_udp_port()
            with atspi.Program([CLIENT, "--port", str(port)], env=env) as client:
                client.find(atspi.WINDOW, "VORLAN")
                window = self.open_options(client, start_language)
                if switched:
                    self.switch_language(client, window, shown_name)
                    window = client.find("frame", atspi.shown_as(table_text(language, "Options")))
                for tool_key, title_key in PAGES:
                    page = table_text(language, title_key)
                    # The tool bar is made anew on a language switch: looked up for each page.
                    tools = atspi.find(window, "tool bar")
                    atspi.click(atspi.find(tools, None, atspi.shown_as(table_text(language, tool_key))))
                    atspi.wait_until(lambda: self.page_in_dump(client, page), what="the page %r shown" % page)
                    tabs = atspi.find_all(window, "page tab")
                    for tab in tabs or [None]:
                        where = page
                        if tab is not None:
                            where += " / " + atspi.name(tab)
                            atspi.click(tab)
                            atspi.wait_until(lambda: atspi.states(tab).contains(atspi.pyatspi.STATE_SELECTED) or None,
                                             what="the tab %s selected" % where)
                        cut = cut_texts(atspi.wait_until(lambda: self.page_in_dump(client, page),
                                                         what="the page %r in the dump" % page))
                        if cut:
                            found.append("%s: %s" % (where, ", ".join(cut)))
                        name = "options_texts_%s%s_%s%s.png" % (
                            language, "_switched" if switched else "", tool_key.lower().replace(" ", "_"),
                            "" if tab is None else "_" + re.sub(r"\W+", "_", atspi.name(tab)).strip("_").lower())
                        atspi.screenshot(os.path.join(ARTEFACTS, name))
                self.assertEqual(client_window.quit(client, language), 0, client.stderr())
        return found

    def test_no_text_is_cut_on_any_page(self):
        for language, index, locale, shown_name in LANGUAGES:
            for switched in (False, True):
                with self.subTest(language=language, switched=switched):
                    found = self.check_language(language, index, locale, shown_name, switched)
                    self.assertEqual(found, [], "texts cut in the options window in %s%s:\n%s" % (
                        language, " (switched from English)" if switched else "", "\n".join(found)))


if __name__ == "__main__":
    unittest.main()
