// ConferenceView: the state line and the member list, rebuilt from the model on each change.
#include "gui/conference_control/conference_view.h"

#include <wx/listbox.h>
#include <wx/sizer.h>

#include "gui/conference_control/conference_model.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/wx_text.h"

ConferenceView::ConferenceView(wxWindow* parent, ConferenceModel& model)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "conferenceView"),
      model_(model)
{
    SetBackgroundColour(*wxWHITE);
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    state_ = factory->CreateLabel(this, wxID_ANY, "Not in conference", 0, -1);
    sizer->Add(state_, 0, wxALL, 8);
    members_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 100), 0, nullptr, wxLB_SINGLE,
                             wxDefaultValidator, "conferenceMembers");
    sizer->Add(members_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    model.Attach(this);
    ShowConference();
}

ConferenceView::~ConferenceView()
{
    model_.Detach(this);
}

void ConferenceView::SetConnecting(bool value)
{
    connecting_ = value;
    ShowConference();
}

void ConferenceView::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    if (aspect == ConferenceModel::AspectInConference)
    {
        connecting_ = false;
        ShowConference();
    }
}

void ConferenceView::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    if (aspect == ConferenceModel::AspectMemberAdded || aspect == ConferenceModel::AspectMemberRemoved)
        CallAfter(&ConferenceView::ShowConference); // a removed member is still listed while 102 runs
}

void ConferenceView::ShowConference()
{
    const char* key = model_.IsInConference()
                          ? "In conference"
                          : (connecting_ ? "Connecting to participants" : "Not in conference");
    state_->SetLabelKey(key);
    state_->OnLanguageChanged();
    wxArrayString names;
    for (int i = 0; i < model_.GetMemberCount(); ++i)
    {
        const ConferenceMember* member = model_.GetMemberAt(i);
        names.Add(ToWx(member->GetDisplayName()));
    }
    members_->Set(names);
    Layout();
}
