// ChatLogPanel: appending and rebuilding the chat lines in a rich text view.
#include "gui/chat/chat_log_panel.h"

#include <wx/sizer.h>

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
} // namespace

ChatLogPanel::ChatLogPanel(wxWindow* parent, ChatShared* history)
    : Panel(parent, wxID_ANY, "Chat"), history_(history)
{
    view_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 24),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_AUTO_URL | wxTE_CHARWRAP,
                           wxDefaultValidator, "chatLog");
    view_->SetName("chatLog");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND);
    SetSizer(sizer);
    view_->Bind(wxEVT_TEXT_URL, &ChatLogPanel::OnTextUrl, this);
    ApplyFonts();
    view_->Clear();
}

void ChatLogPanel::ApplyFonts()
{
    int size = Config::GetInstance()->GetChatFontSize();
    if (size < 4 || size > 72)
        size = 10;
    normalFont_ = wxFont(wxFontInfo(size));
    boldFont_ = wxFont(wxFontInfo(size).Bold());
    boldItalicFont_ = wxFont(wxFontInfo(size).Bold().Italic());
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
    ApplyFonts();
    const ChatLineSettings settings = ReadSettings();
    view_->Freeze();
    view_->Clear();
    positions_.Clear();
    lastShown_ = newest;
    for (const ChatMessage& record : records)
        RenderLine(record, settings, true);
    view_->Thaw();
    ScrollToEnd();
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
    }
    const wxColour nameColour = ToColour(line.nameColour);
    const wxTextAttr prefixStyle(nameColour, wxNullColour, normalFont_);
    view_->SetDefaultStyle(prefixStyle);
    if (positions_.Count() > 0)
        view_->AppendText("\n");
    positions_.Appended(view_->GetLastPosition());
    view_->AppendText(ToWx(line.prefix));
    const wxFont& nameFont = line.nameBold ? (line.nameItalic ? boldItalicFont_ : boldFont_) : normalFont_;
    view_->SetDefaultStyle(wxTextAttr(nameColour, wxNullColour, nameFont));
    view_->AppendText(ToWx(line.name));
    view_->SetDefaultStyle(wxTextAttr(*wxBLACK, wxNullColour, normalFont_));
    view_->AppendText(ToWx(line.text));
}

void ChatLogPanel::ScrollToEnd()
{
    view_->ShowPosition(view_->GetLastPosition());
    view_->Refresh();
}

void ChatLogPanel::OnTextUrl(wxTextUrlEvent& event)
{
    // Only a left click opens a link, and only an http(s) address (the browser hand-over
    // checks it again and starts the opener without a shell).
    if (!event.GetMouseEvent().LeftDown())
    {
        event.Skip();
        return;
    }
    const std::string url = FromWx(view_->GetRange(event.GetURLStart(), event.GetURLEnd()));
    if (!IsBrowserUrl(url))
    {
        DEBUG_INFO("chat: link not opened (not an http(s) address)");
        return;
    }
    OpenUrlInBrowser(url);
}
