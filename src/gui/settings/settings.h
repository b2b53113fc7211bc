// Settings: the options window's family: its window, its command and the notices it relays.
#pragma once

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"

class CommandRegistry;
class ConfigDialog;
class wxWindow;

// Makes the options window on the first "Options" command (the main window its parent) and
// keeps it, hidden when closed. Relays on GetNotices, which lives for the whole program, what
// the main window follows: Aspect::InvitationBehaviorSet (the behaviour picked on the General
// page, before Apply) and Aspect::TrayIconSetting (the tray flag after Apply or Cancel). After a
// profile switch the window is filled from the new profile and names it.
// GUI thread.
class Settings : public Observer
{
public:
    static Settings* GetInstance();
    static Settings* GetExisting();
    // Destroys the window (at the end of the GUI).
    static void DeleteInstance();
    static Subject& GetNotices();

    void Show(wxWindow* mainWindow);
    ConfigDialog* GetDialog() const { return dialog_; }

    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    Settings() = default;
    ~Settings() override;

    ConfigDialog* dialog_ = nullptr;
    ScopedAttachment generalPage_;
    ScopedAttachment profiles_;
};

// The family's commands: "Options", "Show connection type" and "Connection Check".
void RegisterSettingsCommands(CommandRegistry& registry);
