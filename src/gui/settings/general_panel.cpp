// GeneralPanel: the controls of the General page, their change marks, apply and cancel.
#include "gui/settings/general_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "base/event/event.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/start_flags.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "languages/service/language.h"

namespace
{

// Runs the General page: a notebook with two tabs whose controls edit the configuration in two
// steps. A user's change sets a mark and calls NotifyChanged; Write then stores the marked
// settings, Cancel reads them back from the configuration, and both clear the marks. LoadConfig
// fills the controls whatever the marks say. Two settings also reach other parts of the program:
// the invitation choice is announced as soon as it is clicked, the tray setting on Write and on
// Cancel.
const char* const kBehaviorKeys[GeneralPanel::kBehaviorCount] = {
    "Ask on invitations", "Accept automatically", "Ignore automatically", "Reject automatically"};
// The index is the level stored in the configuration and sent with the event, so reordering these
// texts would change the meaning of saved settings. The same holds for the invitation texts above.
const char* const kPerformanceKeys[4] = {"Slow", "Medium", "Fast", "Very fast"};
constexpr int kTrayId = 0;
constexpr int kStartInTrayId = 1;
constexpr int kRestoreId = 2;
// The invitation buttons take consecutive ids from here, so index 2 gets id 5. They must end
// before kUpdatesId, which leaves room for eight.
constexpr int kFirstBehaviorId = 3;
constexpr int kUpdatesId = 11;
constexpr int kFirstPerformanceId = 12;
constexpr int kBorder = 10;

} // namespace

GeneralPanel::GeneralPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    notebook_ = new wxNotebook(this, wxID_ANY);
    wxScrolledWindow* general = MakeScrolledTab(notebook_);
    BuildGeneralTab(general);
    // The order in which the tabs are added matters: OnLanguageChanged addresses them as 0 and 1.
    notebook_->AddPage(general, ToWx(Translate("General")), true);
    wxScrolledWindow* updates = MakeScrolledTab(notebook_);
    BuildUpdatesTab(updates);
    notebook_->AddPage(updates, ToWx(Translate("Updates")), false);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    // Done last, as OnLanguageChanged needs both tabs to be in the notebook.
    AttachToLanguage();
}

GeneralPanel::~GeneralPanel()
{
    DetachFromLanguage();
}

void GeneralPanel::BuildGeneralTab(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* system = factory->CreateGroupBox(wxVERTICAL, tab, "Systems Behaviour");
    tray_ = factory->CreateCheckBox(system->GetStaticBox(), kTrayId, "Display VORLAN in system tray", 0);
    startInTray_ =
        factory->CreateCheckBox(system->GetStaticBox(), kStartInTrayId, "Start VORLAN in system tray", 0);
    restore_ = factory->CreateCheckBox(system->GetStaticBox(), kRestoreId, "Restore workspace on startup", 0);
    for (CheckBox* box : {tray_, startInTray_, restore_})
        system->Add(box, 0, wxALL, 5);
    tray_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTrayToggled(); });
    startInTray_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(StartInTrayMark); });
    restore_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(RestoreMark); });
    column->Add(system, 0, wxEXPAND | wxALL, kBorder);

    wxStaticBoxSizer* invitations = factory->CreateGroupBox(wxVERTICAL, tab, "Behavior at invitations");
    // wxRB_GROUP on the first button starts a new group, and those after it join, so choosing one
    // clears the others. The handler captures the index by value, because the loop variable is
    // gone when the click comes.
    for (int behavior = 0; behavior < kBehaviorCount; ++behavior)
    {
        behaviors_[behavior] =
            factory->CreateRadioButton(invitations->GetStaticBox(), kFirstBehaviorId + behavior,
                                       kBehaviorKeys[behavior], behavior == 0 ? wxRB_GROUP : 0);
        behaviors_[behavior]->Bind(wxEVT_RADIOBUTTON,
                                   [this, behavior](wxCommandEvent&) { OnBehaviorChosen(behavior); });
        invitations->Add(behaviors_[behavior], 0, wxALL, 5);
    }
    column->Add(invitations, 0, wxEXPAND | wxALL, kBorder);

    wxStaticBoxSizer* cpu = factory->CreateGroupBox(wxVERTICAL, tab, "CPU Performance");
    for (int level = 0; level < 4; ++level)
    {
        performance_[level] =
            factory->CreateRadioButton(cpu->GetStaticBox(), kFirstPerformanceId + level,
                                       kPerformanceKeys[level], level == 0 ? wxRB_GROUP : 0);
        performance_[level]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Changed(PerformanceMark); });
        cpu->Add(performance_[level], 0, wxALL, 5);
    }
    column->Add(cpu, 0, wxEXPAND | wxALL, kBorder);
    tab->SetSizer(column);
}

void GeneralPanel::BuildUpdatesTab(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* policy = factory->CreateGroupBox(wxVERTICAL, tab, " Update policy ");
    updates_ = factory->CreateCheckBox(policy->GetStaticBox(), kUpdatesId, "Check for updates on startup", 0);
    updates_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(UpdateMark); });
    policy->Add(updates_, 0, wxALL, 5);
    // In kiosk mode the box is locked in the unchecked state. LoadConfig keeps it unchecked, and
    // Write and Cancel pass over it.
    if (kioskMode)
    {
        updates_->SetValue(false);
        updates_->Enable(false);
    }
    column->Add(policy, 0, wxEXPAND | wxALL, 15);
    tab->SetSizer(column);
}

