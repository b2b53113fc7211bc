// ConfigIniFile: the keys and records of config.ini.
#include "config/config_ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/debug/debug.h"
#include "config/config_file_text.h"
#include "config/safe_file.h"

namespace
{

// Keys of config.ini.
const char* const kHistoryGroup = "/conference_history/files";
// ReadHeader accepts the file only when this key and the three below it are all present, and
// WriteRecords writes the four together. Renaming one would make existing files count as having no
// header.
const char* const kProfileNumberKey = "/profile_number";
const char* const kAskForProfileKey = "/ask_for_profile_on_startup";
const char* const kActiveProfileKey = "/active_profile";
const char* const kAddressBookNumberKey = "/address_books/address_book_number";

using config_file_text::Format1;
using config_file_text::PathExists;

} // namespace

// The body calls Open, which uses both path_ and onChange_, so these must be set before it runs.
ConfigIniFile::ConfigIniFile(const std::string& dataDirectory, std::function<void()> onChange)
    : dataDirectory_(dataDirectory), path_(dataDirectory + "/config.ini"), onChange_(std::move(onChange))
{
    Open();
}

ConfigIniFile::~ConfigIniFile() = default;

// Records how the file was found next to the wrapper itself: a missing file clears existed_, while
// an unreadable one sets both existed_ and unreadable_. The wrapper is used without a null check,
// whatever the result.
void ConfigIniFile::Open()
{
    ConfigWrapper::OpenResult opened = ConfigWrapper::OpenResult::Missing;
    file_ = ConfigWrapper::Open(path_, &opened);
    // The handler belongs to the wrapper, not to the path, so it has to be attached again each
    // time a new wrapper is opened.
    file_->SetChangeHandler(onChange_);
    existed_ = opened != ConfigWrapper::OpenResult::Missing;
    unreadable_ = opened == ConfigWrapper::OpenResult::Unreadable;
}

void ConfigIniFile::Reopen()
{
    // The old wrapper is destroyed before the same path is opened again, so two of them never
    // stand for one file.
    file_.reset();
    Open();
    // Both flags are cleared whatever Open has just found: after a reopen the file counts as new,
    // neither existing before nor unreadable.
    existed_ = false;
    unreadable_ = false;
}

void ConfigIniFile::ReadHistory(FileHistory* history) const
{
    history->Load(*file_, kHistoryGroup);
}

// Returns false and leaves *header untouched unless all four keys exist. A key that exists but
// cannot be read as its type does not fail the call; it gets a default instead (1, true, 1 and 0
// in the order read).
bool ConfigIniFile::ReadHeader(Header* header) const
{
    const ConfigWrapper& file = *file_;
    if (!file.HasEntryKey(kProfileNumberKey) || !file.HasEntryKey(kAskForProfileKey) ||
        !file.HasEntryKey(kActiveProfileKey) || !file.HasEntryKey(kAddressBookNumberKey))
    {
        return false;
    }
    Header read;
    if (!file.ReadInt32(kProfileNumberKey, &read.profileNumber))
        read.profileNumber = 1;
    if (!file.ReadBool(kAskForProfileKey, &read.askForProfile))
        read.askForProfile = true;
    if (!file.ReadInt32(kActiveProfileKey, &read.activeProfileId))
        read.activeProfileId = 1;
    if (!file.ReadInt32(kAddressBookNumberKey, &read.bookNumber))
        read.bookNumber = 0;
    // Too large a count is only logged and still handed out unchanged; the limit itself is applied
    // by the loops in ReadProfiles and ReadAddressBooks.
    if (read.profileNumber > kMaxRecords || read.bookNumber > kMaxRecords)
    {
        DEBUG_ERROR("config.ini counts %d profiles and %d address books; only %d of each are read",
                    read.profileNumber, read.bookNumber, kMaxRecords);
    }
    *header = read;
    return true;
}

std::vector<std::unique_ptr<Profile>> ConfigIniFile::ReadProfiles(int32_t count,
                                                                  std::vector<std::string>* skipped) const
{
    std::vector<std::unique_ptr<Profile>> profiles;
    // Record numbers start at 1. A zero or negative count gives an empty list, and gaps or refused
    // records make the result shorter than count.
    for (int32_t n = 1; n <= std::min(count, kMaxRecords); ++n)
    {
        std::unique_ptr<Profile> profile = ReadProfileRecord(n, skipped);
        if (profile)
            profiles.push_back(std::move(profile));
    }
    return profiles;
}

// The profile record of the n-th "/id<n>"; null when there is none or it is left out.
std::unique_ptr<Profile> ConfigIniFile::ReadProfileRecord(int32_t n, std::vector<std::string>* skipped) const
{
    const ConfigWrapper& file = *file_;
    int32_t id = 1;
    // A record is found in two steps: the running number n leads to an id, and the id names the
    // group. With "/id2" holding 5, the name is read from "/profile5/profile_name", not from
    // "/profile2".
    const std::string idKey = Format1("/id%d", n);
    if (!file.HasEntryKey(idKey))
        return nullptr;
    file.ReadInt32(idKey, &id);
    std::string name;
    std::string path;
    int32_t storedId = -1;
    int32_t bookId = -1;
    file.ReadText(Format1("/profile%d/profile_name", id), &name);
    const bool hasFile = file.ReadText(Format1("/profile%d/file", id), &path);
    file.ReadInt32(Format1("/profile%d/id", id), &storedId);
    file.ReadInt32(Format1("/profile%d/address_book_id", storedId), &bookId);
    // Built before the checks, so that they judge the path as the Profile holds it.
    std::unique_ptr<Profile> profile(new Profile(path, name, storedId, bookId));
    const char* refusal = nullptr;
    if (!hasFile || profile->GetFile().empty())
    {
        refusal = "names no settings file";
    }
    else if (!IsConfinedRelativePath(profile->GetFile()))
    {
        refusal = "names a settings file outside the data directory";
    }
    if (refusal == nullptr)
        return profile;
    DEBUG_ERROR("profile %d of config.ini (\"%s\", file \"%s\") %s; it is left out", n,
                LogSafeText(profile->GetName(), 64).c_str(), LogSafeText(profile->GetFile(), 128).c_str(),
                refusal);
    // The caller gets a label for each refused record: its name, or for a nameless third record
    // "#3". A number without an id key returns earlier and is not reported here.
    skipped->push_back(profile->GetName().empty() ? Format1("#%d", n) : profile->GetName());
    return nullptr;
}

