// Settings: the options window's family and its command.
#include "gui/settings/settings.h"

#include <wx/app.h>
#include <wx/window.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/main_commands.h"
#include "gui/settings/config_dialog.h"
#include "gui/settings/general_panel.h"
#include "gui/settings/network_check_controller.h"

namespace
{
// Set in GetInstance and cleared in DeleteInstance. There is no lock, so both rely on being called
// from the GUI thread.
Settings* instance = nullptr;
constexpr char kTitleKey[] = "Options";
} // namespace

// Builds the object on first use. A call after DeleteInstance makes a new one with no window, so
// code that runs late in shutdown should ask GetExisting instead.
Settings* Settings::GetInstance()
{
    if (!instance)
        instance = new Settings();
    return instance;
}

// Null until GetInstance has run and again after DeleteInstance; callers must test the result.
Settings* Settings::GetExisting()
{
    return instance;
}

void Settings::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

// The subject is a function static and not a member, so observers can attach before a Settings
// object exists and stay attached after it is deleted.
Subject& Settings::GetNotices()
{
    static Subject notices;
    return notices;
}

Settings::~Settings()
{
    generalPage_.Reset();
    profiles_.Reset();
    if (dialog_ && !dialog_->IsBeingDeleted())
        dialog_->Destroy();
}

void Settings::Show(wxWindow* mainWindow)
{
    // The parent counts just for the call that builds the window; while the window lives, later
    // calls ignore mainWindow and show or raise the same one.
    if (!dialog_)
    {
        dialog_ = new ConfigDialog(mainWindow, wxID_ANY, kTitleKey);
        generalPage_.Attach(*dialog_->GetGeneralPanel(), *this);
        profiles_.Attach(*GlobalConfig::GetInstance(), *this);
        // The window goes with its parent; forget it then.
        dialog_->Bind(wxEVT_DESTROY,
                      [this](wxWindowDestroyEvent& event)
                      {
                          // Destroy events of child windows travel up to their parents, so this
                          // handler also hears about the dialog's own controls. Without the test,
                          // the loss of one control would drop the attachments and the pointer
                          // while the window is still in use.
                          if (event.GetEventObject() == dialog_)
                          {
                              generalPage_.Reset();
                              profiles_.Reset();
                              dialog_ = nullptr;
                          }
                          event.Skip();
                      });
    }
    dialog_->ShowOrRaise();
}

// Receives the notices of both attachments, the General page and the global configuration, and
// tells them apart by aspect. Aspects not named here are dropped.
void Settings::ExplicitUpdate(int32_t aspect, int32_t value)
{
    if (aspect == Aspect::ProfileSwitched && dialog_ != nullptr)
    {
        dialog_->LoadConfig();
        dialog_->UpdateProfileCaption();
        return;
    }
    if (aspect == Aspect::InvitationBehaviorSet || aspect == Aspect::TrayIconSetting)
        GetNotices().NotifyValue(aspect, value);
}

void RegisterSettingsCommands(CommandRegistry& registry)
{
    registry.Register(MainCommand::Options, "settings",
                      [](wxWindow* mainWindow) { Settings::GetInstance()->Show(mainWindow); });
    registry.Register(MainCommand::ConnectionType, "settings",
                      [](wxWindow* mainWindow)
                      {
                          NetworkCheckController* check = NetworkCheckController::GetInstance();
                          check->SetParentWindow(mainWindow);
                          check->ShowConnectionType();
                      });
    registry.Register(MainCommand::ConnectionCheck, "settings",
                      [](wxWindow* mainWindow)
                      {
                          NetworkCheckController::GetInstance()->SetParentWindow(mainWindow);
                          // Once the command's caller has returned: the check runs modal loops.
                          wxTheApp->CallAfter([mainWindow]
                                              { NetworkCheckController::GetInstance()->Run(mainWindow); });
                      });
}
