// PeerText: text that came from a peer (names, reasons) made safe to show and to log.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>

// Control characters (C0, DEL, C1) and bidirectional formatting characters (which would
// reorder what is shown around them) are dropped, bytes that are not UTF-8 become '?', and the
// result is cut on a character boundary to at most maxChars characters. The result is shown
// or logged as it is, never used as a format.
std::string SanitizePeerText(const std::string& text, size_t maxChars);

// A member's name as shown: the translated "Unknown" for a member who announced no names (or
// only characters that are not shown), so that its row, lines and notices still read.
std::string ShownPeerName(const std::string& name,
                          const std::function<std::string(const std::string&)>& translate);

// The most characters of a peer's name and of a reason text that the window shows.
constexpr size_t kMaxPeerNameChars = 64;
constexpr size_t kMaxPeerReasonChars = 160;

// The translated key with its first "%s" replaced by value (the value is never a format).
std::string FillPlaceholder(const std::string& translated, const std::string& value);

// The translated key with its "%s" and "%d" markers filled in order by the values; a value is
// never searched for markers (a name holding "%s" stays as it is).
std::string FillPlaceholders(std::string translated, std::initializer_list<std::string> values);
