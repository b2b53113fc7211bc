"""A test case for the client's Options window: a client_case.ClientCase that opens the Options
window from the main window's menu and raises a page by its tool.

    class MyOptionsTest(options_case.OptionsCase):
        def test_something(self):
            with self.start() as client:
                window = self.open_options(client)
                self.open_page(window, "User account")
                ...
                self.assertEqual(self.quit(client), 0, client.stderr())
"""

import atspi
from client_case import ClientCase, menu_item
from text_tables import table_text


class OptionsCase(ClientCase):
    FOLDER_PREFIX = "vorlan-options-"

    def open_options(self, client):
        """The Options window, opened by the main window's "Options..." entry."""
        entry = menu_item(client, "Options...")
        atspi.wait_until(lambda: atspi.is_enabled(entry) or None, what="the Options entry enabled")
        atspi.press(entry)
        return client.find("frame", atspi.shown_as(table_text("en", "Options")))

    def open_page(self, window, tool_key):
        """Raises the page of the Options window whose tool shows that key's text."""
        atspi.click(atspi.find(window, None, table_text("en", tool_key)))
