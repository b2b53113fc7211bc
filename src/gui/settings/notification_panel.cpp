// NotificationPanel: the event rows, masters and reminders, their marks, apply and cancel.
#include "gui/settings/notification_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/thread.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "languages/service/language.h"

namespace
{

// Builds the two tabs of check boxes and copies their states between the screen and Config. Two
// tables drive the work: an index into a table picks the accessors, the boxes and the change mark
// of one entry. A click sets a mark and calls NotifyChanged; Write then stores the marked
// settings, Cancel reloads the marked ones, LoadConfig reloads all of them, and each of the three
// ends by clearing the marks. The constructor creates the boxes but reads no settings, so
// LoadConfig has to run before the page shows stored values. Reminder settings changed elsewhere
// arrive through ExplicitUpdate.
constexpr int kVisualMasterId = 1;
constexpr int kSoundMasterId = 2;

// One event row: its label, id and the getters and setters of its two settings.
struct EventRow
{
    const char* labelKey;
    int id;
    // Pointers to Config members, called as (config.*getter)(), so that one loop can serve rows
    // whose accessors have different names.
    bool (Config::*getVisual)();
    void (Config::*setVisual)(bool);
    bool (Config::*getSound)();
    void (Config::*setSound)(bool);
};

// The row of the settings gui/notification/text/<key> and gui/notification/sound/<key>.
#define VORLAN_EVENT_ROW(labelKey, id, Setting)                                                              \
    {                                                                                                        \
        labelKey, id, &Config::GetNotificationText##Setting, &Config::SetNotificationText##Setting,          \
            &Config::GetNotificationSound##Setting, &Config::SetNotificationSound##Setting                   \
    }

// The position in this table, not the id, is the index into visual_, sound_ and rowMarks_.
// SoundEnabled goes by position as well, so reordering the rows changes which events can have a
// sound: "Left conference" at index 2 can, "New member joined conference" at index 3 cannot.
const EventRow kRows[NotificationPanel::kRowCount] = {
    VORLAN_EVENT_ROW("Incoming invitation", 3, IncomingInvitation),
    VORLAN_EVENT_ROW("Joining conference", 4, JoiningConference),
    VORLAN_EVENT_ROW("Left conference", 5, LeavingConference),
    VORLAN_EVENT_ROW("New member joined conference", 6, NewMember),
    VORLAN_EVENT_ROW("Member left conference", 7, LeavingMember),
    VORLAN_EVENT_ROW("Received chat message", 9, ReceivedChatMessage),
};
#undef VORLAN_EVENT_ROW

// One reminder in display order: id, label, its setting and the notice Config sends for it.
struct ReminderRow
{
    int id;
    const char* labelKey;
    bool (Config::*get)();
    void (Config::*set)(bool);
    // Compared by ReminderForAspect, which takes the first match: of two rows with the same
    // aspect, the later one would get no updates.
    int32_t aspect;
};

// The position here is the index into reminders_ and reminderMarks_, so the three must keep the
// same order and length.
const ReminderRow kReminders[NotificationPanel::kReminderCount] = {
    {10, "Quit VORLAN or hide all windows of VORLAN?", &Config::GetAskOrHintQuitOrHide,
     &Config::SetAskOrHintQuitOrHide, Aspect::AskOrHintQuitOrHide},
    {14, "Notification when VORLAN is hidden to taskbar and how it can be restored?",
     &Config::GetAskOrHintHideVorlan, &Config::SetAskOrHintHideVorlan, Aspect::AskOrHintHideVorlan},
    {11, "Really quit VORLAN?", &Config::GetAskOrHintCloseProgram, &Config::SetAskOrHintCloseProgram,
     Aspect::AskOrHintCloseProgram},
    {12, "Leave conference when quit VORLAN?", &Config::GetAskOrHintLeaveConferenceOnQuit,
     &Config::SetAskOrHintLeaveConferenceOnQuit, Aspect::AskOrHintLeaveConferenceOnQuit},
    {13, "Maximal member count is reached. No invitation can be send.",
     &Config::GetAskOrHintMaxInvitationCount, &Config::SetAskOrHintMaxInvitationCount,
     Aspect::AskOrHintMaxInvitationCount},
    {15, "Reset STUN server list?", &Config::GetAskOrHintResetStunServerList,
     &Config::SetAskOrHintResetStunServerList, Aspect::AskOrHintResetStunServerList},
};

} // namespace

// Returns the table position, not the control id: AskOrHintHideVorlan gives 1, although that box
// has id 14. An aspect that no row carries gives -1, which ExplicitUpdate takes as not meant for a
// reminder.
int NotificationPanel::ReminderForAspect(int32_t aspect)
{
    for (int index = 0; index < kReminderCount; ++index)
    {
        if (kReminders[index].aspect == aspect)
            return index;
    }
    return -1;
}

