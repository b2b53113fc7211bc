// ChatLogPanel: the chat window's upper half, the styled read-only view of the conference chat.
#pragma once

#include <wx/textctrl.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "gui/chat/chat_line.h"
#include "gui/chat/chat_send.h"
#include "gui/controls/panels.h"
#include "mods/chat/chat_events.h"

class ChatShared;

// Mirrors the process-wide chat history: Rebuild shows it all again, AddMessage appends one
// new entry (an entry already shown is not appended twice). At most 1000 lines are shown; the
// oldest is removed by the positions the view itself reports. The web addresses of a text are
// links (blue, underlined) that open in the browser only for http(s) addresses and only on a
// left click. GUI thread only.
class ChatLogPanel : public Panel
{
public:
    ChatLogPanel(wxWindow* parent, ChatShared* history);

    // True for a text line another member wrote (the new-message notices follow it).
    bool AddMessage(const ChatMessageEvent& event);
    // Shows the whole history again (language, settings or membership changed). The entries
    // are copied under the history's lock and rendered after it is released, so the chat
    // thread never waits for the GUI. When the same entries are shown already in the same
    // font, only the lines whose text or style changed are replaced (a language switch
    // changes few), so the view lays out only those; otherwise the view is filled anew with
    // one insertion.
    void Rebuild();

    wxTextCtrl* GetView() const { return view_; }
    // The web address shown at a position of the view (a link of a line's text), else empty.
    std::string LinkAt(long position) const;
    size_t GetLineCount() const { return positions_.Count(); }

private:
    ChatLineSettings ReadSettings() const;
    bool RenderLine(const ChatMessage& record, const ChatLineSettings& settings, bool write);
    void AppendLine(const ChatLine& line);
    // Writes the line's three parts at the insertion point with their styles.
    void WriteLine(const ChatLine& line);
    // Fills the empty view with the lines in one insertion; false when the view's positions
    // do not count the text as expected.
    bool InsertLines(const std::vector<ChatLine>& lines);
    // Replaces each shown line that differs from the new one (the same number of lines).
    void ReplaceChangedLines(const std::vector<ChatLine>& lines);
    void ShowAnew(const std::vector<ChatLine>& lines);
    const wxFont& NameFont(const ChatLine& line) const;
    void ApplyFonts();
    void ScrollToEnd();
    void OnLeftDown(wxMouseEvent& event);

    ChatShared* history_;
    wxTextCtrl* view_ = nullptr;
    int32_t lastShown_ = 0;
    ChatLinePositions positions_;
    std::deque<ChatLine> shown_; // the lines shown, oldest first, as positions_ counts them
    int fontSize_ = 0;
    wxFont normalFont_;
    wxFont boldFont_;
    wxFont boldItalicFont_;
    wxFont linkFont_;
};
