// SplashDialog: layout, progress of the module start and its end.
#include "gui/main/splash_dialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/subject/aspects.h"
#include "gui/dialogs/dialog.h"
#include "gui/main/internal_event_controller.h"

namespace
{
constexpr int kTimerMs = 50;
const wxColour kBackground(255, 255, 255);
const wxColour kCaption(249, 158, 52);
} // namespace

SplashDialog::SplashDialog(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxDialog(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR, name),
      timer_(this)
{
    SetBackgroundColour(kBackground);
    auto* title = new wxStaticText(this, wxID_ANY, "VORLAN");
    wxFont font = title->GetFont();
    font.SetPointSize(28);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    title->SetFont(font);
    title->SetForegroundColour(kCaption);
    gauge_ = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxSize(320, 14));
    status_ = new wxStaticText(this, wxID_ANY, wxEmptyString);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(title, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxTOP, 30);
    sizer->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 30);
    sizer->Add(status_, 0, wxEXPAND | wxALL, 30);
    SetSizerAndFit(sizer);

    Bind(wxEVT_TIMER, &SplashDialog::OnTimer, this);
    eventsAttachment_.Attach(*InternalEventController::GetInstance(), *this);
}

SplashDialog::~SplashDialog()
{
    timer_.Stop();
    eventsAttachment_.Reset();
}

void SplashDialog::Start()
{
    timer_.Start(kTimerMs);
    CentreOnScreen();
    Show();
}

void SplashDialog::OnTimer(wxTimerEvent&)
{
    const InternalEventController* controller = InternalEventController::GetInstance();
    const int expected = controller->GetExpectedModuleCount();
    if (expected <= 0)
        return;
    if (gauge_->GetRange() != expected)
        gauge_->SetRange(expected);
    gauge_->SetValue(std::min(controller->GetInitializedModuleCount(), expected));
}

void SplashDialog::ExplicitUpdate(int32_t aspect, int32_t)
{
    if (aspect == Aspect::ModulesStarted)
        Finish();
}

void SplashDialog::UpdateText(int32_t aspect, std::string text)
{
    if (aspect != Aspect::ModuleStartFailed)
        return;
    status_->SetLabel(ToWx(text));
    Layout();
}

void SplashDialog::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    timer_.Stop();
    Hide();
    NotifyValue(Aspect::SplashClosed, 0);
    Destroy();
}
