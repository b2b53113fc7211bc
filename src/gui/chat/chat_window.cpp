// GroupChatWindow: the splitter of the chat window, keeping the input pane's height.
#include "gui/chat/chat_window.h"

#include <wx/sizer.h>

#include "config/config.h"

namespace
{
// Places the log above the input in a splitter and remembers the input's height instead of the
// sash position, so a resize changes the log first. Moving the sash stores the height in Config,
// and each size event queues PlaceSash, which reads it back.
constexpr int kMinPane = 60;
}

GroupChatWindow::GroupChatWindow(wxWindow* parent, wxWindowID id, ChatShared* history,
                                 ChatEditPanel::Surroundings input)
    : Panel(parent, id, "Chat")
{
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    splitter_->SetMinimumPaneSize(kMinPane);
    log_ = new ChatLogPanel(splitter_, history);
    input_ = new ChatEditPanel(splitter_, std::move(input));
    splitter_->SplitHorizontally(log_, input_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter_, 1, wxEXPAND);
    SetSizer(sizer);
    splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &GroupChatWindow::OnSashPositionChanged, this);
    Bind(wxEVT_SIZE, &GroupChatWindow::OnResize, this);
}

void GroupChatWindow::OnSashPositionChanged(wxSplitterEvent& event)
{
    event.Skip();
    // The sash position counts from the top: a height of 500 with the sash at 380 stores 120.
    const int lower = splitter_->GetClientSize().GetHeight() - event.GetSashPosition();
    if (lower > 0)
        Config::GetInstance()->SetChatSashPosition(lower);
}

void GroupChatWindow::OnResize(wxSizeEvent& event)
{
    event.Skip();
    // Queued so that the skipped event can lay out the splitter first; PlaceSash needs its new
    // height.
    CallAfter(&GroupChatWindow::PlaceSash);
}

void GroupChatWindow::PlaceSash()
{
    const int height = splitter_->GetClientSize().GetHeight();
    int position = height - Config::GetInstance()->GetChatSashPosition();
    // A height of 150 with 120 stored would give 30, which is raised to 60.
    if (position < kMinPane)
        position = kMinPane;
    splitter_->SetSashPosition(position, true);
}