NotificationPanel::NotificationPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    wxScrolledWindow* general = MakeScrolledTab(notebook_);
    BuildGeneralTab(general);
    notebook_->AddPage(general, ToWx(Translate("General")), true);
    wxScrolledWindow* dialogs = MakeScrolledTab(notebook_);
    BuildDialogsTab(dialogs);
    notebook_->AddPage(dialogs, ToWx(Translate("Dialogs")), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    // Attached last: a notice from Config uses the reminder boxes, and a language change uses the
    // notebook and the event boxes, so all of these must exist first.
    configAttachment_.Attach(*Config::GetInstance(), *this);
    AttachToLanguage();
}

NotificationPanel::~NotificationPanel()
{
    // Both sources are cut off while the object is still whole, so that no late notice reaches a
    // page whose members are being destroyed.
    DetachFromLanguage();
    configAttachment_.Reset();
}

void NotificationPanel::BuildGeneralTab(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, tab, "Configure Notifications");
    // The controls become children of the static box, not of the tab, which is the parent
    // wxWidgets recommends for the contents of a wxStaticBoxSizer.
    wxWindow* box = group->GetStaticBox();
    group->AddSpacer(10);
    auto* masters = new wxBoxSizer(wxHORIZONTAL);
    visualMaster_ = factory->CreateCheckBox(box, kVisualMasterId, "Enable visual notification", 0);
    soundMaster_ = factory->CreateCheckBox(box, kSoundMasterId, "Enable sound notification", 0);
    visualMaster_->Bind(wxEVT_CHECKBOX,
                        [this](wxCommandEvent&)
                        {
                            // The mark is set before NotifyChanged, so whoever reacts to the
                            // notice finds the change recorded. The marks of the rows stay
                            // untouched: switching a master greys boxes but does not make Write
                            // store any row.
                            visualMasterMark_ = true;
                            ApplyEnabledStates();
                            NotifyChanged();
                        });
    soundMaster_->Bind(wxEVT_CHECKBOX,
                       [this](wxCommandEvent&)
                       {
                           soundMasterMark_ = true;
                           ApplyEnabledStates();
                           NotifyChanged();
                       });
    masters->Add(visualMaster_);
    masters->AddSpacer(20);
    masters->Add(soundMaster_);
    group->Add(masters, 0, wxALL, 5);
    group->Add(new wxStaticLine(box, wxID_ANY), 0, wxEXPAND | wxALL, 5);

    // The cells fill from left to right in the order of the Add calls: one heading line and six
    // event lines of three columns, 7 x 3 = 21 cells.
    auto* grid = new wxFlexGridSizer(kRowCount + 1, 3, 6, 20);
    grid->Add(factory->CreateLabel(box, 5105, "Visual Notification", 0, -1));
    grid->Add(factory->CreateLabel(box, 5105, "Sound Notification", 0, -1));
    // Fills the third heading cell, above the event names. Without it the first visual box would
    // slip into the heading line and each later cell would move by one.
    grid->AddSpacer(0);
    for (int row = 0; row < kRowCount; ++row)
    {
        // The boxes are named by their heading and event, so a screen reader tells them apart.
        visual_[row] = factory->CreateCheckBox(box, kRows[row].id, "", 0);
        sound_[row] = factory->CreateCheckBox(box, kRows[row].id, "", 0);
        const std::string event = Translate(kRows[row].labelKey);
        SetAccessibleName(visual_[row], Translate("Visual Notification") + ": " + event);
        SetAccessibleName(sound_[row], Translate("Sound Notification") + ": " + event);
        for (CheckBox* check : {visual_[row], sound_[row]})
        {
            check->Bind(wxEVT_CHECKBOX,
                        [this, row](wxCommandEvent&)
                        {
                            // Both boxes of a row have the same id, so the handler is bound to
                            // each box and captures the row instead of looking at the event's id.
                            rowMarks_[row] = true;
                            NotifyChanged();
                        });
            grid->Add(check, 0, wxALIGN_CENTER);
        }
        grid->Add(factory->CreateLabel(box, 5105, kRows[row].labelKey, 0, -1), 0, wxALIGN_CENTER_VERTICAL);
    }
    group->Add(grid, 0, wxALL, 5);
    column->Add(group, 0, wxEXPAND | wxALL, 10);
    tab->SetSizer(column);
}

void NotificationPanel::BuildDialogsTab(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, tab, "Configure dialog reminders");
    wxWindow* box = group->GetStaticBox();
    group->AddSpacer(20);
    group->Add(factory->CreateLabel(box, 5105, "Should VORLAN remind or ask for: ", 0, -1), 0,
               wxLEFT | wxRIGHT, 20);
    group->AddSpacer(15);
    for (int index = 0; index < kReminderCount; ++index)
    {
        if (index > 0)
            group->AddSpacer(10);
        reminders_[index] = factory->CreateCheckBox(box, kReminders[index].id, kReminders[index].labelKey, 0);
        reminders_[index]->Bind(wxEVT_CHECKBOX,
                                [this, index](wxCommandEvent&)
                                {
                                    reminderMarks_[index] = true;
                                    NotifyChanged();
                                });
        group->Add(reminders_[index], 0, wxLEFT, 40);
    }
    group->AddSpacer(20);
    column->Add(group, 0, wxEXPAND | wxALL, 10);
    tab->SetSizer(column);
}