std::vector<std::unique_ptr<AddressBook>> ConfigIniFile::ReadAddressBooks(int32_t count) const
{
    const ConfigWrapper& file = *file_;
    std::vector<std::unique_ptr<AddressBook>> books;
    for (int32_t n = 1; n <= std::min(count, kMaxRecords); ++n)
    {
        const std::string idKey = Format1("/address_books/id%d", n);
        // A gap in the numbering does not end the list; later numbers are still tried.
        if (!file.HasEntryKey(idKey))
            continue;
        int32_t id = 1;
        file.ReadInt32(idKey, &id);
        std::string name;
        std::string path;
        file.ReadText(Format1("/address_books/address_book%d/name", id), &name);
        file.ReadText(Format1("/address_books/address_book%d/file", id), &path);
        // Unlike refused profiles, a refused book is only logged; the caller is not told of it.
        if (!AddressBookList::IsBookFile(path))
        {
            DEBUG_ERROR("address book %d of config.ini %s (\"%s\"); it is left out", n,
                        path.empty() ? "names no file" : "names a file that is not an address book's",
                        LogSafeText(path, 128).c_str());
            continue;
        }
        books.emplace_back(new AddressBook(id, name, path));
    }
    return books;
}

void ConfigIniFile::WriteActiveProfile(int32_t id)
{
    ConfigWrapper::WriteLong(file_.get(), kActiveProfileKey, id);
}

void ConfigIniFile::WriteAskForProfile(bool ask)
{
    ConfigWrapper::WriteBool(file_.get(), kAskForProfileKey, ask);
}

void ConfigIniFile::WriteProfileNumber(int32_t number)
{
    ConfigWrapper::WriteLong(file_.get(), kProfileNumberKey, number);
}

// Records are renumbered from 1 in list order, while their groups keep the id. Profiles with ids 3
// and 7 become "/id1" = 3 and "/id2" = 7, with their data under "/profile3" and "/profile7".
// Nothing is removed here, but keys left by a longer list are not read back, because the stored
// counts bound the reading loops.
void ConfigIniFile::WriteRecords(const FileHistory& history, bool askForProfile, int32_t activeProfileId,
                                 const ProfileList& profiles, const AddressBookList& books)
{
    ConfigWrapper* file = file_.get();
    history.Save(file, kHistoryGroup);
    ConfigWrapper::WriteLong(file, kProfileNumberKey, static_cast<long>(profiles.Count()));
    ConfigWrapper::WriteBool(file, kAskForProfileKey, askForProfile);
    ConfigWrapper::WriteLong(file, kActiveProfileKey, activeProfileId);
    ConfigWrapper::WriteLong(file, kAddressBookNumberKey, static_cast<long>(books.Count()));
    int32_t number = 0;
    for (const auto& profile : profiles)
    {
        const int32_t id = profile->GetId();
        ConfigWrapper::WriteLong(file, Format1("/id%d", ++number), id);
        ConfigWrapper::WriteString(file, Format1("/profile%d/profile_name", id), profile->GetName());
        ConfigWrapper::WriteString(file, Format1("/profile%d/file", id), profile->GetFile());
        // Must equal the id in the key: ReadProfileRecord gives the profile this stored value and
        // also uses it to find the address_book_id key.
        ConfigWrapper::WriteLong(file, Format1("/profile%d/id", id), id);
        ConfigWrapper::WriteLong(file, Format1("/profile%d/address_book_id", id),
                                 profile->GetAddressBookId());
    }
    // Address books have a numbering of their own, under "/address_books/id<n>".
    number = 0;
    for (const auto& book : books)
    {
        const int32_t id = book->GetId();
        ConfigWrapper::WriteLong(file, Format1("/address_books/id%d", ++number), id);
        ConfigWrapper::WriteString(file, Format1("/address_books/address_book%d/name", id), book->GetName());
        ConfigWrapper::WriteString(file, Format1("/address_books/address_book%d/file", id), book->GetFile());
    }
}

bool ConfigIniFile::IsWriteProtected() const
{
    // PathExists does not follow links, so a dangling link at the path counts as existing; access
    // does follow it, fails, and the result is write-protected.
    if (PathExists(path_))
    {
        // The file is replaced through a new file in the same folder: both must be writable.
        return access(path_.c_str(), W_OK) != 0 || access(dataDirectory_.c_str(), W_OK) != 0;
    }
    const std::string test = dataDirectory_ + "/test";
    // With no file to ask about, creating a folder is the test of whether the data directory takes
    // new entries; it is removed again at once.
    if (mkdir(test.c_str(), 0700) == 0)
    {
        rmdir(test.c_str());
        return false;
    }
    // An entry named "test" that already stands there proves nothing about write access, so the
    // directory's permissions decide. Any other error, such as a missing data directory, counts as
    // write-protected.
    if (errno == EEXIST)
        return access(dataDirectory_.c_str(), W_OK) != 0;
    return true;
}

bool ConfigIniFile::Flush()
{
    return file_->Flush();
}
