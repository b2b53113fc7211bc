// ChatLinks: the web addresses in a chat text, which the chat log shows as links.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A web address in a text: bytes [start, end) of the UTF-8 text.
struct WebLink
{
    size_t start = 0;
    size_t end = 0;
    bool operator==(const WebLink& other) const { return start == other.start && end == other.end; }
};

// Every "http://" or "https://" address (any case) that starts the text or follows a
// character that is not a letter or digit, up to the next blank, control character, '<', '>'
// or '"', without the punctuation that ends a sentence after it (".,;:!?'" and a closing
// bracket). An address with nothing after "://" is no link. Only these two schemes are links:
// they are the ones the browser hand-over opens.
std::vector<WebLink> FindWebLinks(const std::string& text);
