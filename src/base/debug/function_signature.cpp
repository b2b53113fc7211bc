// Splitting a compiler function signature into the class and function names of a log line.
#include <cstring>
#include <string>

#include "base/debug/debug.h"

namespace
{

// Index of the '(' that opens the parameter list, or npos.
size_t ParameterListStart(const std::string& signature)
{
    size_t close = signature.rfind(')');
    if (close == std::string::npos)
    {
        return std::string::npos;
    }
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;)
    {
        if (signature[i] == ')')
        {
            depth++;
        }
        else if (signature[i] == '(')
        {
            depth--;
            if (depth == 0)
            {
                return i;
            }
        }
    }
    return std::string::npos;
}

// Start of the qualified name that ends at `end`: after the last space outside
// brackets (the return type is in front of it).
size_t QualifiedNameStart(const std::string& signature, size_t end)
{
    int angle = 0;
    int round = 0;
    for (size_t i = end; i-- > 0;)
    {
        char c = signature[i];
        if (c == '>')
        {
            angle++;
        }
        else if (c == '<' && angle > 0)
        {
            angle--;
        }
        else if (c == ')')
        {
            round++;
        }
        else if (c == '(' && round > 0)
        {
            round--;
        }
        else if (c == ' ' && angle == 0 && round == 0)
        {
            return i + 1;
        }
    }
    return 0;
}

// Position of the last "::" outside brackets in name, or npos.
size_t LastScopeSeparator(const std::string& name)
{
    int angle = 0;
    int round = 0;
    size_t found = std::string::npos;
    for (size_t i = 0; i + 1 < name.size(); i++)
    {
        char c = name[i];
        if (c == '<')
        {
            angle++;
        }
        else if (c == '>' && angle > 0)
        {
            angle--;
        }
        else if (c == '(')
        {
            round++;
        }
        else if (c == ')' && round > 0)
        {
            round--;
        }
        else if (c == ':' && name[i + 1] == ':' && angle == 0 && round == 0)
        {
            found = i;
            i++;
        }
    }
    return found;
}

} // namespace

void Debug::SplitFunctionSignature(const char* prettyFunction, std::string* className,
                                   std::string* functionName)
{
    className->clear();
    functionName->clear();
    if (prettyFunction == nullptr)
    {
        return;
    }
    std::string signature(prettyFunction);
    size_t with = signature.find(" [with ");
    if (with != std::string::npos)
    {
        signature.resize(with);
    }
    // Inside a lambda the enclosing function names the report.
    size_t lambda = signature.find("::<lambda");
    if (lambda != std::string::npos)
    {
        signature.resize(lambda);
    }
    size_t open = ParameterListStart(signature);
    if (open == std::string::npos)
    {
        *functionName = signature;
        return;
    }
    size_t start = QualifiedNameStart(signature, open);
    std::string qualified = signature.substr(start, open - start);
    *functionName = qualified;
    size_t scope = LastScopeSeparator(qualified);
    if (scope != std::string::npos)
    {
        *className = qualified.substr(0, scope);
    }
}
