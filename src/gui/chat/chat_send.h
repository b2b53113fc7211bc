// ChatSend: the text a send makes of the input, the send keys and the recipient choice.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The input cut to its first 4000 characters, line breaks at its end removed, every "<"
// doubled (the log reads single ones as markup); empty when nothing is left to send.
std::string PrepareChatSendText(const std::string& input);
constexpr size_t kMaxChatInputChars = 4000;

// A send key by the toolkit's key codes (0: none).
struct ChatSendKey
{
    int keyCode = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool operator==(const ChatSendKey& other) const
    {
        return keyCode == other.keyCode && ctrl == other.ctrl && alt == other.alt && shift == other.shift;
    }
};
constexpr int kChatKeyEnter = 13;
// By the settings' index: 1 Alt+S, 2 Ctrl+S, 3 Enter, 4 Ctrl+Enter, 5 the user's own key
// (custom), anything else none.
ChatSendKey GetChatSendKey(int index, const ChatSendKey& custom);
// "Ctrl + ", "Shift + ", "Alt + " (translated, in this order) and "Enter" or the key's letter.
std::string FormatSendKeyLabel(const ChatSendKey& key,
                               const std::function<std::string(const std::string&)>& translate);

// The recipient box's entries: "Not in conference" alone, or "All", one entry per other
// member and "Disabled"; which one is chosen and whether the chosen recipient is missing.
class ChatRecipients
{
public:
    static constexpr int kMaxMembers = 20;
    struct Surroundings
    {
        std::function<std::vector<uint32_t>()> otherMemberIds;
        // The member's shown name; false when its profile cannot be read (it just left).
        std::function<bool(uint32_t id, std::string& name)> memberName;
        std::function<std::string(const std::string&)> translate;
    };

    explicit ChatRecipients(Surroundings surroundings) : around_(std::move(surroundings)) {}

    // Rebuilds the entries. A member whose profile cannot be read is left out (it has left;
    // its leave rebuilds the list again), so the rebuild always ends.
    void Update();
    // The user chose entry index (only while in conference).
    void Choose(int index);

    const std::vector<std::string>& Entries() const { return entries_; }
    int Selection() const { return selection_; } // -1: none
    bool InConference() const { return inConference_; }
    bool RecipientMissing() const { return missing_; }
    uint32_t Recipient() const { return recipient_; } // 0: all members
    const std::vector<uint32_t>& MemberIds() const { return memberIds_; }

private:
    Surroundings around_;
    std::vector<std::string> entries_;
    std::vector<uint32_t> memberIds_;
    int selection_ = -1;
    bool inConference_ = false;
    bool missing_ = false;
    uint32_t recipient_ = 0;
};

// The log's line positions as the text view reports them: the start of each shown line, so
// the oldest line with its line break is removed by the view's own positions (on GTK they
// count characters, not bytes, so lengths counted elsewhere would drift).
class ChatLinePositions
{
public:
    static constexpr size_t kMaxLines = 1000;
    void Clear();
    size_t Count() const { return starts_.size(); }
    bool Full() const { return starts_.size() >= kMaxLines; }
    // A line was appended; start is the view's position of its first character.
    void Appended(long start);
    // The view's range [0, end) that holds the oldest line and the line break after it; 0
    // when fewer than two lines are shown.
    long OldestLineEnd() const;
    // The oldest line was removed from the view (all later positions move down).
    void RemovedOldest();
    // The view's position of the first character of the line at index (0 the oldest).
    long Start(size_t index) const { return starts_[index] - removed_; }
    // The line at index changed its length by delta: the lines after it move.
    void Shift(size_t after, long delta);

private:
    std::deque<long> starts_; // view position + removed_ at the time of appending
    long removed_ = 0;        // characters removed from the view's start since Clear
};
