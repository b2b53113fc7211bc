// AudioPanel: the options window's "Audio Settings" page, a host for the audio settings views.
#pragma once

#include <wx/panel.h>

#include <string>

#include "gui/audio_settings/audio_settings_view.h"
#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"

class wxNotebook;

// Two tabs, "General" with the audio devices view and "Advanced" (shown first) with the advanced
// audio view of the audio settings family, each with a 10-pixel border; while the program has no
// audio settings controller the tabs stay empty. Follows the page contract: a change in either
// view enables Apply; Apply writes the changed audio settings, Cancel drops them, and the
// window's OK, Cancel and close box end a running test (StopTests). GUI thread.
class AudioPanel : public wxPanel, public AbstractControl, public SettingsPage, public AudioSettingsObserver
{
public:
    AudioPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~AudioPanel() override;

    void StopTests();
    bool HasViews() const { return hasViews_; }

    void SettingsChanged() override { NotifyChanged(); }
    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;

private:
    wxNotebook* notebook_ = nullptr;
    bool hasViews_ = false;
};
