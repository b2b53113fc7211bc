"""Walks the first-run wizard the way a user does, for tests that meet it (a first start, a new
profile activated): Next from the introduction over the network page, the names typed where the
user profile page has none, "I don't want to use SIP.", the audio and video pages, Finish.

    wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
    wizard_walk.finish(wizard, "Ada", "Lovelace")
"""

import re

import atspi
from text_tables import table_text

TITLE = atspi.shown_as(table_text("en", "Configuration Wizard"))


def shown(key):
    return atspi.shown_as(table_text("en", key))


def wrapped(key):
    """A pattern for a table text that a page wraps at its width (line breaks for blanks)."""
    return re.compile(r"^\s*" + r"\s+".join(re.escape(word) for word in table_text("en", key).split()) + r"\s*$")


def forward(wizard, key="Next"):
    button = atspi.find(wizard, "push button", shown(key))
    atspi.wait_until(lambda: atspi.is_enabled(button) or None, what="%s enabled" % key)
    atspi.press(button)


def to_sip_choice(wizard, forename, surname):
    """From the introduction to the SIP choice page, typing the names where the fields are empty."""
    atspi.find(wizard, "label", shown("Select your preferred language: "))
    forward(wizard)
    atspi.find(wizard, "label", shown("DSL Types: "))
    forward(wizard)
    for label, name in (("Forename: ", forename), ("Surname: ", surname)):
        field = atspi.find(wizard, "text", shown(label))
        if not atspi.text_of(field):
            atspi.type_into(field, name)
    forward(wizard)
    return atspi.find(wizard, "radio button", shown("I don't want to use SIP."))


def choose(radio):
    """Clicks a radio button until it is checked: on a loaded machine a click may land before
    the page that was just shown has its final layout."""
    def chosen():
        if atspi.is_checked(radio):
            return True
        atspi.click(radio)
        return None
    atspi.wait_until(chosen, what="%r chosen" % atspi.name(radio))


def finish(wizard, forename, surname):
    """From the introduction to Finish, without SIP."""
    choose(to_sip_choice(wizard, forename, surname))
    forward(wizard)
    atspi.find(wizard, "label", wrapped("Audio configuration is needed to configure your microphone "
                                        "(input)\nand playback (output) audio devices."))
    forward(wizard)
    atspi.find(wizard, "label", wrapped("video intro 2"))
    forward(wizard)
    atspi.find(wizard, "label", wrapped("last wizard page text"))
    forward(wizard, key="Finish")
