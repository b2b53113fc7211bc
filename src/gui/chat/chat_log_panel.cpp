// ChatLogPanel: appending and rebuilding the chat lines in a rich text view.
#include "gui/chat/chat_log_panel.h"

#include "gui/chat/chat_links.h"

#include <wx/sizer.h>

#include <algorithm>

#include "base/debug/debug.h"
#include "config/config.h"
#include "gui/controls/browser.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"
#include "mods/chat/chat_shared.h"

namespace
{
std::string DisplayName(const std::string& forename, const std::string& surname, const std::string& nickname)
{
    return Config::GetInstance()->FormatDisplayName(forename, surname, nickname, -1);
}

wxColour ToColour(const ChatRgb& rgb)
{
    return {rgb.red, rgb.green, rgb.blue};
}

// Where the links of a line's text lie, in the view's characters from the text's start.
std::vector<std::pair<long, long>> LinkSpans(const std::string& text)
{
    std::vector<std::pair<long, long>> spans;
    for (const WebLink& link : FindWebLinks(text))
    {
        const long start = static_cast<long>(ToWx(text.substr(0, link.start)).length());
        spans.emplace_back(
            start, start + static_cast<long>(ToWx(text.substr(link.start, link.end - link.start)).length()));
    }
    return spans;
}

const wxColour kLinkColour(0, 0, 255);
} // namespace

ChatLogPanel::ChatLogPanel(wxWindow* parent, ChatShared* history)
    : Panel(parent, wxID_ANY, "Chat"), history_(history)
{
    view_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 24),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_CHARWRAP, wxDefaultValidator,
                           "chatLog");
    view_->SetName("chatLog");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    SetSizer(sizer);
    // The log finds and styles its links itself (the toolkit's own detection left them plain).
    view_->Bind(wxEVT_LEFT_DOWN, &ChatLogPanel::OnLeftDown, this);
    ApplyFonts();
    view_->Clear();
}

void ChatLogPanel::ApplyFonts()
{
    int size = Config::GetInstance()->GetChatFontSize();
    if (size < 4 || size > 72)
        size = 10;
    fontSize_ = size;
    normalFont_ = wxFont(wxFontInfo(size));
    boldFont_ = wxFont(wxFontInfo(size).Bold());
    boldItalicFont_ = wxFont(wxFontInfo(size).Bold().Italic());
    linkFont_ = wxFont(wxFontInfo(size).Underlined());
}

ChatLineSettings ChatLogPanel::ReadSettings() const
{
    Config* config = Config::GetInstance();
    ChatLineSettings settings;
    settings.prefixIndex = config->GetChatMessagePrefixIndex();
    settings.useColor = config->GetChatUseColor();
    settings.showNotifications = config->GetChatShowNotifications();
    return settings;
}

bool ChatLogPanel::AddMessage(const ChatMessageEvent& event)
{
    const bool write = event.number > lastShown_;
    if (write)
        lastShown_ = event.number;
    const bool received = RenderLine(event.message, ReadSettings(), write);
    if (write)
        ScrollToEnd();
    return received;
}

void ChatLogPanel::Rebuild()
{
    std::vector<ChatMessage> records;
    int32_t newest = 0;
    if (history_ != nullptr)
    {
        SharedObjectLocker locker(history_);
        const ChatRoom& room = history_->GetChatRoom(0, 0);
        records.reserve(room.Entries().size());
        for (const auto& entry : room.Entries())
            records.push_back(*entry);
        newest = room.GetCount();
    }
    const int fontSizeBefore = fontSize_;
    ApplyFonts();
    const ChatLineSettings settings = ReadSettings();
    std::vector<ChatLine> lines;
    lines.reserve(records.size());
    for (const ChatMessage& record : records)
    {
        ChatLine line = RenderChatLine(record, settings, ChatLineTexts{&Translate, &DisplayName});
        if (line.shown)
            lines.push_back(std::move(line));
    }
    // At most the newest 1000 lines, as appending them one by one would leave.
    if (lines.size() > ChatLinePositions::kMaxLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(ChatLinePositions::kMaxLines));
    bool sameEntries = newest == lastShown_ && fontSizeBefore == fontSize_ && lines.size() == shown_.size() &&
                       !lines.empty();
    if (sameEntries)
    {
        // Replacing line by line pays only while few lines change (a new time prefix or
        // colours change them all).
        const size_t changed = static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(),
            [this, i = size_t{0}](const ChatLine& line) mutable { return line != shown_[i++]; }));
        sameEntries = changed <= lines.size() / 4;
    }
    lastShown_ = newest;
    if (sameEntries)
    {
        ReplaceChangedLines(lines);
    }
    else
    {
        ShowAnew(lines);
    }
    ScrollToEnd();
}

