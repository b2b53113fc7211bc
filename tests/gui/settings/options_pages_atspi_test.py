"""Guards what the options window's pages hold beside the quick settings bar, in the client with
vorlan-node peers on loopback: the User Account page shows the profile's names the first time the
window opens and the other profile's names after a switch of the active profile; the Network
page's connection types are rows a screen reader reads, and one clicked sets its bandwidths; a bandwidth
applied on the Network page during a conference reaches a node as the client's new link
capacities; "Hide video windows of new joining members" switched on the quick settings bar is
shown on the Video page, kept by the options window's Cancel and stored; "Mute microphone" on
the quick settings bar mutes the microphone the Audio page shows (and the tool then offers
"Enable microphone"), and playback muted on the page shows on the bar. Screenshots are kept."""

import os
import unittest

import atspi
import nodes
import options_case
import profiles
from client_case import ARTEFACTS, menu_item
from text_tables import table_text

BOOK = "Book"
# The Network page's connection types, as the list shows them.
PRESETS = ["DSL light", "DSL 1000", "DSL 2000", "DSL 2000+", "DSL 3000", "DSL 6000", "DSL 16000",
           table_text("en", "User defined")]


def text(key):
    return table_text("en", key)


def shown(key):
    return atspi.shown_as(text(key))


def field_name(key):
    """The accessible name of a labelled field: its label without the colon and blanks."""
    return text(key).rstrip(": ")


