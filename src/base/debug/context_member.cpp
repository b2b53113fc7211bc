// The fault of a missing or doubled context member.
#include "base/debug/context_member.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/debug/debug.h"

// Turns the type's mangled name into a readable one, reports it through the log and again on
// standard error, then aborts, so neither caller in ContextMember goes on with a wrong slot.
void ContextMemberFault(const std::type_info& type, bool duplicate)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (duplicate)
    {
        DEBUG_ASSERT("a second %s while one exists", name.c_str());
        std::fprintf(stderr, "vorlan: a second %s while one exists\n", name.c_str());
    }
    else
    {
        DEBUG_ASSERT("no %s: its owner has not made it or has ended it", name.c_str());
        // Printed as well because DEBUG_ASSERT returns and, once a log file is open, may write
        // only there.
        std::fprintf(stderr, "vorlan: no %s: its owner has not made it or has ended it\n", name.c_str());
    }
    std::fflush(stderr);
    std::abort();
}
