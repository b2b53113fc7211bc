// CommandRegistry: registering, enabling and running the main window's commands.
#include "gui/controls/command_registry.h"

#include "base/debug/debug.h"
#include "base/subject/aspects.h"

CommandRegistry& CommandRegistry::Get()
{
    static CommandRegistry registry;
    return registry;
}

bool CommandRegistry::Register(int id, const std::string& family, Handler handler, const void* owner)
{
    auto present = commands_.find(id);
    if (present != commands_.end() && present->second.family != family)
    {
        DEBUG_ERROR("command %d of %s refused: %s handles it", id, family.c_str(),
                    present->second.family.c_str());
        return false;
    }
    commands_[id] = Command{family, std::move(handler), ArgumentHandler(), owner, true};
    NotifyValue(Aspect::CommandsChanged, id);
    return true;
}

bool CommandRegistry::AcceptArgument(int id, const std::string& family, ArgumentHandler handler)
{
    auto present = commands_.find(id);
    if (present == commands_.end() || present->second.family != family)
    {
        DEBUG_ERROR("argument of command %d of %s refused: %s", id, family.c_str(),
                    present == commands_.end() ? "not registered" : "another family handles it");
        return false;
    }
    present->second.argumentHandler = std::move(handler);
    return true;
}

void CommandRegistry::Unregister(int id)
{
    if (commands_.erase(id) > 0)
        NotifyValue(Aspect::CommandsChanged, id);
}

void CommandRegistry::UnregisterOwner(const void* owner)
{
    if (!owner)
        return;
    std::vector<int> gone;
    for (const auto& [id, command] : commands_)
    {
        if (command.owner == owner)
            gone.push_back(id);
    }
    for (int id : gone)
        Unregister(id);
}

void CommandRegistry::SetEnabled(int id, bool enabled)
{
    auto command = commands_.find(id);
    if (command == commands_.end() || command->second.enabled == enabled)
        return;
    command->second.enabled = enabled;
    NotifyValue(Aspect::CommandsChanged, id);
}

bool CommandRegistry::IsRegistered(int id) const
{
    return commands_.count(id) > 0;
}

bool CommandRegistry::IsAvailable(int id) const
{
    auto command = commands_.find(id);
    return command != commands_.end() && command->second.enabled;
}

std::string CommandRegistry::GetFamily(int id) const
{
    auto command = commands_.find(id);
    return command == commands_.end() ? std::string() : command->second.family;
}

std::vector<int> CommandRegistry::GetIds() const
{
    std::vector<int> ids;
    for (const auto& entry : commands_)
        ids.push_back(entry.first);
    return ids;
}

bool CommandRegistry::Run(int id, wxWindow* mainWindow) const
{
    auto command = commands_.find(id);
    if (command == commands_.end() || !command->second.enabled || !command->second.handler)
        return false;
    // A copy: the handler may unregister its own command.
    const Handler handler = command->second.handler;
    handler(mainWindow);
    return true;
}

bool CommandRegistry::RunWith(int id, wxWindow* mainWindow, const std::any& argument) const
{
    auto command = commands_.find(id);
    if (command == commands_.end() || !command->second.enabled || !command->second.argumentHandler)
        return false;
    // A copy: the handler may unregister its own command.
    const ArgumentHandler handler = command->second.argumentHandler;
    handler(mainWindow, argument);
    return true;
}