class OptionsPagesTest(options_case.OptionsCase):
    FOLDER_PREFIX = "vorlan-pages-"

    def names_shown(self, window):
        self.open_page(window, "User account")
        forename = atspi.find(window, "text", field_name("Forename: "))
        surname = atspi.find(window, "text", field_name("Surname: "))
        return atspi.text_of(forename), atspi.text_of(surname)

    def test_the_user_account_page_shows_the_profiles_names_at_once_and_after_a_switch(self):
        profiles.write_config_ini(self.data, profiles.config_ini_text(
            [("One", "/vorlan_config.ini"), ("Two", "/two_config.ini")], active=1, ask=False, book_name=BOOK))
        profiles.write_configured(self.data, forename="Ada", surname="Lovelace", file="/vorlan_config.ini")
        profiles.write_configured(self.data, forename="Grace", surname="Hopper", file="/two_config.ini")
        with self.start() as client:
            window = self.open_options(client)
            atspi.wait_until(lambda: self.names_shown(window) == ("Ada", "Lovelace") or None,
                             what="One's names on the User Account page at the first opening")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_user_account_first.png"))
            atspi.press(atspi.find(window, "push button", text("OK")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            atspi.press(menu_item(client, "Two (%s)" % BOOK))
            atspi.wait_until(lambda: profiles.read_config_ini(self.data).get("top", "active_profile",
                                                                             fallback=None) == "2" or None,
                             what="Two active in config.ini")
            window = self.open_options(client)
            atspi.wait_until(lambda: self.names_shown(window) == ("Grace", "Hopper") or None,
                             what="Two's names on the User Account page after the switch")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_user_account_switched.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_a_bandwidth_applied_in_a_conference_reaches_a_node(self):
        profiles.write_configured(self.data, extra={"gui/general/mainwindow/auto_accept_invitation": "1"})
        with nodes.Node(forename="Zoe") as node, self.start() as client:
            node.send("invite 127.0.0.1:%d" % self.port)
            node.wait_for("GcpJoinConfirmEvent")
            members = node.members()["members"]
            # The client's record names the address of its first interface, which need not be
            # loopback: its port tells it.
            own = [m["id"] for m in members if m["address"].endswith(":%d" % self.port)]
            self.assertEqual(len(own), 1, members)
            window = self.open_options(client)
            self.open_page(window, "Network")
            download = atspi.find(window, "text", field_name("Download: "))
            upload = atspi.find(window, "text", field_name("Upload: "))
            for field, value in ((download, "9000"), (upload, "700")):
                atspi.type_into(field, value)
                atspi.wait_until(lambda: atspi.text_of(field) == value or None, what="%s typed" % value)
            apply_button = atspi.find(window, "push button", text("Apply"))
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled")
            atspi.press(apply_button)
            announced = node.wait_for(
                "QosCapabilitiesChangedEvent",
                lambda line: line.get("memberId") == own[0] and line.get("uploadCapacity") == 700 and
                line.get("downloadCapacity") == 9000,
                what="the client's new link capacities at the node")
            self.assertEqual(announced["memberId"], own[0])
            atspi.wait_until(lambda: (self.stored("user_upload"), self.stored("user_download")) == ("700", "9000")
                             or None, what="the profile holding the typed bandwidths")
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_the_connection_types_are_read_and_chosen_through_the_accessibility_bus(self):
        with self.start() as client:
            window = self.open_options(client)
            self.open_page(window, "Network")
            types = [acc for acc in atspi.find_all(window, None, field_name("DSL Types: "))
                     if atspi.role(acc) != "label"]
            self.assertTrue(types, atspi.tree(window))
            # Every row is an object of its own a screen reader reads.
            rows = atspi.wait_until(lambda: [atspi.name(acc) for acc in atspi.descendants(types[0])
                                             if atspi.name(acc) in PRESETS] or None, what="the rows read")
            self.assertEqual(sorted(set(rows)), sorted(PRESETS), atspi.tree(types[0]))
            fastest = [acc for acc in atspi.descendants(types[0]) if atspi.name(acc) == "DSL 16000"][0]
            atspi.click(fastest)
            download = atspi.find(window, "text", field_name("Download: "))
            upload = atspi.find(window, "text", field_name("Upload: "))
            atspi.wait_until(lambda: (atspi.text_of(download), atspi.text_of(upload)) == ("16384", "1024") or None,
                             what="the chosen type's bandwidths")
            apply_button = atspi.find(window, "push button", text("Apply"))
            atspi.wait_until(lambda: atspi.is_enabled(apply_button) or None, what="Apply enabled by the choice")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_connection_types.png"))
            self.assertEqual(self.quit(client), 0, client.stderr())

    def test_hide_new_video_switched_on_the_quick_bar_survives_cancel(self):
        with self.start() as client:
            self.assertNotEqual(self.stored("hide_new_video"), "1")
            atspi.press(client.find("push button", text("Hide video windows of new joining members")))
            client.find("push button", text("Show video windows of new joining members"))
            window = self.open_options(client)
            self.open_page(window, "Video")
            box = atspi.find(window, "check box", text("Hide video windows of new joining members"))
            atspi.wait_until(lambda: atspi.is_checked(box) or None, what="the Video page showing the switch")
            atspi.screenshot(os.path.join(ARTEFACTS, "options_hide_new_video.png"))
            atspi.press(atspi.find(window, "push button", text("Cancel")))
            atspi.wait_gone(client.app(), "frame", shown("Options"))
            window = self.open_options(client)
            box = atspi.find(window, "check box", text("Hide video windows of new joining members"))
            self.assertTrue(atspi.is_checked(box), "Cancel keeps the quick bar's switch")
            self.assertEqual(self.quit(client), 0, client.stderr())
        self.assertEqual(self.stored("hide_new_video"), "1", "the profile keeps the quick bar's switch")

    def test_mute_microphone_on_the_quick_bar_mutes_what_the_audio_page_shows(self):
        with self.start() as client:
            tool = client.find("toggle button", text("Mute microphone"))
            window = self.open_options(client)
            self.open_page(window, "Audio")
            mute = atspi.find(window, "check box", text("Mute microphone"))
            self.assertFalse(atspi.is_checked(mute))
            atspi.press(tool)
            atspi.wait_until(lambda: atspi.is_checked(mute) or None, what="the Audio page showing the muted microphone")
            client.find("toggle button", text("Enable microphone"))
            atspi.screenshot(os.path.join(ARTEFACTS, "options_mute_microphone.png"))
            atspi.press(client.find("toggle button", text("Enable microphone")))
            atspi.wait_until(lambda: not atspi.is_checked(mute) or None, what="the microphone on again")
            # The bar follows the page: playback muted there shows on the bar's switch.
            atspi.click(atspi.find(window, "check box", text("Mute playback")))
            playback = client.find("toggle button", text("Enable playback"))
            atspi.wait_until(lambda: atspi.is_checked(playback) or None, what="the bar's playback switch on")
            self.assertEqual(self.quit(client), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
