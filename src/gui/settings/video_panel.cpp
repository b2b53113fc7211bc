// VideoPanel: the Video page's tabs around the video settings family's views.
#include "gui/settings/video_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "gui/video_settings/video_settings_controller.h"
#include "gui/video_settings/video_settings_panels.h"
#include "languages/service/language.h"

VideoPanel::VideoPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    // As wide as its views but not as high: a tab scrolls where the options window is lower
    // than its view (the general tab is taller than the window's default height).
    notebook_->SetMinSize(wxSize(-1, 200));
    wxScrolledWindow* general = MakeScrolledTab(notebook_, new wxBoxSizer(wxVERTICAL));
    wxScrolledWindow* control = MakeScrolledTab(notebook_, new wxBoxSizer(wxVERTICAL));
    // The views attach to the controller themselves; without one there is nothing to show.
    hasViews_ = VideoSettingsController::GetExisting() != nullptr;
    if (hasViews_)
    {
        general->GetSizer()->Add(new VideoGeneralPanel(general, this), 1, wxEXPAND | wxALL, 10);
        control->GetSizer()->Add(new VideoControlPanel(control, this), 1, wxEXPAND | wxALL, 10);
        general->FitInside();
        control->FitInside();
    }
    notebook_->AddPage(general, ToWx(Translate("General")), true);
    notebook_->AddPage(control, ToWx(Translate("Control")), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    AttachToLanguage();
    AttachToController();
}

VideoPanel::~VideoPanel()
{
    DetachFromLanguage();
    DetachFromController();
}

void VideoPanel::Write()
{
    if (VideoSettingsController* controller = GetController())
        controller->SaveConfig(false);
}

void VideoPanel::Cancel()
{
    if (VideoSettingsController* controller = GetController())
        controller->RevertConfig();
}

void VideoPanel::OnLanguageChanged()
{
    notebook_->SetPageText(0, ToWx(Translate("General")));
    notebook_->SetPageText(1, ToWx(Translate("Control")));
}
