// UpdateTerminationDialog: the wait for the old program's end during an update.
#include "gui/dialogs/update_termination_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "languages/service/language.h"

UpdateTerminationDialog::UpdateTerminationDialog(wxWindow* parent, std::function<bool()> isFree)
    : Dialog(parent, wxID_ANY, "Update", wxDefaultPosition, wxDefaultSize, wxCAPTION,
             "UpdateTerminationDialog"),
      isFree(std::move(isFree)), timer(this), startMs(GetTimeMs())
{
    auto* text = new wxStaticText(this, wxID_ANY, ToWx(Translate("UpdateTerminationDescription")));
    text->Wrap(400);
    gauge =
        new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(300, 14), wxGA_HORIZONTAL | wxGA_SMOOTH);
    gauge->Pulse();
    auto* cancel = new wxButton(this, wxID_CANCEL, ToWx(Translate("Cancel")));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 15);
    sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    sizer->Add(cancel, 0, wxALIGN_RIGHT | wxALL, 15);
    SetSizerAndFit(sizer);
    CentreOnScreen();
    Bind(wxEVT_TIMER, &UpdateTerminationDialog::OnTimer, this);
    timer.Start(kPollMs);
}

UpdateTerminationDialog::~UpdateTerminationDialog()
{
    timer.Stop();
}

void UpdateTerminationDialog::OnTimer(wxTimerEvent&)
{
    if (!IsModal())
        return;
    if (isFree && isFree())
    {
        timer.Stop();
        EndModal(wxID_OK);
        return;
    }
    gauge->Pulse();
    if (static_cast<int32_t>(GetTimeMs() - startMs) >= static_cast<int32_t>(kTimeoutMs))
    {
        timer.Stop();
        EndModal(wxID_ABORT);
    }
}
