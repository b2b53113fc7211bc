// UpdateTerminationDialog: the wait for the old program's end during an update.
#include "gui/dialogs/update_termination_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "languages/service/language.h"

// Polls a predicate given by the caller from a repeating timer and turns the outcome into the
// modal result. The constructor notes the start time, builds the controls and starts the timer;
// each tick asks the predicate first and looks at the elapsed time only if the answer was no. The
// caller has to run it modally, since ticks outside the modal loop are ignored.
UpdateTerminationDialog::UpdateTerminationDialog(wxWindow* parent, std::function<bool()> isFree)
    : Dialog(parent, wxID_ANY, "Update", wxDefaultPosition, wxDefaultSize, wxCAPTION,
             "UpdateTerminationDialog"),
      isFree_(std::move(isFree)), timer_(this), startMs_(GetTimeMs())
{
    auto* text = new wxStaticText(this, wxID_ANY, ToWx(Translate("UpdateTerminationDescription")));
    text->Wrap(400);
    gauge_ =
        new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(300, 14), wxGA_HORIZONTAL | wxGA_SMOOTH);
    gauge_->Pulse();
    auto* cancel = new wxButton(this, wxID_CANCEL, ToWx(Translate("Cancel")));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 15);
    sizer->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    sizer->Add(cancel, 0, wxALIGN_RIGHT | wxALL, 15);
    SetSizerAndFit(sizer);
    CentreOnScreen();
    Bind(wxEVT_TIMER, &UpdateTerminationDialog::OnTimer, this);
    timer_.Start(kPollMs);
}

UpdateTerminationDialog::~UpdateTerminationDialog()
{
    timer_.Stop();
}

void UpdateTerminationDialog::OnTimer(wxTimerEvent&)
{
    // The timer runs from construction, so a tick can arrive before the modal loop that EndModal
    // needs.
    if (!IsModal())
        return;
    if (isFree_ && isFree_())
    {
        timer_.Stop();
        EndModal(wxID_OK);
        return;
    }
    gauge_->Pulse();
    // Unsigned subtraction survives a wrap of the 32-bit clock: start 0xFFFFFF00 and now 0x100
    // give 512 ms.
    if (static_cast<int32_t>(GetTimeMs() - startMs_) >= static_cast<int32_t>(kTimeoutMs))
    {
        timer_.Stop();
        EndModal(wxID_ABORT);
    }
}
