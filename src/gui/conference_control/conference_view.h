// ConferenceView: the "Conference Control" pane: whether the own client is in a conference, and its members.
#pragma once

#include <wx/panel.h>

#include "base/subject/observer.h"

class ConferenceModel;
class Label;
class wxListBox;

// Observes the conference model and the language; shows "In conference", "Connecting to
// participants" or "Not in conference" above the members' names (the own one marked).
class ConferenceView : public wxPanel, public Observer
{
public:
    ConferenceView(wxWindow* parent, ConferenceModel& model);
    ~ConferenceView() override;

    void SetConnecting(bool connecting);

    void UpdateText(int32_t aspect, std::string text) override;
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    // Shows the conference state and its members (a name of its own: the toolkit's Refresh
    // repaints the window).
    void ShowConference();

    ConferenceModel& model_;
    Label* state_ = nullptr;
    wxListBox* members_ = nullptr;
    bool connecting_ = false;
};
