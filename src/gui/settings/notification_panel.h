// NotificationPanel: the options window's "Notification Settings" page: the pop-up and sound
// switches per conference event with their masters, and the reminder dialogs.
#pragma once

#include <wx/panel.h>

#include <array>
#include <string>

#include "base/subject/scoped_attachment.h"
#include "gui/controls/controls.h"
#include "gui/settings/settings_page.h"

class CheckBox;
class Config;
class wxNotebook;

// Follows the page contract (SettingsPage). A row's two boxes share one change mark, so a
// change of either writes both of the row's settings. The visual boxes are enabled while the
// visual master is on; the sound boxes of the first three rows while the sound master is on,
// the last three never. A reminder switched off elsewhere (a message box's "Remind me again")
// shows on the "Dialogs" tab at once without a change mark. GUI thread.
class NotificationPanel : public wxPanel, public AbstractControl, public SettingsPage
{
public:
    static constexpr int kRowCount = 6;
    static constexpr int kReminderCount = 6;
    // The rows whose sound box the sound master enables (the others stay disabled).
    static constexpr int kSoundRows = 3;

    NotificationPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~NotificationPanel() override;

    // Whether the row's visual or sound box is enabled under the masters' states.
    static bool VisualEnabled(bool visualMaster) { return visualMaster; }
    static bool SoundEnabled(int row, bool soundMaster) { return row < kSoundRows && soundMaster; }
    // The reminder row that a settings notice names, or -1.
    static int ReminderForAspect(int32_t aspect);

    void LoadConfig() override;
    void Write() override;
    void Cancel() override;
    void OnLanguageChanged() override;
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    void BuildGeneralTab(wxWindow* tab);
    void BuildDialogsTab(wxWindow* tab);
    void ApplyEnabledStates();
    void LoadRow(Config& config, int row);
    void LoadReminder(Config& config, int reminder);

    wxNotebook* notebook_ = nullptr;
    CheckBox* visualMaster_ = nullptr;
    CheckBox* soundMaster_ = nullptr;
    std::array<CheckBox*, kRowCount> visual_{};
    std::array<CheckBox*, kRowCount> sound_{};
    std::array<CheckBox*, kReminderCount> reminders_{};
    std::array<bool, kRowCount> rowMarks_{};
    std::array<bool, kReminderCount> reminderMarks_{};
    bool visualMasterMark_ = false;
    bool soundMasterMark_ = false;
    ScopedAttachment configAttachment_;
};