// Changes whether the boxes can be used, not their check marks, so switching a master off and on
// again brings back the same choices.
void NotificationPanel::ApplyEnabledStates()
{
    const bool visual = visualMaster_->GetValue();
    const bool sound = soundMaster_->GetValue();
    for (int row = 0; row < kRowCount; ++row)
    {
        // With both masters on, row 2 has both boxes enabled, while row 3 has just the visual one,
        // because 3 < kSoundRows is false.
        visual_[row]->Enable(VisualEnabled(visual));
        sound_[row]->Enable(SoundEnabled(row, sound));
    }
}

void NotificationPanel::LoadRow(Config& config, int row)
{
    visual_[row]->SetValue((config.*kRows[row].getVisual)());
    sound_[row]->SetValue((config.*kRows[row].getSound)());
}

void NotificationPanel::LoadReminder(Config& config, int reminder)
{
    reminders_[reminder]->SetValue((config.*kReminders[reminder].get)());
}

void NotificationPanel::LoadConfig()
{
    Config& config = *Config::GetInstance();
    for (int row = 0; row < kRowCount; ++row)
        LoadRow(config, row);
    visualMaster_->SetValue(config.GetNotificationTextEnabled());
    soundMaster_->SetValue(config.GetNotificationSoundEnabled());
    for (int index = 0; index < kReminderCount; ++index)
        LoadReminder(config, index);
    // Reads the masters' boxes, so it has to follow their SetValue calls.
    ApplyEnabledStates();
    // Cleared once the boxes equal the stored settings; a mark left over would make the next Write
    // store a value the user did not change.
    rowMarks_.fill(false);
    reminderMarks_.fill(false);
    visualMasterMark_ = false;
    soundMasterMark_ = false;
}

void NotificationPanel::Write()
{
    Config& config = *Config::GetInstance();
    for (int row = 0; row < kRowCount; ++row)
    {
        // An unmarked row is not written, so a setting changed elsewhere since the last load is
        // not overwritten with an old box state. A marked row also stores its sound box when that
        // box is disabled, with the value it last loaded.
        if (!rowMarks_[row])
            continue;
        (config.*kRows[row].setVisual)(visual_[row]->GetValue());
        (config.*kRows[row].setSound)(sound_[row]->GetValue());
    }
    if (visualMasterMark_)
        config.SetNotificationTextEnabled(visualMaster_->GetValue());
    if (soundMasterMark_)
        config.SetNotificationSoundEnabled(soundMaster_->GetValue());
    // Each reminder setter tells Config's observers, this page among them.
    for (int index = 0; index < kReminderCount; ++index)
    {
        // If the notice comes back during this loop, ExplicitUpdate reloads that single box from
        // Config; the boxes still to be written keep the user's choice.
        if (reminderMarks_[index])
            (config.*kReminders[index].set)(reminders_[index]->GetValue());
    }
    rowMarks_.fill(false);
    reminderMarks_.fill(false);
    visualMasterMark_ = false;
    soundMasterMark_ = false;
}

void NotificationPanel::Cancel()
{
    Config& config = *Config::GetInstance();
    for (int row = 0; row < kRowCount; ++row)
    {
        // Reloads both boxes of the row, since the mark does not tell which of them was changed.
        if (rowMarks_[row])
            LoadRow(config, row);
    }
    if (visualMasterMark_)
        visualMaster_->SetValue(config.GetNotificationTextEnabled());
    if (soundMasterMark_)
        soundMaster_->SetValue(config.GetNotificationSoundEnabled());
    for (int index = 0; index < kReminderCount; ++index)
    {
        if (reminderMarks_[index])
            LoadReminder(config, index);
    }
    // A restored master can change which rows are usable, so this comes after both masters were
    // put back.
    ApplyEnabledStates();
    rowMarks_.fill(false);
    reminderMarks_.fill(false);
    visualMasterMark_ = false;
    soundMasterMark_ = false;
}

void NotificationPanel::ExplicitUpdate(int32_t aspect, int32_t value)
{
    (void)value;
    // Masters and event rows are not in the reminder table, so notices about them end here and
    // their boxes keep what they show.
    const int reminder = ReminderForAspect(aspect);
    // Config may notify from another thread; the box is the GUI thread's.
    if (reminder < 0 || !wxIsMainThread())
        return;
    // Takes the current state from Config, not from the value sent with the notice.
    LoadReminder(*Config::GetInstance(), reminder);
}

void NotificationPanel::OnLanguageChanged()
{
    // The tabs are addressed by position, so 0 and 1 must match the order of the AddPage calls in
    // the constructor.
    notebook_->SetPageText(0, ToWx(Translate("General")));
    notebook_->SetPageText(1, ToWx(Translate("Dialogs")));
    for (int row = 0; row < kRowCount; ++row)
    {
        // Each accessible name joins two translations, so it is put together again here, in the
        // same form as in BuildGeneralTab.
        const std::string event = Translate(kRows[row].labelKey);
        SetAccessibleName(visual_[row], Translate("Visual Notification") + ": " + event);
        SetAccessibleName(sound_[row], Translate("Sound Notification") + ": " + event);
    }
}
