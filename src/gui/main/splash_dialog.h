// SplashDialog: the start-up window that follows the modules' start reports.
#pragma once

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"

class wxGauge;
class wxStaticText;

// Shown from the start of the modules until all of them reported their start. It
// observes the InternalEventController; its own observers (the main window) hear
// Aspect::SplashClosed when it goes away.
class SplashDialog : public wxDialog, public Subject, public Observer
{
public:
    SplashDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& name = "Splash");
    ~SplashDialog() override;

    // Starts the 50 ms timer, centres the window and shows it.
    void Start();

    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    void OnTimer(wxTimerEvent& event);
    void Finish();

    wxTimer timer_;
    wxGauge* gauge_ = nullptr;
    wxStaticText* status_ = nullptr;
    bool finished_ = false;
    ScopedAttachment eventsAttachment_;
};
