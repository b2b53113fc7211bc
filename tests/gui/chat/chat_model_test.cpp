// The chat family's models without a display: the colours, the markup reader, the lines a
// record makes, the send step, the send keys, the recipient list, the log's line positions and
// the web addresses a text shows as links.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "gui/chat/chat_color.h"
#include "gui/chat/chat_line.h"
#include "gui/chat/chat_links.h"
#include "gui/chat/chat_markup.h"
#include "gui/chat/chat_send.h"

namespace
{
// Colours of nonzero ids repeat every 30: 30 and 60 share one, as do 7 and 37. Id 0 has its own
// grey instead of the colour of 30. The two ids above 2^31 check that the remainder is taken
// unsigned: 4294967295 gives 15, 2147483678 gives 8.
TEST(ChatColorTest, TableByUserId)
{
    struct Case
    {
        uint32_t id;
        ChatRgb colour;
    };
    const Case cases[] = {
        {0, {96, 96, 96}},     {30, {107, 76, 114}},           {60, {107, 76, 114}},
        {31, {0, 0, 255}},     {4294967295u, {114, 191, 171}}, {29, {128, 62, 95}},
        {13, {123, 183, 123}}, {2147483678u, {150, 114, 130}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChatColor::GetColor(c.id), c.colour) << c.id;
    }
    EXPECT_EQ(ChatColor::GetColor(7), ChatColor::GetColor(37));
}

// "<<" reads as a literal "<" and "<>" as ">". Malformed input, such as a lone "<" at the end, an
// unterminated quote or a closing tag with nothing open, empties the whole result, while a tag
// never closed is accepted.
TEST(ChatMarkupTest, ShownText)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // A quoted alt replaces what its tag encloses, up to the next closing tag, whose name need not
    // match. "/>" does not end the element either: in the row with the escaped quote, x stays
    // hidden until "</b>", which leaves a"b followed by y. An unquoted value such as x=1 keeps the
    // alt after it from being used, so that c is shown.
    const Case cases[] = {
        {"plain", "plain"},
        {"a<<b", "a<b"},
        {"a<>b", "a>b"},
        {"ends in <", ""},
        {"<<i>x<</i>", "<i>x</i>"},
        {"<b>word</b>", "word"},
        {"<img alt=\"smile\"></img> rest", "smile rest"},
        {"<img alt=\"smile\">hidden</b> shown", "smile shown"},
        {"<img alt=\"a\\\"b\"/>x</b>y", "a\"by"},
        {"</b>closed", ""},
        {"<b>never closed", "never closed"},
        {"<b", ""},
        {"<b x=\"unterminated>", ""},
        {"<b x=\"1\\", ""},
        {"<a href=\"q\" alt=\"v\">c</a>d", "vd"},
        {"<a x=1 alt=\"v\">c</a>d", "cd"},
        {"<br/>after", "after"},
        {"<b a=\"<>\">x</b>", "x"},
        {"<<<b>x</b>", "<x"},
        {"\xc3\xa4<b>\xe2\x82\xac</b>", "\xc3\xa4\xe2\x82\xac"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatMarkupToText(c.in), c.out) << c.in;
}

// Nesting of 100000 levels must not depend on the call stack, which a reader recursing once per
// tag could exhaust.
TEST(ChatMarkupTest, DeepNestingAndLongInputsEnd)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    deep += "x";
    EXPECT_EQ(ChatMarkupToText(deep), "x");
    // The copy already holds 100000 open tags, so the last of the 100001 closing tags has no
    // partner, and that one tag turns the result from "x" into "".
    std::string closes = deep;
    for (int i = 0; i < 100001; ++i)
        closes += "</b>";
    EXPECT_EQ(ChatMarkupToText(closes), "");
}

// Used as the translation, so expected texts are the lookup keys themselves and no language file
// is needed.
std::string Echo(const std::string& key)
{
    return key;
}

// The space is added only with a surname, so a forename alone gets no trailing blank. The third
// argument is ignored.
std::string Joined(const std::string& forename, const std::string& surname, const std::string&)
{
    return forename + (surname.empty() ? "" : " " + surname);
}

