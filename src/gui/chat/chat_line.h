// ChatLine: what one chat record shows in the log (prefix, name part, text, styles, flag).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/chat/chat_color.h"
#include "mods/chat/chat_events.h"

// The chat settings that shape a line.
struct ChatLineSettings
{
    int prefixIndex = 1; // 1 "[hh:mm] ", 2 "[hh:mm:ss] ", else none
    bool useColor = true;
    bool showNotifications = true;
};

// What the log needs of its surroundings to make a line.
struct ChatLineTexts
{
    std::function<std::string(const std::string&)> translate;
    // Display name by the user's rule (forename, surname, nickname).
    std::function<std::string(const std::string&, const std::string&, const std::string&)> displayName;
};

struct ChatLine
{
    bool shown = false;    // false: nothing is appended (an unreadable text, a hidden notice)
    bool received = false; // a chat line another member wrote (raises the new-message notice)
    std::string prefix;
    std::string name;
    std::string text;
    ChatRgb nameColour; // prefix and name
    bool nameBold = false;
    bool nameItalic = false;
    // The same on screen (received is not shown).
    bool operator==(const ChatLine& other) const
    {
        return shown == other.shown && prefix == other.prefix && name == other.name && text == other.text &&
               nameColour == other.nameColour && nameBold == other.nameBold && nameItalic == other.nameItalic;
    }
    bool operator!=(const ChatLine& other) const { return !(*this == other); }
};

// Builds the line of a record. Peer text (names, chat text) is cleaned of control characters
// and capped; the chat text's markup is read, never interpreted further.
ChatLine RenderChatLine(const ChatMessage& record, const ChatLineSettings& settings,
                        const ChatLineTexts& texts);

// The time prefix of a time stamp (milliseconds since 1970) in local time.
std::string FormatChatTimePrefix(int64_t timeStampMs, int prefixIndex);

// The most characters of a shown chat text and of a shown name.
constexpr size_t kMaxChatTextChars = 4000;
constexpr size_t kMaxChatNameChars = 64;
