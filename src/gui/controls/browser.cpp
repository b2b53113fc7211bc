// Opening web pages: only http and https addresses, started without a shell.
#include "gui/controls/browser.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/debug/debug.h"

// Checks a web address and hands it to the desktop's opener as a separate process.
// OpenUrlInBrowser applies IsBrowserUrl itself, so callers need not check first, and a true result
// says only that the opener started.
extern char** environ;

namespace
{

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

} // namespace

bool IsBrowserUrl(const std::string& url)
{
    size_t hostStart = 0;
    if (StartsWithNoCase(url, "http://"))
    {
        hostStart = 7;
    }
    else if (StartsWithNoCase(url, "https://"))
    {
        hostStart = 8;
    }
    else
    {
        return false;
    }
    if (url.size() == hostStart || url[hostStart] == '/')
        return false;
    // Read as unsigned, bytes from 0x80 up pass; as negative chars they would fall under the blank
    // limit.
    for (unsigned char c : url)
    {
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool OpenUrlInBrowser(const std::string& url)
{
    if (!IsBrowserUrl(url))
    {
        DEBUG_ERROR("not opening %s: only http and https addresses go to the browser",
                    LogSafeText(url).c_str());
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = url;
    // The array points into the two local strings, which must live until the spawn returns.
    std::vector<char*> args{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (result != 0)
    {
        // posix_spawnp returns the error number itself, so errno is not consulted.
        DEBUG_ERROR("cannot start xdg-open: %s", std::strerror(result));
        return false;
    }
    // The opener ends on its own once the browser has the page; reap it without blocking the GUI.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}