// As the rows below show, kind 0 is a message, 1 and 2 are the user's own entering and leaving, 3
// and 4 another member's joining and leaving.
ChatMessage Record(int32_t kind, uint32_t sender, const std::string& text, bool own = false,
                   bool isPrivate = false)
{
    ChatMessage record;
    record.kind = kind;
    record.senderId = sender;
    record.text = text;
    record.own = own;
    record.isPrivate = isPrivate;
    record.forename = "Ann";
    record.surname = "Lee";
    // Built as local time, so the expected "[09:05] " holds in whatever time zone the test runs.
    // The month counts from 0, so 5 is June.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    // A negative value lets mktime work out whether daylight saving applies; a fixed 0 or 1 could
    // shift the hour.
    local.tm_isdst = -1;
    // Widened before the multiplication, so that the milliseconds cannot overflow a narrower
    // time_t.
    record.timeStampMs = static_cast<int64_t>(std::mktime(&local)) * 1000;
    return record;
}

TEST(ChatLineTest, LinesOfRecords)
{
    const ChatLineTexts texts{Echo, Joined};
    struct Case
    {
        const char* what;
        ChatMessage record;
        // In order: the time prefix (0 none, 1 hours and minutes, 2 with seconds), whether names
        // take their sender's colour, and whether notices are shown.
        ChatLineSettings settings;
        bool shown;
        // True only for messages from others; own messages, notices and unreadable texts expect
        // false.
        bool received;
        std::string prefix;
        std::string name;
        std::string text;
        ChatRgb colour;
        bool italic;
    };
    // Expected for own messages, for notices and when colours are off; other senders get the
    // colour of their id, blue for 31.
    const ChatRgb black{};
    // "unreadable" ties this to the markup reader: "x<" is malformed, so the line is not shown at
    // all. In "control characters" only the bytes 1 and 27 vanish; the printable "[2J" after them
    // stays.
    const Case cases[] = {
        {"received",
         Record(0, 31, "hi"),
         {1, true, true},
         true,
         true,
         "[09:05] ",
         "Ann Lee: ",
         "hi",
         {0, 0, 255},
         false},
        {"seconds",
         Record(0, 31, "hi"),
         {2, true, true},
         true,
         true,
         "[09:05:03] ",
         "Ann Lee: ",
         "hi",
         {0, 0, 255},
         false},
        {"no prefix",
         Record(0, 31, "hi"),
         {0, true, true},
         true,
         true,
         "",
         "Ann Lee: ",
         "hi",
         {0, 0, 255},
         false},
        {"no colour", Record(0, 31, "hi"), {0, false, true}, true, true, "", "Ann Lee: ", "hi", black, false},
        {"own", Record(0, 31, "hi", true), {0, true, true}, true, false, "", "Ann Lee: ", "hi", black, false},
        {"own private",
         Record(0, 31, "hi", true, true),
         {0, true, true},
         true,
         false,
         "",
         "To: Ann Lee: ",
         "hi",
         black,
         true},
        {"received private",
         Record(0, 31, "hi", false, true),
         {0, true, true},
         true,
         true,
         "",
         "Ann Lee (private): ",
         "hi",
         {0, 0, 255},
         true},
        {"unreadable", Record(0, 31, "x<"), {1, true, true}, false, false, "", "", "", {0, 0, 255}, false},
        {"joined",
         Record(3, 0, ""),
         {0, true, true},
         true,
         false,
         "",
         "*** ",
         "Ann Lee joined.",
         black,
         false},
        {"left", Record(4, 0, ""), {0, true, true}, true, false, "", "*** ", "Ann Lee left.", black, false},
        {"own entered",
         Record(1, 0, ""),
         {0, true, true},
         true,
         false,
         "",
         "*** ",
         "Joined conference.",
         black,
         false},
        {"own left",
         Record(2, 0, ""),
         {0, true, true},
         true,
         false,
         "",
         "*** ",
         "Left conference.",
         black,
         false},
        {"notices off", Record(3, 0, ""), {0, true, false}, false, false, "", "Ann Lee", "", black, false},
        {"control characters",
         Record(0, 31, "a\x01\x1b[2Jb"),
         {0, true, true},
         true,
         true,
         "",
         "Ann Lee: ",
         "a[2Jb",
         {0, 0, 255},
         false},
    };
    for (const Case& c : cases)
    {
        const ChatLine line = RenderChatLine(c.record, c.settings, texts);
        EXPECT_EQ(line.shown, c.shown) << c.what;
        EXPECT_EQ(line.received, c.received) << c.what;
        // For a line that is not shown, only the two flags count; the remaining columns of its row
        // are not compared.
        if (!c.shown)
            continue;
        EXPECT_EQ(line.prefix, c.prefix) << c.what;
        EXPECT_EQ(line.name, c.name) << c.what;
        EXPECT_EQ(line.text, c.text) << c.what;
        EXPECT_EQ(line.nameColour, c.colour) << c.what;
        EXPECT_EQ(line.nameItalic, c.italic) << c.what;
    }
}

