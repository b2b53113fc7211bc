// GroupChatWindow: the conference chat window, the log above the input in a splitter.
#pragma once

#include <wx/splitter.h>

#include "gui/chat/chat_edit_panel.h"
#include "gui/chat/chat_log_panel.h"
#include "gui/controls/panels.h"

// Holds the splitter with the log and input panels and hands both out to callers; the private
// handlers keep the input's height across sash moves and resizes. The panels are child windows, so
// the raw pointers do not own them.
class GroupChatWindow : public Panel
{
public:
    GroupChatWindow(wxWindow* parent, wxWindowID id, ChatShared* history, ChatEditPanel::Surroundings input);

    ChatLogPanel* GetLog() const { return log_; }
    ChatEditPanel* GetInput() const { return input_; }

private:
    void OnSashPositionChanged(wxSplitterEvent& event);
    void OnResize(wxSizeEvent& event);
    void PlaceSash();

    wxSplitterWindow* splitter_ = nullptr;
    ChatLogPanel* log_ = nullptr;
    ChatEditPanel* input_ = nullptr;
};
