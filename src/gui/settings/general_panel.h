// GeneralPanel: the options window's "General Settings" page: tray, workspace, invitations,
// CPU performance and the update policy.
#pragma once

#include <wx/panel.h>

#include <array>
#include <string>

#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"

class CheckBox;
class RadioButton;
class wxNotebook;

// Follows the page contract (SettingsPage). Besides Aspect::SettingChanged it notifies
// Aspect::InvitationBehaviorSet with the behaviour the user picks (so the quick settings bar
// shows it at once: an unapplied choice already answers invitations) and, after Apply,
// Aspect::TrayIconSetting with the tray flag. In kiosk mode the update box is unchecked,
// disabled and never written; in portable mode it is neither written nor restored. GUI thread.
class GeneralPanel : public wxPanel, public AbstractControl, public SettingsPage
{
public:
    static constexpr int kBehaviorCount = 4;

    GeneralPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~GeneralPanel() override;

    // 0 ask, 1 accept, 2 ignore, 3 reject automatically.
    int GetInvitationBehavior() const { return behavior_; }
    // Shows the behaviour (any value outside 1-3: ask); no mark, nothing sent.
    void SetInvitationBehavior(int behavior);

    // Shows the stored behaviour unless the user changed it here (the quick settings bar
    // stores its own choice at once).
    void RefreshInvitationBehavior();

    void LoadConfig() override;
    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;

private:
    enum Mark
    {
        TrayMark,
        StartInTrayMark,
        RestoreMark,
        BehaviorMark,
        UpdateMark,
        PerformanceMark,
        MarkCount
    };

    void BuildGeneralTab(wxWindow* tab);
    void BuildUpdatesTab(wxWindow* tab);
    void Changed(Mark mark);
    void OnTrayToggled();
    void OnBehaviorChosen(int behavior);
    void ShowPerformance(int level);
    int CheckedPerformance() const;

    wxNotebook* notebook_ = nullptr;
    CheckBox* tray_ = nullptr;
    CheckBox* startInTray_ = nullptr;
    CheckBox* restore_ = nullptr;
    CheckBox* updates_ = nullptr;
    std::array<RadioButton*, kBehaviorCount> behaviors_{};
    std::array<RadioButton*, 4> performance_{};
    std::array<bool, MarkCount> marks_{};
    int behavior_ = 0;
};