// The name must be inserted as plain text. Used as a printf format, its "%s" and "%n" would access
// arguments that do not exist.
TEST(ChatLineTest, PeerNameIsNeverAFormat)
{
    ChatMessage record = Record(3, 0, "");
    record.forename = "%s%n%s";
    record.surname = "";
    const ChatLine line = RenderChatLine(record, {0, true, true}, {Echo, Joined});
    EXPECT_EQ(line.text, "%s%n%s joined.");
}

// A member who announced no names, or only characters that are not shown, reads "Unknown" in
// its lines and notices instead of an empty name.
TEST(ChatLineTest, AMemberWithoutNamesReadsUnknown)
{
    // The second name is not empty until its control characters are removed, so the check for an
    // empty name has to come after that filtering.
    for (const char* forename : {"", "\x01\x1b"})
    {
        ChatMessage joined = Record(3, 0, "");
        joined.forename = forename;
        joined.surname = "";
        EXPECT_EQ(RenderChatLine(joined, {0, true, true}, {Echo, Joined}).text, "Unknown joined.");
        // A message carries the sender in name, a notice carries it in text, so the fallback is
        // checked in both places.
        ChatMessage said = Record(0, 31, "hi");
        said.forename = forename;
        said.surname = "";
        EXPECT_EQ(RenderChatLine(said, {0, true, true}, {Echo, Joined}).name, "Unknown: ");
    }
}

TEST(ChatSendTest, SendText)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // The order of steps matters: cut to 4000 characters, then drop trailing line breaks, then
    // double each "<". With 3999 letters, a break and "b", the cut leaves the break last and it
    // goes too. 4000 "<" become 8000, since doubling comes after the cut and does not count
    // towards the limit.
    const Case cases[] = {
        {"hello", "hello"},
        {"\n\n\n", ""},
        {"", ""},
        {"a\nb\n\n\n", "a\nb"},
        {"<i>x</i> < y", "<<i>x<</i> << y"},
        {std::string(4010, 'a'), std::string(4000, 'a')},
        {std::string(3999, 'a') + "\n" + "b", std::string(3999, 'a')},
        {std::string(4000, '<'), std::string(8000, '<')},
    };
    // Only the first 20 bytes are printed, to keep a failure of the 4000-character rows readable.
    for (const Case& c : cases)
        EXPECT_EQ(PrepareChatSendText(c.in), c.out) << c.in.substr(0, 20);
    // 4000 characters, not bytes: a two-byte character counts once.
    std::string umlauts;
    for (int i = 0; i < 4001; ++i)
        umlauts += "\xc3\xa4";
    EXPECT_EQ(PrepareChatSendText(umlauts).size(), 8000u);
}