// The mark is set first, so whoever reacts to the notification already finds it. It stays set even
// if the user puts the old value back, until Write or Cancel clears it.
void GeneralPanel::Changed(Mark mark)
{
    marks_[mark] = true;
    NotifyChanged();
}

void GeneralPanel::OnTrayToggled()
{
    // Starting in the tray makes sense only with a tray icon. The box is disabled but keeps its
    // value, so turning the icon on again brings back the earlier choice.
    startInTray_->Enable(tray_->GetValue());
    Changed(TrayMark);
}

void GeneralPanel::OnBehaviorChosen(int behavior)
{
    behavior_ = behavior;
    Changed(BehaviorMark);
    // Sent at once, before anything is saved; the configuration gets the value in Write.
    NotifyValue(Aspect::InvitationBehaviorSet, behavior);
}

void GeneralPanel::SetInvitationBehavior(int behavior)
{
    // Keeps behavior_ a valid index for the buttons: 2 stays 2, while -1 or a value from
    // kBehaviorCount up becomes 0, which asks on invitations.
    behavior_ = behavior >= 1 && behavior < kBehaviorCount ? behavior : 0;
    behaviors_[behavior_]->SetValue(true);
}

void GeneralPanel::RefreshInvitationBehavior()
{
    // A marked choice is the user's and not yet applied, so the stored value must not replace it.
    if (!marks_[BehaviorMark])
        SetInvitationBehavior(Config::GetInstance()->GetGeneralMainwindowAutoAcceptInvitation());
}

void GeneralPanel::ShowPerformance(int level)
{
    // A level outside 0 to 3 leaves the buttons as they are.
    if (level >= 0 && level < static_cast<int>(performance_.size()))
        performance_[level]->SetValue(true);
}

int GeneralPanel::CheckedPerformance() const
{
    for (size_t level = 0; level < performance_.size(); ++level)
    {
        if (performance_[level]->GetValue())
            return static_cast<int>(level);
    }
    // With no button checked, the level counts as 0, "Slow".
    return 0;
}

void GeneralPanel::LoadConfig()
{
    Config* config = Config::GetInstance();
    const bool tray = config->GetGeneralMainwindowShowSystemTray();
    tray_->SetValue(tray);
    startInTray_->Enable(tray);
    startInTray_->SetValue(config->GetGeneralMinimizeSystem());
    restore_->SetValue(config->GetGeneralMainwindowRestoreWorkspace());
    SetInvitationBehavior(config->GetGeneralMainwindowAutoAcceptInvitation());
    ShowPerformance(config->GetGeneralPerformanceLevel());
    // Kiosk mode shows the box unchecked whatever the configuration holds.
    updates_->SetValue(!kioskMode && config->GetGeneralCheckForUpdates());
}

void GeneralPanel::Write()
{
    Config* config = Config::GetInstance();
    if (marks_[TrayMark])
    {
        // Stored before the notification, so a listener that reads the configuration finds the new
        // value.
        config->SetGeneralMainwindowShowSystemTray(tray_->GetValue());
        NotifyValue(Aspect::TrayIconSetting, tray_->GetValue() ? 1 : 0);
    }
    if (marks_[StartInTrayMark])
        config->SetGeneralMinimizeSystem(startInTray_->GetValue());
    if (marks_[RestoreMark])
        config->SetGeneralMainwindowRestoreWorkspace(restore_->GetValue());
    if (marks_[BehaviorMark])
        config->SetGeneralMainwindowAutoAcceptInvitation(behavior_);
    // In portable and kiosk mode the stored update setting is never changed from here.
    if (marks_[UpdateMark] && !portableMode && !kioskMode)
        config->SetGeneralCheckForUpdates(updates_->GetValue());
    if (marks_[PerformanceMark])
    {
        const int level = CheckedPerformance();
        config->SetGeneralPerformanceLevel(level);
        // Besides being saved, the level is sent out as an event, so listeners needn't read the
        // configuration. The RefPtr holds the new event during the dispatch.
        EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new SetPerformanceLevelEvent(level)));
    }
    // The next Write then stores just what is changed from now on.
    marks_.fill(false);
}

void GeneralPanel::Cancel()
{
    Config* config = Config::GetInstance();
    if (marks_[TrayMark])
    {
        tray_->SetValue(config->GetGeneralMainwindowShowSystemTray());
        // Announces the stored state again, so listeners end up in line with the restored box.
        NotifyValue(Aspect::TrayIconSetting, tray_->GetValue() ? 1 : 0);
    }
    if (marks_[RestoreMark])
        restore_->SetValue(config->GetGeneralMainwindowRestoreWorkspace());
    if (marks_[StartInTrayMark])
        startInTray_->SetValue(config->GetGeneralMinimizeSystem());
    if (marks_[BehaviorMark])
        SetInvitationBehavior(config->GetGeneralMainwindowAutoAcceptInvitation());
    if (marks_[UpdateMark] && !portableMode && !kioskMode)
        updates_->SetValue(config->GetGeneralCheckForUpdates());
    if (marks_[PerformanceMark])
        ShowPerformance(config->GetGeneralPerformanceLevel());
    // Must follow the restoring of the tray box. If the icon is stored as on and the user had
    // cleared it, the dependent box was disabled, and this enables it again.
    startInTray_->Enable(tray_->GetValue());
    marks_.fill(false);
}

void GeneralPanel::OnLanguageChanged()
{
    notebook_->SetPageText(0, ToWx(Translate("General")));
    notebook_->SetPageText(1, ToWx(Translate("Updates")));
}
