// AppInstanceChecker: marks a running client of this user and tells whether another one runs.
#pragma once

#include <string>
#include <vector>

// Every instance holds a shared flock() on the lock file "VORLAN-<login name>" in the
// lock directory and in the data directory for as long as the checker lives. An instance
// that, when it starts, finds either lock held by another process knows that another
// instance of the same user or on the same data runs. Lock files and the lock folder are
// never followed through links. When neither lock can be taken the check fails closed:
// the instance counts as unable to tell, and the warning refuses the start. The file
// descriptors are not inherited by started programs.
class AppInstanceChecker
{
public:
    AppInstanceChecker();
    virtual ~AppInstanceChecker();

    AppInstanceChecker(const AppInstanceChecker&) = delete;
    AppInstanceChecker& operator=(const AppInstanceChecker&) = delete;

    // True when another instance held the lock when this checker was made.
    bool IsAnotherInstanceRunning() const { return alreadyExisted_; }

    // True when no instance lock could be taken.
    bool HasFailed() const { return lockFailed_; }
    // The data folder, when the check failed because that folder cannot be read; else empty.
    const std::string& UnreadableDataFolder() const { return unreadableDataFolder_; }

    // When another instance runs: shows "Another VORLAN instance is already running,
    // aborting." in a warning box, waits until it is closed and returns true. When the
    // check failed, the same with a message that says so: that the data folder cannot be
    // read, when that is why.
    bool WarnIfAnotherInstance() const;
    // The warning's text in the current language, or empty when there is nothing to warn of.
    std::string WarningText() const;

private:
    // Takes this instance's lock in the folder (guarded, so that two instances starting
    // at once cannot both find it free); the held descriptor, or -1.
    int TakeInstanceLock(const std::string& folder, const std::string& name, bool followFolder);

    std::vector<int> lockFds_;
    bool alreadyExisted_ = false;
    bool lockFailed_ = false;
    std::string unreadableDataFolder_;
};

// The folder of the lock files: $XDG_RUNTIME_DIR/vorlan, or the data directory when
// XDG_RUNTIME_DIR is not set or that folder is a link or no folder. Created (mode 0700)
// when missing; empty when that fails.
std::string LockDirectory();

// The login name of the user running the program (made safe for a file name).
std::string LoginName();

// Opens (creating, mode 0600) the lock file of that name in the lock directory,
// close-on-exec and never through a link; -1 on failure (logged).
int OpenLockFile(const std::string& name);
