"""The texts of the client's text tables, for GUI tests that look for what a window shows."""

import json
import os

SOURCE = os.environ.get("VORLAN_SOURCE_DIR", ".")


def table_text(code, key):
    """A key's text in a language as its text table holds it (a later pair of a key wins)."""
    with open(os.path.join(SOURCE, "languages", code + ".json"), encoding="utf-8") as table:
        pairs = json.load(table)
    text = None
    for pair in pairs:
        if pair[0] == key:
            text = pair[1]
    return text if text else key