void ChatLogPanel::ShowAnew(const std::vector<ChatLine>& lines)
{
    view_->Freeze();
    view_->Clear();
    positions_.Clear();
    shown_.clear();
    if (!InsertLines(lines))
    {
        // The view counted the text differently: build it line by line from its own positions.
        view_->Clear();
        positions_.Clear();
        shown_.clear();
        for (const ChatLine& line : lines)
            AppendLine(line);
    }
    view_->Thaw();
}

void ChatLogPanel::ReplaceChangedLines(const std::vector<ChatLine>& lines)
{
    // The view stays attached to its buffer, so only the replaced lines are laid out again.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] == shown_[i])
            continue;
        const long start = positions_.Start(i);
        // A line ends before the next line's break, the last one at the view's end.
        const long end = i + 1 < shown_.size() ? positions_.Start(i + 1) - 1 : view_->GetLastPosition();
        view_->Remove(start, end);
        view_->SetInsertionPoint(start);
        WriteLine(lines[i]);
        positions_.Shift(i, view_->GetInsertionPoint() - end);
        shown_[i] = lines[i];
    }
}

bool ChatLogPanel::InsertLines(const std::vector<ChatLine>& lines)
{
    // The whole log goes in as one text and is then styled by ranges: one insertion in place
    // of three per line.
    wxString all;
    std::vector<long> starts;
    starts.reserve(lines.size());
    for (const ChatLine& line : lines)
    {
        if (!starts.empty())
            all += '\n';
        starts.push_back(static_cast<long>(all.length()));
        all += ToWx(line.prefix);
        all += ToWx(line.name);
        all += ToWx(line.text);
    }
    view_->SetDefaultStyle(wxTextAttr(*wxBLACK, wxNullColour, normalFont_));
    view_->AppendText(all);
    if (view_->GetLastPosition() != static_cast<long>(all.length()))
    {
        DEBUG_INFO("chat log: the view counts %ld positions for %zu characters", view_->GetLastPosition(),
                   all.length());
        return false;
    }
    // Each range takes only what differs from the black text in the normal font: the colour
    // over prefix and name, the name's font over the name.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const ChatLine& line = lines[i];
        const long nameStart = starts[i] + static_cast<long>(ToWx(line.prefix).length());
        const long nameEnd = nameStart + static_cast<long>(ToWx(line.name).length());
        const wxColour colour = ToColour(line.nameColour);
        if (colour != *wxBLACK && nameEnd > starts[i])
        {
            wxTextAttr colourOnly;
            colourOnly.SetTextColour(colour);
            view_->SetStyle(starts[i], nameEnd, colourOnly);
        }
        if (line.nameBold && nameEnd > nameStart)
        {
            wxTextAttr fontOnly;
            fontOnly.SetFont(NameFont(line));
            view_->SetStyle(nameStart, nameEnd, fontOnly);
        }
        for (const auto& [start, end] : LinkSpans(line.text))
            view_->SetStyle(nameEnd + start, nameEnd + end, wxTextAttr(kLinkColour, wxNullColour, linkFont_));
        positions_.Appended(starts[i]);
        shown_.push_back(line);
    }
    return true;
}

