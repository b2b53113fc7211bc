// CommandRegistry: who handles each command of the main window's menus and tool bars.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/subject/subject.h"

class wxWindow;

// The commands (ids of main_commands.h) and their handlers. A window family registers the
// commands it handles, in its registration function named in the main window's family table
// (gui/main/window_families.cpp), or later while it lives; the main window shows the entries and
// tools of a command enabled while it is registered and enabled here, and hands each command to
// its handler. The main window's own commands (panes, quit, languages, the quick settings) are
// registered the same way. Notifies Aspect::CommandsChanged (value: the command id) when a
// command comes, goes or is enabled or disabled. Belongs to the GUI thread.
class CommandRegistry : public Subject
{
public:
    // Runs a command; mainWindow is the main window (the parent for the family's windows).
    using Handler = std::function<void(wxWindow* mainWindow)>;
    // Runs a command with what its caller hands it (the Invite command: the Invitees of
    // gui/controls/invitee.h); the handler takes the argument of the type it expects.
    using ArgumentHandler = std::function<void(wxWindow* mainWindow, const std::any& argument)>;

    static CommandRegistry& Get();

    // The family handles the command from now on. owner (may be null: for the program's life)
    // names the object whose end unregisters it (UnregisterOwner). A command that another
    // family has registered is refused with a log line (false); its own family may register it
    // again (the new handler replaces the old).
    bool Register(int id, const std::string& family, Handler handler, const void* owner = nullptr);
    void Unregister(int id);
    // The family that registered the command also takes it with an argument (RunWith) until it
    // is unregistered or registered again. A command that is not registered, or that another
    // family handles, is refused with a log line (false).
    bool AcceptArgument(int id, const std::string& family, ArgumentHandler handler);
    // Unregisters every command registered with this owner.
    void UnregisterOwner(const void* owner);

    // A registered command is enabled until the family disables it (for a while: "Leave
    // Conference" outside a conference).
    void SetEnabled(int id, bool enabled);
    bool IsRegistered(int id) const;
    // Registered and enabled: the main window shows its entries enabled.
    bool IsAvailable(int id) const;
    // The family that handles the command, or empty.
    std::string GetFamily(int id) const;
    // The registered commands, ascending.
    std::vector<int> GetIds() const;

    // Hands the command to its handler; false (nothing done) when it is not available.
    bool Run(int id, wxWindow* mainWindow) const;
    // Hands the command and its argument to the family's argument handler; false (nothing
    // done) when the command is not available or takes no argument.
    bool RunWith(int id, wxWindow* mainWindow, const std::any& argument) const;

private:
    struct Command
    {
        std::string family;
        Handler handler;
        ArgumentHandler argumentHandler;
        const void* owner = nullptr;
        bool enabled = true;
    };

    std::map<int, Command> commands_;
};