TEST(ChatSendTest, SendKeysAndLabels)
{
    // Translates a single key name, which proves that the label passes "Enter" through the
    // translation.
    const auto tr = [](const std::string& key) { return key == "Enter" ? std::string("Eingabe") : key; };
    struct Case
    {
        int index;
        ChatSendKey custom;
        ChatSendKey key;
        std::string label;
    };
    // A key is its code followed by Ctrl, Alt and Shift. Index 5 takes the custom key, and a
    // custom code of -1 gives no key even with Ctrl set. Index 0 and the unknown 9 also give no
    // key and an empty label.
    const Case cases[] = {
        {0, {}, {}, ""},
        {1, {}, {83, false, true, false}, "Alt + S"},
        {2, {}, {83, true, false, false}, "Ctrl + S"},
        {3, {}, {13, false, false, false}, "Eingabe"},
        {4, {}, {13, true, false, false}, "Ctrl + Eingabe"},
        {5, {88, true, false, true}, {88, true, false, true}, "Ctrl + Shift + X"},
        {5, {-1, true, false, false}, {}, ""},
        {9, {}, {}, ""},
    };
    for (const Case& c : cases)
    {
        const ChatSendKey key = GetChatSendKey(c.index, c.custom);
        EXPECT_EQ(key, c.key) << c.index;
        EXPECT_EQ(FormatSendKeyLabel(key, tr), c.label) << c.index;
    }
}

// Members 7 and 9; a member listed in unreadable has no profile (it has just left).
struct MemberTable
{
    std::vector<uint32_t> ids;
    std::vector<uint32_t> unreadable;
    // Counts failed reads as well as successful ones, so a repeated attempt would show.
    int reads = 0;
    // The functions capture this, so the table must outlive the ChatRecipients built from it and
    // stay where it is. Changing ids in a test therefore takes effect at the next Update.
    ChatRecipients::Surroundings Surroundings()
    {
        return {[this] { return ids; },
                [this](uint32_t id, std::string& name)
                {
                    ++reads;
                    for (uint32_t gone : unreadable)
                    {
                        if (gone == id)
                            return false;
                    }
                    name = "m" + std::to_string(id);
                    return true;
                },
                Echo};
    }
};

// Entry 0 is "All", the members follow in table order and "Disabled" comes last, so with two
// members index 2 is the second member and index 3 is "Disabled".
TEST(ChatRecipientsTest, FollowsMembers)
{
    MemberTable table;
    ChatRecipients recipients(table.Surroundings());
    recipients.Update();
    EXPECT_FALSE(recipients.InConference());
    EXPECT_EQ(recipients.Entries(), std::vector<std::string>{"Not in conference"});

    table.ids = {7, 9};
    recipients.Update();
    EXPECT_TRUE(recipients.InConference());
    EXPECT_EQ(recipients.Entries(), (std::vector<std::string>{"All", "m7", "m9", "Disabled"}));
    EXPECT_EQ(recipients.Selection(), 0);

    recipients.Choose(2);
    EXPECT_EQ(recipients.Recipient(), 9u);
    EXPECT_FALSE(recipients.RecipientMissing());
    table.ids = {7, 8};
    recipients.Update(); // the chosen recipient left
    EXPECT_TRUE(recipients.RecipientMissing());
    // The selection moves to "Disabled" and not to "All" or to member 8, who now has the old
    // index, so a text meant for one member does not reach others.
    EXPECT_EQ(recipients.Selection(), 3);
    recipients.Choose(0);
    EXPECT_FALSE(recipients.RecipientMissing());
    EXPECT_EQ(recipients.Recipient(), 0u);
    // Choosing "Disabled" by hand gives the same state as a recipient who left.
    recipients.Choose(3);
    EXPECT_TRUE(recipients.RecipientMissing());
}

TEST(ChatRecipientsTest, UnreadableProfileIsSkippedNotRetried)
{
    MemberTable table;
    table.ids = {7, 9};
    table.unreadable = {9}; // the member table still lists it, its profile is gone for good
    ChatRecipients recipients(table.Surroundings());
    recipients.Update();
    EXPECT_EQ(recipients.Entries(), (std::vector<std::string>{"All", "m7", "Disabled"}));
    EXPECT_EQ(recipients.MemberIds(), std::vector<uint32_t>{7});
    // One read for each of the two ids: the failure for 9 is not tried again within the update.
    EXPECT_EQ(table.reads, 2);
    recipients.Choose(1);
    EXPECT_EQ(recipients.Recipient(), 7u);
}

