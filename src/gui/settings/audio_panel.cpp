// AudioPanel: the Audio page's tabs around the audio settings family's views.
#include "gui/settings/audio_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{
AudioPageViews& Registered()
{
    static AudioPageViews views;
    return views;
}
} // namespace

void SetAudioPageViews(AudioPageViews views)
{
    Registered() = std::move(views);
}

const AudioPageViews& GetAudioPageViews()
{
    return Registered();
}

AudioPanel::AudioPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    const AudioPageViews& views = GetAudioPageViews();
    // Both tabs are added as the selected one, so "Advanced" shows first.
    notebook_->AddPage(MakeTab(views.makeGeneral), ToWx(Translate("General")), true);
    notebook_->AddPage(MakeTab(views.makeAdvanced), ToWx(Translate("Advanced")), true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    AttachToLanguage();
}

AudioPanel::~AudioPanel()
{
    DetachFromLanguage();
}

wxWindow* AudioPanel::MakeTab(const AudioPageViews::MakeView& make)
{
    auto* tab = new wxScrolledWindow(notebook_, wxID_ANY);
    tab->SetScrollRate(5, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (make)
    {
        if (wxWindow* view = make(tab, [this] { NotifyChanged(); }))
        {
            column->Add(view, 1, wxEXPAND | wxALL, 10);
            hasViews_ = true;
        }
    }
    tab->SetSizer(column);
    return tab;
}

void AudioPanel::StopTests()
{
    if (GetAudioPageViews().stopTests)
        GetAudioPageViews().stopTests();
}

void AudioPanel::Write()
{
    if (GetAudioPageViews().apply)
        GetAudioPageViews().apply();
}

void AudioPanel::Cancel()
{
    if (GetAudioPageViews().cancel)
        GetAudioPageViews().cancel();
}

void AudioPanel::OnLanguageChanged()
{
    notebook_->SetPageText(0, ToWx(Translate("General")));
    notebook_->SetPageText(1, ToWx(Translate("Advanced")));
}
