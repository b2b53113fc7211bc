"""Walks the first-run wizard the way a user does, for tests that meet it (a first start, a new
profile activated): Next from the introduction over the network page and through the connection
check it runs (its waiting window left to end by itself, its result window, when one comes,
answered with "Continue wizard"), the names typed where the user profile page has none,
"I don't want to use SIP.", the audio page (and the calibration it may offer), the video page,
Finish.

    wizard_walk.answer_profile_selection(client)   # a first start asks for the profile first
    wizard = client.find(atspi.WINDOW, wizard_walk.TITLE)
    wizard_walk.finish(wizard, "Ada", "Lovelace")
    wizard_walk.abort_removing_profile(client, wizard, shot)  # or: a new profile's wizard given up

A client that is to pass the check points its STUN list at a loopback server (stun_server.py);
a profile without one (as a test build's defaults have it) gets the result window.
"""

import collections
import re

import atspi
from text_tables import table_text

TITLE = atspi.shown_as(table_text("en", "Configuration Wizard"))
# The connection check's waiting window and its result window carry the same title.
CHECK_TITLE = atspi.shown_as(table_text("en", "Connection Check"))
# The check can ask an update service up to four times within 30 s, on a loaded machine.
CHECK_TIMEOUT_S = max(atspi.DEFAULT_TIMEOUT_S, 180)

# What a walk past the network page saw of the check: whether its waiting window showed, and
# the texts of the result window's labels (empty when none came).
CheckSeen = collections.namedtuple("CheckSeen", "waited problems")


SELECT_PROFILE_TITLE = atspi.shown_as(table_text("en", "Select a profile"))


def profile_entries(dialog):
    """The entries of the selection's profile list: (name, cell) pairs in list order."""
    found = atspi.wait_until(lambda: [acc for acc in atspi.find_all(dialog, None, shown("Profiles"))
                                      if atspi.role(acc) in ("scroll pane", "table", "list")] or None,
                             what="the profile list")
    cells = atspi.wait_until(lambda: atspi.find_all(found[0], ("table cell", "list item")) or None,
                             what="the profiles listed")
    # Walked depth first, siblings come last first: their index gives the list's order.
    return [(atspi.name(cell), cell) for cell in sorted(cells, key=lambda cell: cell.getIndexInParent())]


def answer_profile_selection(client, profile=None):
    """Answers the start-up question "Select a profile" with OK, as a user who takes the profile
    it offers (or, with profile, clicks the entry of that display name first). Returns the
    names of the entries it listed."""
    dialog = client.find(atspi.WINDOW, SELECT_PROFILE_TITLE)
    entries = profile_entries(dialog)
    if profile is not None:
        cell = dict(entries)[profile]

        def chosen():
            if atspi.states(cell).contains(atspi.pyatspi.STATE_SELECTED):
                return True
            atspi.click(cell)
            return None
        atspi.wait_until(chosen, what="%r selected" % profile)
    ok = atspi.find(dialog, "push button", shown("OK"))
    atspi.wait_until(lambda: atspi.is_enabled(ok) or None, what="OK enabled")
    atspi.press(ok)
    atspi.wait_gone(client.app(), atspi.WINDOW, SELECT_PROFILE_TITLE)
    return [name for name, _ in entries]


def shown(key):
    return atspi.shown_as(table_text("en", key))


def abort_removing_profile(client, wizard, screenshot):
    """The wizard of a new profile, on its first page, cancelled on the network page: the question
    "Abort wizard?" (kept as the screenshot) answered "Remove profile"; waits until the wizard
    has gone."""
    forward(wizard)
    atspi.find(wizard, "label", shown("DSL Types: "))
    atspi.click(atspi.find(wizard, "push button", shown("Cancel")))
    question = client.find(atspi.WINDOW, shown("Abort wizard?"))
    atspi.screenshot(screenshot)
    atspi.click(atspi.find(question, "push button", shown("Remove profile")))
    atspi.wait_gone(client.app(), atspi.WINDOW, TITLE)


def wrapped(key):
    """A pattern for a table text that a page wraps at its width (line breaks for blanks)."""
    return re.compile(r"^\s*" + r"\s+".join(re.escape(word) for word in table_text("en", key).split()) + r"\s*$")


def forward(wizard, key="Next"):
    button = atspi.find(wizard, "push button", shown(key))
    atspi.wait_until(lambda: atspi.is_enabled(button) or None, what="%s enabled" % key)
    atspi.press(button)


def _buttons(window):
    return {atspi.name(button).strip(): button for button in atspi.find_all(window, "push button")}


