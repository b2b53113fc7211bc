// Test support for the configuration: a private data directory per test, file helpers, a
// scripted user interface and running a check as an unprivileged user.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/event/event.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "languages/service/language.h"
#include "support/child_wait.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/file_io.h"

namespace config_test
{

using ::ReadTextFile;

// Writes the whole file (mode 0600 unless told) and fails the test when it cannot.
inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0600)
{
    ASSERT_TRUE(WriteTextFile(path, text, mode)) << path;
}

inline bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

inline mode_t FileMode(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        return 0;
    }
    return info.st_mode & 07777;
}

// Every file and folder below root with its mode and content, for before/after checks.
inline std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    std::vector<std::string> pending{root};
    while (!pending.empty())
    {
        std::string folder = pending.back();
        pending.pop_back();
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
        {
            continue;
        }
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
            {
                continue;
            }
            std::string path = folder + "/" + name;
            struct stat info;
            if (lstat(path.c_str(), &info) != 0)
            {
                continue;
            }
            std::string key = path.substr(root.size());
            if (S_ISDIR(info.st_mode))
            {
                files[key] = "dir " + std::to_string(info.st_mode & 07777);
                pending.push_back(path);
            }
            else
            {
                files[key] = std::to_string(info.st_mode & 07777) + " " + std::to_string(info.st_mtime) +
                             " " + ReadTextFile(path);
            }
        }
        closedir(dir);
    }
    return files;
}

inline void RemoveTree(const std::string& root)
{
    if (root.empty())
    {
        return;
    }
    nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*)
        {
            chmod(path, 0700);
            return 0;
        },
        16, FTW_PHYS);
    nftw(
        root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A user interface that answers as scripted and records what it was asked.
class ScriptedUi : public GlobalConfigUi
{
public:
    struct Message
    {
        std::string caption;
        std::string message;
        MessageIcon icon;
    };

    std::string Translate(const std::string& key) override { return key; }
    void SetLanguage(int index) override { languages.push_back(index); }
    void ShowMessage(const std::string& caption, const std::string& message, MessageIcon icon) override
    {
        messages.push_back({caption, message, icon});
    }
    bool CanSelectProfile() override { return canSelect; }
    int SelectProfile() override
    {
        ++selections;
        if (onSelect)
        {
            return onSelect(selections);
        }
        return SelectionCancelled;
    }
    bool RunConfigWizard() override
    {
        ++wizardRuns;
        return wizardCompletes;
    }
    void LoadAddressBook(const std::string& path) override { loadedBooks.push_back(path); }
    void SaveAddressBook() override { ++savedBooks; }

    bool HasMessage(const std::string& caption) const
    {
        for (const Message& message : messages)
        {
            if (message.caption == caption)
            {
                return true;
            }
        }
        return false;
    }

    bool canSelect = false;
    std::function<int(int call)> onSelect;
    bool wizardCompletes = true;
    int selections = 0;
    int wizardRuns = 0;
    int savedBooks = 0;
    std::vector<int> languages;
    std::vector<Message> messages;
    std::vector<std::string> loadedBooks;
};

// A private XDG_DATA_HOME for each test, fresh Config and GlobalConfig objects, kiosk mode off
// and no UI installed. The language and the profile's settings are made at the start of each
// test and, after a DeleteInstances, on the next StartedConfig or StartedGlobal; config.ini's
// settings (which open the file) on the first StartedGlobal: as a new start of the program.
class DataDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorlan-config-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        dataDir_ = root_ + "/vorlan";
        Reset();
        StartedConfig();
    }

    void TearDown() override
    {
        Reset();
        RemoveTree(root_);
    }

    Config* StartedConfig()
    {
        pieces_.Ensure<Language, Config>();
        return Config::GetInstance();
    }
    GlobalConfig* StartedGlobal()
    {
        pieces_.Ensure<Language, Config, GlobalConfig>();
        return GlobalConfig::GetInstance();
    }

    // Ends the objects (as at program exit: config.ini's settings first) without leaving kiosk
    // mode or the UI.
    void DeleteInstances() { pieces_.Clear(); }

    void Reset()
    {
        DeleteInstances();
        kioskMode = false;
        GlobalConfig::SetUi(nullptr);
    }

    std::string Path(const std::string& relative) const { return dataDir_ + relative; }

    std::string root_;
    std::string dataDir_;
    ClientPieces pieces_;
};

// Runs check in a child process, as the user nobody when this process is root (root
// ignores permissions), and returns the child's exit code (-1 on a crash or time-out).
inline int RunUnprivileged(const std::function<int()>& check,
                           std::chrono::seconds deadline = std::chrono::seconds(20))
{
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
    {
        return -1;
    }
    if (child == 0)
    {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        {
            _exit(120);
        }
        int code = check();
        fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    if (WaitForChild(child, static_cast<int>(std::chrono::milliseconds(deadline).count()), &status))
    {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    kill(child, SIGKILL);
    WaitForChild(child, 10000);
    return -1;
}

// Hands a folder or file to the unprivileged user of RunUnprivileged.
inline void GiveToChild(const std::string& path)
{
    if (geteuid() == 0)
    {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    }
}

// Hands a folder with everything below it to the unprivileged user.
inline void GiveTreeToChild(const std::string& root)
{
    if (geteuid() != 0)
    {
        return;
    }
    nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*)
        { return lchown(path, 65534, 65534) == 0 ? 0 : 1; },
        16, FTW_PHYS);
}

} // namespace config_test
