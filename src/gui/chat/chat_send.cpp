// ChatSend: the send step, the send keys, the recipient list and the log's line positions.
#include "gui/chat/chat_send.h"

#include <cstdint>

namespace
{
// Byte length of the first maxChars UTF-8 characters (continuation bytes do not count).
size_t PrefixBytes(const std::string& text, size_t maxChars)
{
    // The count rises on lead bytes only, so i always stands at a possible cut when the limit is
    // tested.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A continuation byte has the bits 10 at its top, which the mask 0xC0 turns into 0x80.
        if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
            continue;
        // Tested before the character is counted, so the returned index is the first byte of the
        // first surplus character and no character is split. With maxChars 2, the bytes 61 C3 A9
        // 62 give 3.
        if (chars == maxChars)
            return i;
        ++chars;
    }
    return text.size();
}
} // namespace

std::string PrepareChatSendText(const std::string& input)
{
    // The cut comes before the doubling, so the limit applies to what was typed; 4000 times "<"
    // gives a result of 8000 bytes.
    std::string text = input.substr(0, PrefixBytes(input, kMaxChatInputChars));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (const char c : text)
    {
        result += c;
        if (c == '<')
            result += '<';
    }
    return result;
}

ChatSendKey GetChatSendKey(int index, const ChatSendKey& custom)
{
    switch (index)
    {
    case 1:
        return {'S', false, true, false};
    case 2:
        return {'S', true, false, false};
    case 3:
        return {kChatKeyEnter, false, false, false};
    case 4:
        return {kChatKeyEnter, true, false, false};
    case 5:
        // An own key without a positive code counts as no key, whatever modifiers it carries.
        return custom.keyCode > 0 ? custom : ChatSendKey{};
    default:
        return {};
    }
}

std::string FormatSendKeyLabel(const ChatSendKey& key,
                               const std::function<std::string(const std::string&)>& translate)
{
    if (key.keyCode <= 0)
        return {};
    std::string label;
    if (key.ctrl)
        label += translate("Ctrl + ");
    if (key.shift)
        label += translate("Shift + ");
    if (key.alt)
        label += translate("Alt + ");
    if (key.keyCode == kChatKeyEnter)
    {
        label += translate("Enter");
    }
    else if (key.keyCode > 32 && key.keyCode < 127)
    {
        label += static_cast<char>(key.keyCode);
    }
    return label;
}

void ChatRecipients::Update()
{
    const bool wasMissing = missing_;
    entries_.clear();
    memberIds_.clear();
    std::vector<uint32_t> ids = around_.otherMemberIds();
    // The cut comes before the names are read; a recipient beyond the limit is not found below.
    if (ids.size() > static_cast<size_t>(kMaxMembers))
        ids.resize(kMaxMembers);
    if (ids.empty())
    {
        entries_.push_back(around_.translate("Not in conference"));
        inConference_ = false;
        // recipient_ keeps its value here, and Choose does nothing while inConference_ is false.
        selection_ = -1;
        return;
    }
    if (!inConference_)
    {
        inConference_ = true;
        missing_ = false;
        recipient_ = 0;
    }
    entries_.push_back(around_.translate("All"));
    int found = -1;
    for (const uint32_t id : ids)
    {
        std::string name;
        if (!around_.memberName(id, name))
            continue;
        // The size before the push is the index the name is about to get; "All" holds index 0, so
        // a found member has at least 1.
        if (id == recipient_)
            found = static_cast<int>(entries_.size());
        entries_.push_back(name);
        // Pushed together with the name, so memberIds_[i] belongs to entries_[i + 1]; Choose
        // relies on this offset.
        memberIds_.push_back(id);
    }
    entries_.push_back(around_.translate("Disabled"));
    if (recipient_ == 0 && !wasMissing)
    {
        selection_ = 0;
    }
    else if (found > 0 && !wasMissing)
    {
        selection_ = found;
    }
    else
    {
        selection_ = static_cast<int>(entries_.size()) - 1;
        missing_ = true;
    }
}

void ChatRecipients::Choose(int index)
{
    if (!inConference_ || index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    selection_ = index;
    if (index == static_cast<int>(entries_.size()) - 1)
    {
        // The last entry is "Disabled". recipient_ keeps the earlier choice.
        missing_ = true;
        return;
    }
    missing_ = false;
    // Entry 3, for example, is memberIds_[2].
    recipient_ = index == 0 ? 0 : memberIds_[static_cast<size_t>(index - 1)];
}

void ChatLinePositions::Clear()
{
    starts_.clear();
    removed_ = 0;
}

void ChatLinePositions::Appended(long start)
{
    // Stored as if nothing had ever been removed: position 50 after 30 removed characters is kept
    // as 80. Removing a line then needs no change to the other entries.
    starts_.push_back(start + removed_);
}

long ChatLinePositions::OldestLineEnd() const
{
    if (starts_.size() < 2)
        return 0;
    return starts_[1] - removed_;
}

void ChatLinePositions::Shift(size_t after, long delta)
{
    for (size_t i = after + 1; i < starts_.size(); ++i)
        starts_[i] += delta;
}

void ChatLinePositions::RemovedOldest()
{
    if (starts_.size() < 2)
        return;
    // The second line's stored start is the new total, not an amount to add. Starts 0, 10, 25 give
    // removed_ 10, and the remaining lines report 0 and 15.
    removed_ = starts_[1];
    starts_.pop_front();
}
