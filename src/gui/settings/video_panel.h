// VideoPanel: the options window's "Video Settings" page, a host for the video settings views.
#pragma once

#include <wx/panel.h>

#include <string>

#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"
#include "gui/video_settings/video_settings_view.h"

class wxNotebook;

// Two tabs, "General" (shown first) with the video settings family's general panel (device,
// port and resolution choices and the video options) and "Control" with its property sliders
// and "Set Default", each with a 10-pixel border. Follows the page contract: a change in either
// view enables Apply; Apply stores the changed video settings through the video settings
// controller, Cancel takes them back. As a view of the controller the page is enabled once the
// device list is known; while the program has no video settings controller the tabs stay
// empty. GUI thread.
class VideoPanel : public wxPanel,
                   public AbstractControl,
                   public SettingsPage,
                   public VideoSettingsView,
                   public VideoSettingsObserver
{
public:
    VideoPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~VideoPanel() override;

    bool HasViews() const { return hasViews_; }

    void SettingsChanged() override { NotifyChanged(); }
    void SetEnabled(bool enabled) override { wxPanel::Enable(enabled); }
    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;

private:
    wxNotebook* notebook_ = nullptr;
    bool hasViews_ = false;
};