def past_network_check(wizard, screenshot=None, timeout_s=CHECK_TIMEOUT_S, on_waiting=None):
    """Next on the network page, and the connection check it runs, until the wizard shows the
    page that follows (the user profile page, or the update page when an update is offered).
    The waiting window ends by itself; a result window is answered as a user who reads it and
    goes on: "Continue wizard", or "OK" where it names only a symmetric NAT. Returns CheckSeen;
    with screenshot (a path), the waiting window is photographed when it is first seen, and
    on_waiting is called then (a test that holds the check's servers lets them go on there)."""
    app = wizard.getApplication()
    network = atspi.find(wizard, "label", shown("DSL Types: "))
    next_button = atspi.find(wizard, "push button", shown("Next"))
    atspi.wait_until(lambda: atspi.is_enabled(next_button) or None, what="Next enabled")
    # Clicked: the check's modal windows hold back the answer to a press until they close.
    atspi.click(next_button)
    seen = {"waited": False, "problems": []}
    go_on = (table_text("en", "Continue wizard").strip(), table_text("en", "OK").strip())

    def left_network_page():
        for window in atspi.find_all(app, atspi.WINDOW, CHECK_TITLE):
            buttons = _buttons(window)
            if table_text("en", "Skip").strip() in buttons:
                if not seen["waited"]:
                    if screenshot:
                        atspi.screenshot(screenshot)
                    if on_waiting:
                        on_waiting()
                seen["waited"] = True
                return None
            answer = next((buttons[key] for key in go_on if key in buttons), None)
            if answer is not None:
                seen["problems"] = [atspi.name(label) for label in atspi.find_all(window, "label")]
                atspi.press(answer)
            return None
        return not atspi.is_showing(network) or None
    atspi.wait_until(left_network_page, timeout_s, "the wizard past the connection check")
    return CheckSeen(seen["waited"], seen["problems"])


def through_network(wizard, screenshot=None):
    """From the introduction past the network page and its connection check; CheckSeen."""
    atspi.find(wizard, "label", shown("Select your preferred language: "))
    forward(wizard)
    return past_network_check(wizard, screenshot)


def names_to_sip_choice(wizard, forename, surname):
    """From the user profile page to the SIP choice page, typing the names where the fields
    are empty; the radio button "I don't want to use SIP."."""
    for label, name in (("Forename: ", forename), ("Surname: ", surname)):
        field = atspi.find(wizard, "text", shown(label))
        if not atspi.text_of(field):
            atspi.type_into(field, name)
    forward(wizard)
    return atspi.find(wizard, "radio button", shown("I don't want to use SIP."))


def to_sip_choice(wizard, forename, surname):
    """From the introduction to the SIP choice page, typing the names where the fields are empty."""
    through_network(wizard)
    return names_to_sip_choice(wizard, forename, surname)


def choose(radio):
    """Clicks a radio button until it is checked: on a loaded machine a click may land before
    the page that was just shown has its final layout."""
    def chosen():
        if atspi.is_checked(radio):
            return True
        atspi.click(radio)
        return None
    atspi.wait_until(chosen, what="%r chosen" % atspi.name(radio))


def past_audio_page(wizard):
    """Next on the audio page, until the video page shows. Where the client has microphones the
    audio settings first offer a new silence calibration (modal, so Next is clicked): it is
    taken and runs its two seconds."""
    app = wizard.getApplication()
    next_button = atspi.find(wizard, "push button", shown("Next"))
    atspi.wait_until(lambda: atspi.is_enabled(next_button) or None, what="Next enabled")
    atspi.click(next_button)
    video = wrapped("video intro 2")
    offer = shown("Audio configuration")
    found = atspi.wait_until(lambda: atspi.find_all(wizard, "label", video) or atspi.find_all(app, atspi.WINDOW, offer)
                             or None, what="the video page or the calibration offer")
    if atspi.role(found[0]) != "label":
        atspi.click(atspi.find(found[0], "push button", table_text("en", "Start calibration")))
        atspi.wait_gone(app, atspi.WINDOW, offer)
        atspi.wait_gone(app, atspi.WINDOW, shown("Silence Calibration"))
    return atspi.find(wizard, "label", video)


def finish_from_sip_choice(wizard, no_sip):
    """From the SIP choice page to Finish, without SIP (no_sip: its radio button)."""
    choose(no_sip)
    forward(wizard)
    atspi.find(wizard, "label", wrapped("Audio configuration is needed to configure your microphone "
                                        "(input)\nand playback (output) audio devices."))
    past_audio_page(wizard)
    forward(wizard)
    atspi.find(wizard, "label", wrapped("last wizard page text"))
    forward(wizard, key="Finish")


def finish(wizard, forename, surname):
    """From the introduction to Finish, without SIP."""
    finish_from_sip_choice(wizard, to_sip_choice(wizard, forename, surname))
