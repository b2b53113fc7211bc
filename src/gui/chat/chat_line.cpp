// ChatLine: one record of the chat history as the log shows it.
#include "gui/chat/chat_line.h"

#include <cstdio>
#include <ctime>

#include "gui/chat/chat_markup.h"
#include "gui/conference_control/peer_text.h"

std::string FormatChatTimePrefix(int64_t timeStampMs, int prefixIndex)
{
    if (prefixIndex != 1 && prefixIndex != 2)
        return {};
    // The division drops the milliseconds: 61999 becomes 61.
    const std::time_t seconds = static_cast<std::time_t>(timeStampMs / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return {};
    char buffer[32];
    if (prefixIndex == 1)
    {
        // Both fields are zero-padded to two digits, so 9:05 becomes "[09:05] "; the trailing
        // space separates it from the name.
        std::snprintf(buffer, sizeof(buffer), "[%2.2i:%2.2i] ", local.tm_hour, local.tm_min);
        return buffer;
    }
    std::snprintf(buffer, sizeof(buffer), "[%2.2i:%2.2i:%2.2i] ", local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

ChatLine RenderChatLine(const ChatMessage& record, const ChatLineSettings& settings,
                        const ChatLineTexts& texts)
{
    // shown starts false, so each return before it is set leaves the record out of the log.
    ChatLine line;
    const bool chatLine = record.kind == ChatMessage::kTextLine;
    const bool isPrivate = record.isPrivate || record.marked;
    line.received = chatLine && !record.own;
    line.nameColour = line.received && settings.useColor ? ChatColor::GetColor(record.senderId) : ChatRgb{};
    line.nameBold = chatLine;
    line.nameItalic = chatLine && isPrivate;

    if (chatLine && record.own && isPrivate)
        line.name = texts.translate("To:") + " ";
    // The markup is read before the clean-up, so characters taken from alt values are cleaned too
    // and tags do not count towards the cap.
    line.text = SanitizePeerText(ChatMarkupToText(record.text), kMaxChatTextChars);
    if (chatLine && line.text.empty())
    {
        // ChatMarkupToText gives an empty text for unreadable markup; such a line stays hidden and
        // must not count as received either.
        line.received = false;
        return line;
    }
    line.prefix = FormatChatTimePrefix(record.timeStampMs, settings.prefixIndex);
    const std::string displayName =
        ShownPeerName(SanitizePeerText(texts.displayName(record.forename, record.surname, record.nickname),
                                       kMaxChatNameChars),
                      texts.translate);
    // Appended, since "To: " may already stand there. With the name Ann and untranslated texts, an
    // own private line starts "To: Ann: " and a received one "Ann (private): ".
    line.name += displayName;
    if (chatLine && isPrivate && !record.own)
        line.name += texts.translate(" (private)");
    if (chatLine)
    {
        line.name += ": ";
        line.shown = true;
        return line;
    }
    if (!settings.showNotifications)
        return line;
    switch (record.kind)
    {
    case ChatMessage::kOwnEntered:
        line.text = texts.translate("Joined conference.");
        break;
    case ChatMessage::kOwnLeft:
        line.text = texts.translate("Left conference.");
        break;
    case ChatMessage::kMemberJoined:
        line.text = FillPlaceholder(texts.translate("%s joined."), displayName);
        break;
    case ChatMessage::kMemberLeft:
        line.text = FillPlaceholder(texts.translate("%s left."), displayName);
        break;
    default:
        return line;
    }
    // Assigned, not appended: this discards the display name, which the member texts already
    // carry, giving "*** Ann joined."
    line.name = "*** ";
    line.shown = true;
    return line;
}
