// AudioPanel: the Audio page's tabs around the audio settings family's views.
#include "gui/settings/audio_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "gui/audio_settings/audio_device_panels.h"
#include "gui/audio_settings/audio_settings_controller.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "languages/service/language.h"

// Hosts the audio settings views in two notebook tabs and passes the page's calls on to the audio
// settings controller. The views are built only when a controller exists at construction, but each
// later call asks for it again and does nothing without one. Changes in a view come back through
// SettingsChanged, since the panel is given to both views as their observer.
AudioPanel::AudioPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    wxScrolledWindow* general = MakeScrolledTab(notebook_, new wxBoxSizer(wxVERTICAL));
    wxScrolledWindow* advanced = MakeScrolledTab(notebook_, new wxBoxSizer(wxVERTICAL));
    // The views attach to the controller themselves; without one there is nothing to show.
    hasViews_ = AudioSettingsController::GetExisting() != nullptr;
    if (hasViews_)
    {
        general->GetSizer()->Add(new AudioDevicePanel(general, this), 1, wxEXPAND | wxALL, 10);
        advanced->GetSizer()->Add(new AudioAdvancedPanel(advanced, this), 1, wxEXPAND | wxALL, 10);
    }
    // Both tabs are added as the selected one, so "Advanced" shows first.
    notebook_->AddPage(general, ToWx(Translate("General")), true);
    notebook_->AddPage(advanced, ToWx(Translate("Advanced")), true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    AttachToLanguage();
}

AudioPanel::~AudioPanel()
{
    // The language attachment made at the end of the constructor is undone here, so no language
    // change reaches a panel being destroyed.
    DetachFromLanguage();
}

void AudioPanel::StopTests()
{
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
        controller->CloseTests();
}

void AudioPanel::Write()
{
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
        controller->SaveConfig(this, false, false);
}

void AudioPanel::Cancel()
{
    if (AudioSettingsController* controller = AudioSettingsController::GetExisting())
        controller->RevertConfig();
}

void AudioPanel::OnLanguageChanged()
{
    // The indexes follow the order of the AddPage calls, so a new tab placed before these shifts
    // them.
    notebook_->SetPageText(0, ToWx(Translate("General")));
    notebook_->SetPageText(1, ToWx(Translate("Advanced")));
}