// A text buffer counting positions in characters as GTK does; UTF-8 names make bytes and
// characters differ.
struct CharacterView
{
    // One element per character, so size and erase work in character positions, where UTF-8 bytes
    // would give larger numbers.
    std::u32string text;
    long Last() const { return static_cast<long>(text.size()); }
    void Append(const std::u32string& part) { text += part; }
    void Remove(long end) { text.erase(0, static_cast<size_t>(end)); }
};

// Keeps view and positions in step: the end of the oldest line must be read and its text removed
// before RemovedOldest forgets it.
void AppendLine(CharacterView& view, ChatLinePositions& positions, const std::u32string& line)
{
    if (positions.Full())
    {
        view.Remove(positions.OldestLineEnd());
        positions.RemovedOldest();
    }
    // The break goes before a line, not after it, so the text never ends in one. The start is
    // recorded after the break, which makes the oldest line's end include its own break.
    if (positions.Count() > 0)
        view.Append(U"\n");
    positions.Appended(view.Last());
    view.Append(line);
}

// Lines differ in length by up to six characters and contain multi-byte ones, so a position
// counted in bytes or off by one would cut at the wrong place.
TEST(ChatLinePositionsTest, TrimsTheOldestByTheViewsPositions)
{
    CharacterView view;
    ChatLinePositions positions;
    const auto lineText = [](int i)
    {
        return U"\u00e4\u20ac line " + std::u32string(1, static_cast<char32_t>('a' + i % 26)) +
               std::u32string(static_cast<size_t>(i % 7), U'\u00fc');
    };
    for (int i = 0; i < 2000; ++i)
        AppendLine(view, positions, lineText(i));
    EXPECT_EQ(positions.Count(), 1000u);
    size_t breaks = 0;
    for (char32_t c : view.text)
        breaks += c == U'\n' ? 1 : 0;
    // 1000 lines have 999 breaks between them.
    EXPECT_EQ(breaks, 999u);
    // The view now starts with line 1000 exactly.
    const std::u32string first = lineText(1000) + U"\n";
    EXPECT_EQ(view.text.substr(0, first.size()), first);
}

TEST(ChatLinePositionsTest, TheThousandAndFirstLineRemovesTheFirst)
{
    CharacterView view;
    ChatLinePositions positions;
    for (int i = 1; i <= 1001; ++i)
        AppendLine(view, positions, U"line " + std::u32string(1, static_cast<char32_t>('0' + i % 10)));
    EXPECT_EQ(view.text.substr(0, 7), U"line 2\n");
    // Clear resets only the positions; the view's text is separate and would have to be emptied by
    // the caller.
    positions.Clear();
    EXPECT_EQ(positions.Count(), 0u);
    EXPECT_EQ(positions.OldestLineEnd(), 0);
}
TEST(ChatLinksTest, OnlyHttpAndHttpsAddressesAreLinks)
{
    const struct
    {
        const char* text;
        std::vector<std::string> links;
    } cases[] = {
        {"see https://example.org/a?b=1&c=2 now", {"https://example.org/a?b=1&c=2"}},
        {"HTTP://Example.org.", {"HTTP://Example.org"}},
        {"(http://a.example/x), then http://b.example!", {"http://a.example/x", "http://b.example"}},
        {"<a href=\"http://q.example/\">", {"http://q.example/"}},
        {"\xc3\xa4 http://\xc3\xa4.example/\xe2\x82\xac \xc3\xa4", {"http://\xc3\xa4.example/\xe2\x82\xac"}},
        {"ftp://x.example file:///etc/passwd javascript:alert(1)", {}},
        {"nohttp://x.example http:// https://", {}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.text;
        std::vector<std::string> found;
        // Start and end are byte offsets with end exclusive; the row with umlauts before and
        // inside the address would fail if they counted characters.
        for (const WebLink& link : FindWebLinks(text))
            found.push_back(text.substr(link.start, link.end - link.start));
        EXPECT_EQ(found, c.links) << c.text;
    }
}
} // namespace
