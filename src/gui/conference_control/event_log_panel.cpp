// EventLogPanel: filling the event log's view and keeping it as long as the log.
#include "gui/conference_control/event_log_panel.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <ctime>

#include "gui/conference_control/event_log.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
const char kNameKey[] = "Events";
} // namespace

void EventLogPanel::Watch::UpdateText(int32_t aspect, std::string text)
{
    if (aspect == EventLog::AspectLine)
        owner.Append(text);
}

EventLogPanel::EventLogPanel(wxWindow* parent, EventLog& log) : Panel(parent, wxID_ANY, kNameKey), log_(log)
{
    text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, 80),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP, wxDefaultValidator, "eventLog");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text_, 1, wxEXPAND);
    SetSizer(sizer);
    for (const std::string& line : log_.GetLines())
        Append(line);
    attachment_.Attach(log_, watch_);
    OnLanguageChanged();
}

void EventLogPanel::AddEntry(const std::string& text)
{
    log_.AddEntry(text, std::time(nullptr));
}

void EventLogPanel::OnLanguageChanged()
{
    SetAccessibleName(text_, Translate(kNameKey));
}

void EventLogPanel::Append(const std::string& line)
{
    // The oldest line goes when the log let go of it.
    if (shownLines_ >= EventLog::kMaxLines)
    {
        text_->Remove(0, text_->GetLineLength(0) + 1);
        --shownLines_;
    }
    text_->AppendText(
        ToWx((shownLines_ > 0 ? "\n" : "") + line)); // as text: shown as it is, scrolled to the end
    ++shownLines_;
}