const wxFont& ChatLogPanel::NameFont(const ChatLine& line) const
{
    if (!line.nameBold)
        return normalFont_;
    return line.nameItalic ? boldItalicFont_ : boldFont_;
}

bool ChatLogPanel::RenderLine(const ChatMessage& record, const ChatLineSettings& settings, bool write)
{
    const ChatLine line = RenderChatLine(record, settings, ChatLineTexts{&Translate, &DisplayName});
    if (line.shown && write)
        AppendLine(line);
    return line.shown && line.received;
}

void ChatLogPanel::AppendLine(const ChatLine& line)
{
    if (positions_.Full())
    {
        view_->Remove(0, positions_.OldestLineEnd());
        positions_.RemovedOldest();
        shown_.pop_front();
    }
    view_->SetInsertionPointEnd();
    view_->SetDefaultStyle(wxTextAttr(ToColour(line.nameColour), wxNullColour, normalFont_));
    if (positions_.Count() > 0)
        view_->WriteText("\n");
    positions_.Appended(view_->GetLastPosition());
    shown_.push_back(line);
    WriteLine(line);
}

void ChatLogPanel::WriteLine(const ChatLine& line)
{
    const wxColour nameColour = ToColour(line.nameColour);
    view_->SetDefaultStyle(wxTextAttr(nameColour, wxNullColour, normalFont_));
    view_->WriteText(ToWx(line.prefix));
    view_->SetDefaultStyle(wxTextAttr(nameColour, wxNullColour, NameFont(line)));
    view_->WriteText(ToWx(line.name));
    // The text in black, its web addresses as links (blue, underlined).
    const wxTextAttr plain(*wxBLACK, wxNullColour, normalFont_);
    const wxTextAttr link(kLinkColour, wxNullColour, linkFont_);
    size_t written = 0;
    for (const WebLink& found : FindWebLinks(line.text))
    {
        view_->SetDefaultStyle(plain);
        view_->WriteText(ToWx(line.text.substr(written, found.start - written)));
        view_->SetDefaultStyle(link);
        view_->WriteText(ToWx(line.text.substr(found.start, found.end - found.start)));
        written = found.end;
    }
    view_->SetDefaultStyle(plain);
    view_->WriteText(ToWx(line.text.substr(written)));
}

std::string ChatLogPanel::LinkAt(long position) const
{
    long column = 0;
    long row = 0;
    if (!view_->PositionToXY(position, &column, &row) || row < 0 || static_cast<size_t>(row) >= shown_.size())
        return std::string();
    // Only the text part holds links: a name is never one.
    const ChatLine& line = shown_[static_cast<size_t>(row)];
    const long textStart = static_cast<long>(ToWx(line.prefix).length() + ToWx(line.name).length());
    for (const WebLink& link : FindWebLinks(line.text))
    {
        const long start = textStart + static_cast<long>(ToWx(line.text.substr(0, link.start)).length());
        const long end = textStart + static_cast<long>(ToWx(line.text.substr(0, link.end)).length());
        if (column >= start && column < end)
            return line.text.substr(link.start, link.end - link.start);
    }
    return std::string();
}

void ChatLogPanel::ScrollToEnd()
{
    view_->ShowPosition(view_->GetLastPosition());
    view_->Refresh();
}

void ChatLogPanel::OnLeftDown(wxMouseEvent& event)
{
    // The click also places the caret and starts a selection as usual.
    event.Skip();
    long position = 0;
    if (view_->HitTest(event.GetPosition(), &position) != wxTE_HT_ON_TEXT)
        return;
    // Only a left click opens a link, and only an http(s) address (the browser hand-over
    // checks it again and starts the opener without a shell).
    const std::string url = LinkAt(position);
    if (url.empty())
        return;
    if (!IsBrowserUrl(url))
    {
        DEBUG_INFO("chat: link not opened (not an http(s) address)");
        return;
    }
    OpenUrlInBrowser(url);
}
