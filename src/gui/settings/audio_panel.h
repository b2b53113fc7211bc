// AudioPanel: the options window's "Audio Settings" page, a host for the audio settings views.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <string>

#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"

class wxNotebook;

// What the audio settings family hands the Audio page. Register it once at start-up (before the
// options window is first opened, for example from the family's command registration); the page
// made afterwards shows the views. Any member may be empty.
struct AudioPageViews
{
    // Makes the view of the "General" tab (the devices) or of the "Advanced" tab in the parent.
    // The view calls changed after every user change; the page then enables Apply.
    using MakeView = std::function<wxWindow*(wxWindow* parent, std::function<void()> changed)>;
    MakeView makeGeneral;
    MakeView makeAdvanced;
    // Writes the audio settings changed in the views (the controller's Apply, both flags off).
    std::function<void()> apply;
    // Drops the unapplied audio changes (the controller's Cancel).
    std::function<void()> cancel;
    // Ends a running microphone, voice or sound test (OK, Cancel and the close box).
    std::function<void()> stopTests;
};

// Replaces the registered views (an empty record: none).
void SetAudioPageViews(AudioPageViews views);
const AudioPageViews& GetAudioPageViews();

// Two tabs, "General" and "Advanced" (shown first), each holding the registered family's view
// with a 10-pixel border, or nothing while none is registered. Follows the page contract: a
// view's change enables Apply, Apply and Cancel go to the registered family. GUI thread.
class AudioPanel : public wxPanel, public AbstractControl, public SettingsPage
{
public:
    AudioPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~AudioPanel() override;

    void StopTests();
    bool HasViews() const { return hasViews_; }

    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;

private:
    wxWindow* MakeTab(const AudioPageViews::MakeView& make);

    wxNotebook* notebook_ = nullptr;
    bool hasViews_ = false;
};
