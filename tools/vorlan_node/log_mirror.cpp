// The node's log on its standard error stream: every log line is copied there as well.
#include <cstdio>
#include <string>

#include "base/debug/debug.h"
#include "node_registry.h"

namespace
{

// The log goes to its file; tests that drive a node read its log from standard error, so
// each line written to the file is copied there (lines the log itself puts on standard
// error, while no file can be written, are not copied twice).
const NodeSetupRegistration kLogMirror{0, [](NodeContext&)
                                       {
                                           Debug::SetLineHook(
                                               [](const std::string& line)
                                               {
                                                   if (Debug::GetLogFilePath().empty())
                                                       return;
                                                   std::fwrite(line.data(), 1, line.size(), stderr);
                                                   std::fflush(stderr);
                                               },
                                               false);
                                       }};

} // namespace
