// NodeRegistry: the tables of commands, event printers, status fields and setup steps.
#include "node_registry.h"

#include <algorithm>
#include <cstdlib>

#include "node_output.h"

std::string ClientOption(const NodeOptions& options, const std::string& name)
{
    const std::vector<std::string>& args = options.clientArguments;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i].rfind(name + "=", 0) == 0)
            return args[i].substr(name.size() + 1);
        if (args[i] == name && i + 1 < args.size())
            return args[i + 1];
    }
    return std::string();
}

bool ParseNumber(const std::string& text, uint64_t max, uint64_t& value)
{
    if (text.empty() || text.size() > 20 || text[0] == '-')
        return false;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || parsed > max)
        return false;
    value = parsed;
    return true;
}

void NodeContext::Error(const std::string& text)
{
    output.Line(JsonLine().Add("error", text).Text());
}

void NodeContext::Print(const JsonLine& line)
{
    output.Line(line.Text());
}

void NodeContext::PrintEvent(const std::string& name, const JsonLine& fields)
{
    std::string text = JsonLine().Add("event", name).Text();
    const std::string rest = fields.Text();
    if (rest.size() > 2)
        text = text.substr(0, text.size() - 1) + "," + rest.substr(1);
    output.Line(text);
}

std::vector<NodeCommand>& NodeRegistry::Commands()
{
    static std::vector<NodeCommand> commands;
    return commands;
}

std::vector<NodeEventPrinter>& NodeRegistry::EventPrinters()
{
    static std::vector<NodeEventPrinter> printers;
    return printers;
}

std::vector<NodeStatusField>& NodeRegistry::StatusFields()
{
    static std::vector<NodeStatusField> fields;
    return fields;
}

std::vector<NodeSetupStep>& NodeRegistry::SetupSteps()
{
    static std::vector<NodeSetupStep> steps;
    return steps;
}

void NodeRegistry::AddCommand(NodeCommand command)
{
    auto& commands = Commands();
    commands.push_back(std::move(command));
    std::sort(commands.begin(), commands.end(),
              [](const NodeCommand& a, const NodeCommand& b) { return a.name < b.name; });
}

void NodeRegistry::AddEventPrinter(NodeEventPrinter printer)
{
    EventPrinters().push_back(std::move(printer));
}

void NodeRegistry::AddStatusField(NodeStatusField field)
{
    StatusFields().push_back(std::move(field));
}

void NodeRegistry::AddSetupStep(NodeSetupStep step)
{
    auto& steps = SetupSteps();
    steps.push_back(std::move(step));
    std::stable_sort(steps.begin(), steps.end(),
                     [](const NodeSetupStep& a, const NodeSetupStep& b) { return a.order < b.order; });
}

const NodeCommand* NodeRegistry::FindCommand(const std::string& name)
{
    for (const NodeCommand& command : Commands())
    {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

NodeArgs SplitCommandLine(const std::string& line)
{
    NodeArgs words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted)
        {
            if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"')
            {
                word += '"';
                ++i;
            }
            else if (c == '"')
            {
                quoted = false;
            }
            else
            {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"')
        {
            quoted = true;
        }
        else
        {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}
