// Starts the toolkit inside a test program on the program's private X server, as the client
// does at start-up, and ends it again. Without an X server nothing starts and the tests skip.
#pragma once

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "client_process.h"

// True once the toolkit runs; false without an X server or when the toolkit refused to start.
inline bool StartToolkitOnTestDisplay(const char* programName)
{
    if (TestDisplay::Get().empty())
        return false;
    setenv("DISPLAY", TestDisplay::Get().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    wxApp::SetInstance(new wxApp());
    // The toolkit keeps the arguments for the life of the program.
    static std::string name;
    static char* argv[2];
    static int argc = 1;
    name = programName;
    argv[0] = name.data();
    argv[1] = nullptr;
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

// Ends a toolkit that StartToolkitOnTestDisplay started.
inline void StopToolkit()
{
    wxTheApp->OnExit();
    wxEntryCleanup();
}
