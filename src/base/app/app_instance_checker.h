// AppInstanceChecker: marks a running client of this user and tells whether another one runs.
#pragma once

#include <string>

// Every instance holds a shared flock() on the lock file "VORLAN-<login name>" in the
// lock directory for as long as the checker lives. An instance that, when it starts,
// finds the lock held by another process knows that another instance of the same user
// runs. The file descriptor is not inherited by started programs.
class AppInstanceChecker
{
public:
    AppInstanceChecker();
    virtual ~AppInstanceChecker();

    AppInstanceChecker(const AppInstanceChecker&) = delete;
    AppInstanceChecker& operator=(const AppInstanceChecker&) = delete;

    // True when another instance held the lock when this checker was made.
    bool IsAnotherInstanceRunning() const { return alreadyExisted; }

    // When another instance runs: shows "Another VORLAN instance is already running,
    // aborting." in a warning box, waits until it is closed and returns true.
    bool WarnIfAnotherInstance() const;

private:
    int lockFd = -1;
    bool alreadyExisted = false;
};

// The folder of the lock files: $XDG_RUNTIME_DIR/vorlan, or the data directory when
// XDG_RUNTIME_DIR is not set. Created (mode 0700) when missing; empty when that fails.
std::string LockDirectory();

// The login name of the user running the program (made safe for a file name).
std::string LoginName();

// Opens (creating, mode 0600) the lock file of that name in the lock directory,
// close-on-exec; -1 on failure (logged).
int OpenLockFile(const std::string& name);
