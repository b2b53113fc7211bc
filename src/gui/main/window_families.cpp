// WindowFamilies: the family table and the main window's own commands.
#include "gui/main/window_families.h"

#include "gui/addressbook/address_book_view.h"
#include "gui/conference_control/conference_commands.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_info/conference_info.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/dialogs/about_dialog.h"
#include "gui/filetransfer/file_transfer.h"
#include "gui/main/gui.h"
#include "gui/main/gui_controller.h"
#include "gui/main/main_tool_bar.h"
#include "gui/profiles/profile_actions.h"
#include "gui/profiles/profiles.h"
#include "gui/settings/network_check_controller.h"
#include "gui/settings/settings.h"
#include "gui/update/updates.h"
#include "gui/video/video_windows.h"
#include "gui/wizard/config_wizard.h"
#include "languages/service/language.h"

namespace
{

// Fills a CommandRegistry with handlers by walking one static table of registration functions, one
// row to a window family. The main window's row comes first; the wizard's row goes through a local
// wrapper that also hands the wizard and the profile code the callbacks they need. Handlers for
// the main window find it by casting the window they are given, while program-wide commands go to
// the GuiController singleton. Commands that come in series, the invitation behaviors and the
// languages, get their ids as a base plus an index.
constexpr char kMainFamily[] = "main";

// The main window's handlers act on the window they are given.
void OnMainWindow(CommandRegistry& registry, int id, void (*action)(Gui& gui))
{
    registry.Register(id, kMainFamily,
                      [action](wxWindow* window)
                      {
                          // A null window, or one that is not a Gui, fails the cast and the
                          // command does nothing.
                          if (Gui* gui = dynamic_cast<Gui*>(window))
                              action(*gui);
                      });
}

// The wizard's view of the program: the conference state, the connection check (run modally
// over the wizard) and the update controller's installation of the offered build.
ConfigWizard::Surroundings MakeWizardSurroundings()
{
    ConfigWizard::Surroundings around;
    around.inConference = []
    {
        // No model yet counts as no conference.
        ConferenceModel* model = ConferenceModel::GetExisting();
        return model != nullptr && model->IsInConference();
    };
    around.connectionCheck = [](wxWindow* parent)
    { return NetworkCheckController::GetInstance()->Run(parent); };
    around.installUpdate = [](wxWindow* parent)
    {
        // Without an update controller the wizard gets false, the same answer as from an
        // installation that reports failure.
        UpdateController* update = Updates::GetController();
        return update != nullptr && update->InstallUpdate(parent);
    };
    return around;
}

// A table row holds a single function, so the wizard's extra wiring is done here along with its
// commands.
void RegisterWizardFamily(CommandRegistry& registry)
{
    // The function itself is handed over, not a Surroundings value built at registration time.
    SetWizardSurroundingsSource(&MakeWizardSurroundings);
    // A profile activated with its wizard pending runs it from its stored page; a run that is
    // not finished makes the activation switch back and remove the new profile.
    SetProfileWizardRunner([](int32_t page) { return RunProgramWizard(page, false, true); });
    RegisterWizardCommands(registry);
}

} // namespace

const std::vector<WindowFamily>& GetWindowFamilies()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The order of the rows is the order of registration.
    static const std::vector<WindowFamily> families = {
        {kMainFamily, &RegisterMainWindowCommands},
        {"conference_control", &RegisterConferenceCommands},
        {"conference_info", &RegisterConferenceInfoCommands},
        {"filetransfer", &RegisterFileTransferCommands},
        {"addressbook", &RegisterAddressBookCommands},
        {"settings", &RegisterSettingsCommands},
        {"update", &RegisterUpdateCommands},
        {"profiles", &RegisterProfileCommands},
        {"video", &RegisterVideoCommands},
        {"wizard", &RegisterWizardFamily},
    };
    return families;
}

void RegisterWindowFamilies(CommandRegistry& registry)
{
    for (const WindowFamily& family : GetWindowFamilies())
        family.registerCommands(registry);
}

void RegisterMainWindowCommands(CommandRegistry& registry)
{
    OnMainWindow(registry, MainCommand::Chat, [](Gui& gui) { gui.ShowPane(Gui::kChatPane); });
    OnMainWindow(registry, MainCommand::Contacts, [](Gui& gui) { gui.RaiseToolsTab(Gui::ContactsTab); });
    OnMainWindow(registry, MainCommand::QuickDial, [](Gui& gui) { gui.RaiseToolsTab(Gui::QuickDialTab); });
    OnMainWindow(registry, MainCommand::Events, [](Gui& gui) { gui.RaiseToolsTab(Gui::EventsTab); });
    OnMainWindow(registry, MainCommand::ResetConfiguration, [](Gui& gui) { gui.ResetConfiguration(); });
    OnMainWindow(registry, MainCommand::HideNewVideo,
                 [](Gui& gui) { gui.GetQuickConfigurationToolBar()->ToggleHideNewVideo(); });
    OnMainWindow(registry, MainCommand::InvitationBehavior,
                 [](Gui& gui) { gui.GetQuickConfigurationToolBar()->ShowInvitationMenu(); });
    // Behavior 0 sits at the base id and the last one at base + kInvitationBehaviorCount - 1. No
    // other command may use an id in that range, because registering an id again replaces its
    // handler.
    for (int behavior = 0; behavior < QuickConfigurationToolBar::kInvitationBehaviorCount; ++behavior)
    {
        // The index is captured by value: the loop variable is gone by the time the command runs.
        registry.Register(MainCommand::FirstInvitationBehavior + behavior, kMainFamily,
                          [behavior](wxWindow* window)
                          {
                              if (Gui* gui = dynamic_cast<Gui*>(window))
                                  gui->GetQuickConfigurationToolBar()->SetInvitationBehavior(behavior);
                          });
    }

    registry.Register(MainCommand::About, kMainFamily,
                      [](wxWindow* window)
                      {
                          // Shown once the command's caller (a menu, an accessibility action)
                          // has returned, not inside it.
                          auto show = [window]
                          {
                              AboutDialog about(window, wxID_ANY, "Informations");
                              about.CentreOnParent();
                              about.ShowModal();
                          };
                          if (window)
                          {
                              // The deferred call waits in the window's own event handler. If the
                              // window is destroyed first, wxWidgets drops the call with it, so
                              // the captured pointer is not used afterwards.
                              window->CallAfter(show);
                          }
                          else
                          {
                              // With no window there is nothing to defer the call on, so the
                              // dialog opens at once and without a parent.
                              show();
                          }
                      });
    registry.Register(MainCommand::Quit, kMainFamily,
                      [](wxWindow*) { GuiController::GetInstance()->QuitProgram(false, false); });
    registry.Register(MainCommand::HideApplication, kMainFamily,
                      [](wxWindow*) { GuiController::GetInstance()->HideApplication(); });
    registry.Register(MainCommand::ShowApplication, kMainFamily,
                      [](wxWindow*) { GuiController::GetInstance()->ShowApplication(); });
    // Language ids follow the same scheme: the offset from FirstLanguage is the index given to
    // SelectLanguage.
    for (int index = 0; index < Language::kLanguageCount; ++index)
    {
        registry.Register(MainCommand::FirstLanguage + index, kMainFamily,
                          [index](wxWindow*) { GuiController::GetInstance()->SelectLanguage(index); });
    }
}
