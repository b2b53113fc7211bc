// Reads arbitrary bytes as config.ini through the whole start-up profile choice: it must never
// crash or hang, must end with a usable profile or a clear refusal, and must never name a
// settings file outside the data directory. The exit then saves config.ini, and the next
// start must read the same profiles, books, choices and history from it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/debug/context_member.h"
#include "config/config.h"
#include "fuzz/fuzz_user_file.h"
#include "languages/service/language.h"

namespace
{

// Relative to the data directory and never above it.
bool StaysInside(const std::string& path)
{
    return !path.empty() && path[0] == '/' && (path + "/").find("/../") == std::string::npos;
}

// What a start read from config.ini and chose.
std::string Snapshot(GlobalConfig* global, bool loaded)
{
    std::string text = std::string("loaded=") + (loaded ? "1" : "0") +
                       " ask=" + (global->GetAskForProfileOnStartup() ? "1" : "0") +
                       " active=" + std::to_string(global->GetActiveProfileId()) + "\n";
    for (int32_t index = 0; index < global->GetProfileCount(); ++index)
    {
        const Profile* profile = global->GetProfile(index);
        text += "profile " + std::to_string(profile->GetId()) + " \"" + profile->GetName() + "\" " +
                profile->GetFile() + " book " + std::to_string(profile->GetAddressBookId()) + "\n";
    }
    for (int32_t index = 0; index < global->GetAddressBookCount(); ++index)
    {
        const AddressBook* book = global->GetAddressBook(index);
        text += "book " + std::to_string(book->GetId()) + " \"" + book->GetName() + "\" " + book->GetFile() +
                "\n";
    }
    const FileHistory* history = global->GetConferenceHistory();
    for (int index = 0; index < history->GetCount(); ++index)
        text += "history " + history->GetHistoryFile(index) + "\n";
    return text;
}

// One start and exit on the data directory as it is; returns what the start read.
std::string StartAndExit()
{
    // The profile's settings end after config.ini, as at the client's exit.
    ContextMember<Config> config;
    ContextMember<GlobalConfig> member;
    GlobalConfig* global = &member.Get();
    const bool loaded = global->Load();
    for (int32_t index = 0; index < global->GetProfileCount(); ++index)
    {
        if (!StaysInside(global->GetProfile(index)->GetFile()))
            abort();
    }
    if (loaded && global->GetActiveProfileId() != -1 && global->GetActiveProfile() == nullptr)
        abort();
    const std::string snapshot = Snapshot(global, loaded);
    global->SetClosing(true);
    return snapshot;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The language the settings' texts need lives for the whole run.
    static ContextMember<Language>* const language = new ContextMember<Language>();
    (void)language;
    WriteFuzzUserFile("config.ini", data, size);

    const std::string first = StartAndExit();
    AbortUnlessSameAfterSave("config.ini read differently after the exit saved it", first, StartAndExit());
    return 0;
}
