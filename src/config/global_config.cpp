// GlobalConfig: config.ini, the profile and address-book lists, start-up profile choice and profile switch.
#include "config/global_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/file/data_directory.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/config_events.h"
#include "config/config_wrapper.h"
#include "config/damaged_file.h"
#include "config/deferred_writer.h"
#include "config/product_constants.h"
#include "config/start_flags.h"
#include "languages/service/language.h"
#include "mods/network/network_events.h"

namespace
{

GlobalConfig* instance = nullptr;
GlobalConfigUi defaultUi;
GlobalConfigUi* installedUi = nullptr;

// Keys of config.ini.
const char* const kHistoryGroup = "/conference_history/files";
const char* const kProfileNumberKey = "/profile_number";
const char* const kAskForProfileKey = "/ask_for_profile_on_startup";
const char* const kActiveProfileKey = "/active_profile";
const char* const kAddressBookNumberKey = "/address_books/address_book_number";

// More records than this in one config.ini are not ours; the rest is ignored.
constexpr int32_t kMaxRecords = 1024;

const char kEmptyAddressBook[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addressbook/>\n";

std::string Format1(const char* format, int32_t number)
{
    char text[128];
    snprintf(text, sizeof text, format, number);
    return text;
}

std::string TrimTrailing(const std::string& text)
{
    size_t end = text.find_last_not_of(" \t\r\n\f\v");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Makes the ids of a freshly read list unique, since the keys of a record are named after
// its id and a save would write one record over another of the same id, losing it. A record
// listed twice (the same id and contents) is read once; another record with a taken id, or
// with no valid (positive) id when positiveOnly is set, gets the smallest id that no record
// of the file names. what names the kind in the log.
template <typename Record, typename Same>
void MakeIdsUnique(std::vector<std::unique_ptr<Record>>& records, bool positiveOnly, Same same,
                   const char* what)
{
    std::set<int32_t> named;
    for (const auto& record : records)
    {
        named.insert(record->GetId());
    }
    std::map<int32_t, const Record*> given;
    std::vector<std::unique_ptr<Record>> kept;
    int32_t next = 1;
    for (auto& record : records)
    {
        const int32_t id = record->GetId();
        const auto earlier = given.find(id);
        if (earlier != given.end() && same(*earlier->second, *record))
        {
            DEBUG_ERROR("%s \"%s\" (id %d) is listed twice in config.ini; it is read once", what,
                        LogSafeText(record->GetName(), 64).c_str(), id);
            continue;
        }
        if (earlier == given.end() && (id > 0 || !positiveOnly))
        {
            given[id] = record.get();
            kept.push_back(std::move(record));
            continue;
        }
        while (named.count(next) != 0 || given.count(next) != 0)
        {
            ++next;
        }
        DEBUG_ERROR("%s \"%s\" of config.ini has the id %d, which %s; it gets the id %d", what,
                    LogSafeText(record->GetName(), 64).c_str(), id,
                    earlier != given.end() ? "an earlier one has" : "is no valid id", next);
        record->SetId(next);
        given[next] = record.get();
        kept.push_back(std::move(record));
    }
    records.swap(kept);
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Puts the value in place of the first "%s" of a translated text.
std::string ReplaceFirstPlaceholder(const std::string& text, const std::string& value)
{
    size_t at = text.find("%s");
    if (at == std::string::npos)
    {
        return text;
    }
    return text.substr(0, at) + value + text.substr(at + 2);
}

// The first "<base><k>", k = 1, 2, ..., that no record has as its name (exact comparison).
template <class Record>
std::string FirstFreeName(const std::vector<std::unique_ptr<Record>>& records, const std::string& base)
{
    for (int32_t k = 1;; ++k)
    {
        const std::string candidate = base + std::to_string(k);
        bool used = std::any_of(records.begin(), records.end(),
                                [&](const std::unique_ptr<Record>& record)
                                { return record->GetName() == candidate; });
        if (!used)
        {
            return candidate;
        }
    }
}

// The first file "<format with n>", n = first, first + 1, ..., that does not exist below folder.
std::string FirstFreeFile(const std::string& folder, const char* format, int32_t first)
{
    for (int32_t n = first;; ++n)
    {
        const std::string candidate = Format1(format, n);
        if (!PathExists(folder + candidate))
        {
            return candidate;
        }
    }
}

void Dispatch(Event* event)
{
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(event));
}

std::string Translate(const char* key)
{
    return GlobalConfig::GetUi()->Translate(key);
}

} // namespace

std::string GlobalConfigUi::Translate(const std::string& key)
{
    return Language::GetInstance()->Translate(key);
}

void GlobalConfigUi::SetLanguage(int index)
{
    Language::GetInstance()->SetLanguage(index);
}

void GlobalConfigUi::ShowMessage(const std::string& caption, const std::string& message, MessageIcon icon)
{
    DEBUG_INFO("message (%d) %s: %s", static_cast<int>(icon), LogSafeText(caption).c_str(),
               LogSafeText(message, 512).c_str());
}

// Records -----------------------------------------------------------------------------

Profile::Profile(const std::string& file, const std::string& name, int32_t id, int32_t addressBookId)
    : id_(id), name_(TrimTrailing(name)), file_(TrimTrailing(file)), addressBookId_(addressBookId)
{
}

void Profile::SetName(const std::string& name)
{
    name_ = TrimTrailing(name);
}
void Profile::SetFile(const std::string& file)
{
    file_ = TrimTrailing(file);
}

AddressBook::AddressBook(int32_t id, const std::string& name, const std::string& file)
    : file_(file), name_(name), id_(id)
{
}

// Instance ----------------------------------------------------------------------------

GlobalConfig* GlobalConfig::GetInstance()
{
    if (instance == nullptr)
    {
        instance = new GlobalConfig();
    }
    return instance;
}

void GlobalConfig::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

void GlobalConfig::SetUi(GlobalConfigUi* ui)
{
    installedUi = ui;
}

GlobalConfigUi* GlobalConfig::GetUi()
{
    return installedUi != nullptr ? installedUi : &defaultUi;
}

GlobalConfig::GlobalConfig()
    : writer_(std::make_unique<DeferredWriter>([this] { WritePending(); },
                                               std::chrono::milliseconds(Config::kWriteDelayMs)))
{
    dataDirectory_ = Config::GetDataDirectory();
    configFilePath_ = dataDirectory_ + "/config.ini";
    ConfigWrapper::OpenResult opened = ConfigWrapper::OpenResult::Missing;
    file_ = ConfigWrapper::Open(configFilePath_, &opened);
    WatchFile();
    fileExisted_ = opened != ConfigWrapper::OpenResult::Missing;
    fileUnreadable_ = opened == ConfigWrapper::OpenResult::Unreadable;
    buildNumber_ = static_cast<int32_t>(std::stol(kBuildNumberText));
}

void GlobalConfig::WatchFile()
{
    DeferredWriter* writer = writer_.get();
    file_->SetChangeHandler([writer] { writer->Schedule(); });
}

GlobalConfig::~GlobalConfig()
{
    writer_->Stop(false); // what it would write, the flush below writes
    profiles_.clear();
    addressBooks_.clear();
    file_.reset(); // flushes pending key writes
}

// Reading config.ini --------------------------------------------------------------------

// Reads the history and, when the four top keys are there, the records. Returns whether
// config.ini counts as present.
bool GlobalConfig::ReadConfigIni()
{
    conferenceHistory_.Load(*file_, kHistoryGroup);
    ConfigWrapper& file = *file_;
    if (!file.HasEntryKey(kProfileNumberKey) || !file.HasEntryKey(kAskForProfileKey) ||
        !file.HasEntryKey(kActiveProfileKey) || !file.HasEntryKey(kAddressBookNumberKey))
    {
        return false;
    }
    if (!file.ReadInt32(kProfileNumberKey, &profileNumber_))
    {
        profileNumber_ = 1;
    }
    if (!file.ReadBool(kAskForProfileKey, &askForProfile_))
    {
        askForProfile_ = true;
    }
    if (!file.ReadInt32(kActiveProfileKey, &activeProfileId_))
    {
        activeProfileId_ = 1;
    }
    int32_t bookNumber = 0;
    if (!file.ReadInt32(kAddressBookNumberKey, &bookNumber))
    {
        bookNumber = 0;
    }
    if (profileNumber_ > kMaxRecords || bookNumber > kMaxRecords)
    {
        DEBUG_ERROR("config.ini counts %d profiles and %d address books; only %d of each are read",
                    profileNumber_, bookNumber, kMaxRecords);
    }

    ReadProfiles();
    ReadAddressBooks(bookNumber);
    return true;
}

// The profile records: one per "/id<n>" of the counted ones, each confined to the data
// directory; repeated ids are made unique.
void GlobalConfig::ReadProfiles()
{
    std::vector<std::unique_ptr<Profile>> profiles;
    for (int32_t n = 1; n <= std::min(profileNumber_, kMaxRecords); ++n)
    {
        std::unique_ptr<Profile> profile = ReadProfileRecord(n);
        if (profile)
        {
            profiles.push_back(std::move(profile));
        }
    }
    MakeIdsUnique(
        profiles, true,
        [](const Profile& a, const Profile& b)
        {
            return a.GetName() == b.GetName() && a.GetFile() == b.GetFile() &&
                   a.GetAddressBookId() == b.GetAddressBookId();
        },
        "the profile");
    for (auto& profile : profiles)
    {
        AddProfile(profile.release());
    }
    if (activeProfileId_ == -1 && !profiles_.empty())
    {
        activeProfileId_ = profiles_.front()->GetId();
    }
}

// The profile record of the n-th "/id<n>"; null when there is none or it is left out (it names
// no settings file or one outside the data directory: then it is logged and listed as skipped).
std::unique_ptr<Profile> GlobalConfig::ReadProfileRecord(int32_t n)
{
    ConfigWrapper& file = *file_;
    int32_t id = 1;
    const std::string idKey = Format1("/id%d", n);
    if (!file.HasEntryKey(idKey))
    {
        return nullptr;
    }
    file.ReadInt32(idKey, &id);
    std::string name;
    std::string path;
    int32_t storedId = -1;
    int32_t bookId = -1;
    file.ReadText(Format1("/profile%d/profile_name", id), &name);
    const bool hasFile = file.ReadText(Format1("/profile%d/file", id), &path);
    file.ReadInt32(Format1("/profile%d/id", id), &storedId);
    file.ReadInt32(Format1("/profile%d/address_book_id", storedId), &bookId);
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
    {
        return profile;
    }
    DEBUG_ERROR("profile %d of config.ini (\"%s\", file \"%s\") %s; it is left out", n,
                LogSafeText(profile->GetName(), 64).c_str(), LogSafeText(profile->GetFile(), 128).c_str(),
                refusal);
    skippedProfiles_.push_back(profile->GetName().empty() ? Format1("#%d", n) : profile->GetName());
    return nullptr;
}

// The address book records: one per "/address_books/id<n>" of the counted ones, each
// confined to the data directory; repeated ids are made unique.
void GlobalConfig::ReadAddressBooks(int32_t bookNumber)
{
    ConfigWrapper& file = *file_;
    std::vector<std::unique_ptr<AddressBook>> books;
    for (int32_t n = 1; n <= std::min(bookNumber, kMaxRecords); ++n)
    {
        const std::string idKey = Format1("/address_books/id%d", n);
        if (!file.HasEntryKey(idKey))
        {
            continue;
        }
        int32_t id = 1;
        file.ReadInt32(idKey, &id);
        std::string name;
        std::string path;
        file.ReadText(Format1("/address_books/address_book%d/name", id), &name);
        file.ReadText(Format1("/address_books/address_book%d/file", id), &path);
        if (!IsAddressBookFile(path))
        {
            DEBUG_ERROR("address book %d of config.ini %s (\"%s\"); it is left out", n,
                        path.empty() ? "names no file" : "names a file that is not an address book's",
                        LogSafeText(path, 128).c_str());
            continue;
        }
        books.emplace_back(new AddressBook(id, name, path));
    }
    MakeIdsUnique(
        books, false,
        [](const AddressBook& a, const AddressBook& b)
        { return a.GetName() == b.GetName() && a.GetFile() == b.GetFile(); },
        "the address book");
    for (auto& book : books)
    {
        AddAddressBook(book.release());
    }
}

bool GlobalConfig::IsAddressBookFile(const std::string& file)
{
    static const std::string kFolderAndBase = "/contacts/addressbook";
    static const std::string kExtension = ".xml";
    if (file.size() < kFolderAndBase.size() + kExtension.size() ||
        file.compare(0, kFolderAndBase.size(), kFolderAndBase) != 0 ||
        file.compare(file.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    {
        return false;
    }
    const std::string number =
        file.substr(kFolderAndBase.size(), file.size() - kFolderAndBase.size() - kExtension.size());
    // No number (the first book), or up to nine digits without a leading zero.
    return number.empty() ||
           (number.size() <= 9 && number[0] != '0' &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// Start-up ------------------------------------------------------------------------------

bool GlobalConfig::Load()
{
    SharedObjectLocker lock(this);
    bool present = !fileUnreadable_ && ReadConfigIni();
    if (!present && fileExisted_)
    {
        // Unreadable, or lacking its top keys: keep it for the user instead of hiding the
        // profiles it may name behind a first start.
        if (kioskMode)
        {
            DEBUG_ERROR(
                "config.ini cannot be used; kiosk mode starts with a new profile and changes no file");
        }
        else
        {
            static const DamagedFileNotice kNotice = {
                "Damaged configuration", "The configuration file cannot be read:",
                "The configuration file could not be read and was moved to:",
                "config.ini could not be read and was moved to"};
            // A link is never followed: the link itself goes aside, what it points to stays
            // as it is, and the start goes on as after any unreadable config.ini.
            static const DamagedFileNotice kLinkNotice = {
                "Damaged configuration", "The configuration file cannot be read:",
                "The configuration file is a link, which is not followed; the link was moved to:",
                "config.ini is a symbolic link, which is not followed; the link was moved to"};
            struct stat info;
            const bool link = lstat(configFilePath_.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
            if (KeepDamagedFileAside(configFilePath_, link ? kLinkNotice : kNotice, link).empty())
            {
                noProfile_ = true;
                return false;
            }
        }
        profiles_.clear();
        addressBooks_.clear();
        conferenceHistory_ = FileHistory();
        askForProfile_ = true;
        activeProfileId_ = 1;
        profileNumber_ = 1;
        ConfigWrapper::OpenResult opened = ConfigWrapper::OpenResult::Missing;
        file_.reset();
        file_ = ConfigWrapper::Open(configFilePath_, &opened);
        WatchFile();
        fileExisted_ = false;
        fileUnreadable_ = false;
    }
    if (!present)
    {
        MakeFirstProfile();
    }
    else if (!skippedProfiles_.empty())
    {
        std::string names;
        for (const std::string& name : skippedProfiles_)
        {
            names += "\n" + name;
        }
        GetUi()->ShowMessage(Translate("Damaged configuration"),
                             Translate("These profiles of the configuration file cannot be used and are "
                                       "left out:") +
                                 names,
                             GlobalConfigUi::IconWarning);
        if (profiles_.empty())
        {
            MakeReplacementProfile();
        }
    }
    if (askForProfile_ && !updateHandOver_ && !updateTarget_ && !kioskMode && GetUi()->CanSelectProfile())
    {
        return SelectStartupProfile();
    }
    return SelectOrTakeProfile();
}

// The first start: one address book and one profile on the fixed first file names.
void GlobalConfig::MakeFirstProfile()
{
    if (!kioskMode)
    {
        CreateDirectories(dataDirectory_ + "/contacts");
    }
    AddressBook* book =
        new AddressBook(GetNextAddressBookId(), Translate("Address book") + "1", FirstAddressBookFile);
    AddAddressBook(book);
    Profile* profile = CreateProfile();
    profile->SetName(Translate("Profile") + "1");
    profile->SetAddressBookId(book->GetId());
    AddProfile(profile);
    activeProfileId_ = profile->GetId();
    profile->SetFile(FirstProfileFile);
    const std::string settings = dataDirectory_ + FirstProfileFile;
    if (!kioskMode && !PathExists(settings))
    {
        int fd = open(settings.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            DEBUG_ERROR("cannot create %s: %s", LogSafeText(settings).c_str(), strerror(errno));
        }
        else
        {
            close(fd);
        }
    }
    updateHandOver_ = false;
}

// When config.ini names no usable profile: a new one, so that the client still starts.
void GlobalConfig::MakeReplacementProfile()
{
    Profile* profile = CreateProfile();
    AddProfile(profile);
    activeProfileId_ = profile->GetId();
    const std::string settings = dataDirectory_ + profile->GetFile();
    DEBUG_ERROR("config.ini names no usable profile; the new profile %d (%s) is used", profile->GetId(),
                LogSafeText(settings).c_str());
    if (!kioskMode)
    {
        int fd = open(settings.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
        {
            DEBUG_ERROR("cannot create %s: %s", LogSafeText(settings).c_str(), strerror(errno));
        }
        else
        {
            close(fd);
        }
    }
}

// Steps after the question: the stored active profile, else the first one.
bool GlobalConfig::SelectOrTakeProfile()
{
    if (activeProfileId_ == -1)
    {
        return true;
    }
    Profile* profile = FindProfile(activeProfileId_);
    if (profile == nullptr)
    {
        if (profiles_.empty())
        {
            GetUi()->ShowMessage(Translate("No profile edited"),
                                 Translate("There is no profile edited.\n\nVORLAN is terminating now."),
                                 GlobalConfigUi::IconError);
            noProfile_ = true;
            return false;
        }
        profile = profiles_.front().get();
        activeProfileId_ = profile->GetId();
    }
    if (FindAddressBook(profile->GetAddressBookId()) == nullptr)
    {
        AddressBook* book = nullptr;
        if (!addressBooks_.empty())
        {
            book = addressBooks_.front().get();
        }
        else
        {
            book = CreateAddressBook();
            AddAddressBook(book);
        }
        profile->SetAddressBookId(book->GetId());
    }
    return SwitchProfile(activeProfileId_);
}

bool GlobalConfig::SelectStartupProfile()
{
    SharedObjectLocker lock(this);
    while (true)
    {
        int result = GetUi()->SelectProfile();
        if (result == GlobalConfigUi::SelectionCancelled)
        {
            noProfile_ = true;
            return false;
        }
        if (result == GlobalConfigUi::SelectionSwitched)
        {
            return true;
        }
        if (result != GlobalConfigUi::SelectionNewProfile)
        {
            continue;
        }
        if (profiles_.empty())
        {
            noProfile_ = true;
            return false;
        }
        const int32_t id = profiles_.back()->GetId();
        SwitchProfile(id);
        Config* config = Config::GetInstance();
        if (!config->GetWizardStarted())
        {
            continue;
        }
        config->CreateOwnUserInfo();
        config->SetDefaults();
        if (GetUi()->RunConfigWizard())
        {
            return true;
        }
        config->CreateOwnUserInfo();
        config->SetDefaults();
        RemoveProfile(id);
    }
}

std::string GlobalConfig::ProfileSettingsPath(const Profile& profile) const
{
    if (!IsConfinedRelativePath(profile.GetFile()))
    {
        DEBUG_ERROR("profile %d names a settings file outside the data directory; it is not loaded",
                    profile.GetId());
        return std::string();
    }
    return dataDirectory_ + profile.GetFile();
}

bool GlobalConfig::SwitchProfile(int32_t id)
{
    SharedObjectLocker lock(this);
    Profile* profile = FindProfile(id);
    if (profile == nullptr)
    {
        return false;
    }
    const std::string settings = ProfileSettingsPath(*profile);
    // In kiosk mode no file may be made, so a missing settings file runs on built-in values.
    // Anything else at the path (a link, a pipe, a folder) is refused by the load, which
    // tells the user.
    if (settings.empty() || (!PathExists(settings) && !kioskMode))
    {
        GetUi()->ShowMessage(
            Translate("File does not exist"),
            ReplaceFirstPlaceholder(
                Translate("Cannot load profile %s because its\nfile does not exist on this system."),
                profile->GetName()),
            GlobalConfigUi::IconError);
        return SelectStartupProfile();
    }
    const int32_t addressBookId = profile->GetAddressBookId();
    Dispatch(new ProfileShutdownEvent());
    Dispatch(new CloseNetworkSocketEvent());
    activeProfileId_ = id;
    ConfigWrapper::WriteLong(file_.get(), kActiveProfileKey, id);
    LoadProfileSettings(id);
    SetActiveAddressBook(addressBookId);
    Config* config = Config::GetInstance();
    const int32_t wizardPage = config->GetWizardPageIndex();
    if (!(config->GetWizardStarted() && (wizardPage == 0 || wizardPage == 1)))
    {
        Dispatch(OpenNetworkSocketEvent::ForPort(config->GetNetworkDefaultPort()));
    }
    Dispatch(new ProfileStartupEvent());
    Dispatch(new SetPerformanceLevelEvent(config->GetGeneralPerformanceLevel()));
    NotifyValue(Aspect::ProfileSwitched, 0);
    return true;
}

void GlobalConfig::LoadProfileSettings(int32_t id)
{
    SharedObjectLocker lock(this);
    Profile* profile = FindProfile(id);
    if (profile == nullptr)
    {
        return;
    }
    const std::string settings = ProfileSettingsPath(*profile);
    if (!settings.empty())
    {
        Config::GetInstance()->Load(settings);
    }
}

void GlobalConfig::SetUpdateHandOver(bool updateTarget)
{
    SharedObjectLocker lock(this);
    updateHandOver_ = true;
    if (updateTarget)
    {
        updateTarget_ = true;
    }
}

// Simple queries -------------------------------------------------------------------------

bool GlobalConfig::GetAskForProfileOnStartup()
{
    SharedObjectLocker lock(this);
    return askForProfile_;
}

void GlobalConfig::SetAskForProfileOnStartup(bool ask)
{
    SharedObjectLocker lock(this);
    askForProfile_ = ask;
    ConfigWrapper::WriteBool(file_.get(), kAskForProfileKey, ask);
}

int32_t GlobalConfig::GetProfileCount()
{
    SharedObjectLocker lock(this);
    return static_cast<int32_t>(profiles_.size());
}

Profile* GlobalConfig::GetProfile(int32_t index)
{
    SharedObjectLocker lock(this);
    if (index < 0 || index >= static_cast<int32_t>(profiles_.size()))
    {
        return nullptr;
    }
    return profiles_[static_cast<size_t>(index)].get();
}

Profile* GlobalConfig::FindProfile(int32_t id)
{
    SharedObjectLocker lock(this);
    for (auto& profile : profiles_)
    {
        if (profile->GetId() == id)
        {
            return profile.get();
        }
    }
    return nullptr;
}

int32_t GlobalConfig::GetActiveProfileId()
{
    SharedObjectLocker lock(this);
    return activeProfileId_;
}

Profile* GlobalConfig::GetActiveProfile()
{
    return FindProfile(GetActiveProfileId());
}

std::string GlobalConfig::GetProfileDisplayName(int32_t id)
{
    SharedObjectLocker lock(this);
    Profile* profile = FindProfile(id);
    if (profile == nullptr)
    {
        return std::string();
    }
    AddressBook* book = FindAddressBook(profile->GetAddressBookId());
    if (book == nullptr)
    {
        return profile->GetName();
    }
    return profile->GetName() + " (" + book->GetName() + ")";
}

int32_t GlobalConfig::GetAddressBookCount()
{
    SharedObjectLocker lock(this);
    return static_cast<int32_t>(addressBooks_.size());
}

AddressBook* GlobalConfig::GetAddressBook(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(addressBooks_.size()))
    {
        return nullptr;
    }
    return addressBooks_[static_cast<size_t>(index)].get();
}

AddressBook* GlobalConfig::FindAddressBook(int32_t id)
{
    SharedObjectLocker lock(this);
    for (auto& book : addressBooks_)
    {
        if (book->GetId() == id)
        {
            return book.get();
        }
    }
    return nullptr;
}

int32_t GlobalConfig::GetAddressBookIndex(int32_t id)
{
    SharedObjectLocker lock(this);
    for (size_t index = 0; index < addressBooks_.size(); ++index)
    {
        if (addressBooks_[index]->GetId() == id)
        {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

int32_t GlobalConfig::GetActiveAddressBookId()
{
    SharedObjectLocker lock(this);
    return activeAddressBookId_;
}

FileHistory* GlobalConfig::GetConferenceHistory()
{
    return &conferenceHistory_;
}

int32_t GlobalConfig::GetBuildNumber()
{
    return buildNumber_;
}

bool GlobalConfig::SaveProfile()
{
    SharedObjectLocker lock(this);
    return Config::GetInstance()->Save();
}

void GlobalConfig::SetProfileNumber(int32_t number)
{
    SharedObjectLocker lock(this);
    profileNumber_ = number;
    ConfigWrapper::WriteLong(file_.get(), kProfileNumberKey, number);
}

// Ids and names ----------------------------------------------------------------------------

bool GlobalConfig::IsProfileIdUsed(int32_t id)
{
    return FindProfile(id) != nullptr;
}

bool GlobalConfig::IsAddressBookIdUsed(int32_t id)
{
    return FindAddressBook(id) != nullptr;
}

int32_t GlobalConfig::GetNextProfileId()
{
    SharedObjectLocker lock(this);
    int32_t id = 1;
    while (IsProfileIdUsed(id))
    {
        ++id;
    }
    return id;
}

int32_t GlobalConfig::GetNextAddressBookId()
{
    SharedObjectLocker lock(this);
    int32_t id = 1;
    while (IsAddressBookIdUsed(id))
    {
        ++id;
    }
    return id;
}

std::string GlobalConfig::GenerateProfileName()
{
    SharedObjectLocker lock(this);
    return FirstFreeName(profiles_, Translate("Profile"));
}

std::string GlobalConfig::GenerateAddressBookName()
{
    SharedObjectLocker lock(this);
    return FirstFreeName(addressBooks_, Translate("Address book"));
}

// Profiles -------------------------------------------------------------------------------

Profile* GlobalConfig::CreateProfile()
{
    SharedObjectLocker lock(this);
    const int32_t id = GetNextProfileId();
    Profile* profile = new Profile();
    profile->SetName(GenerateProfileName());
    profile->SetId(id);
    if (!kioskMode)
    {
        CreateDirectories(dataDirectory_ + "/profile");
    }
    profile->SetFile(FirstFreeFile(dataDirectory_, "/profile/profile%d.ini", id));
    return profile;
}

void GlobalConfig::AddProfile(Profile* profile)
{
    SharedObjectLocker lock(this);
    if (profile == nullptr)
    {
        return;
    }
    profiles_.emplace_back(profile);
    NotifyValue(Aspect::ProfileAdded, profile->GetId());
}

void GlobalConfig::EditProfile(int32_t id, const std::string& name, int32_t addressBookId)
{
    SharedObjectLocker lock(this);
    Profile* profile = FindProfile(id);
    if (profile == nullptr)
    {
        return;
    }
    profile->SetName(name);
    if (addressBookId != profile->GetAddressBookId())
    {
        if (id == activeProfileId_)
        {
            GetUi()->SaveAddressBook();
            SetActiveAddressBook(addressBookId);
        }
        profile->SetAddressBookId(addressBookId);
    }
    Save();
    NotifyValue(Aspect::ProfileEdited, id);
}

bool GlobalConfig::RemoveProfile(int32_t id)
{
    SharedObjectLocker lock(this);
    auto found =
        std::find_if(profiles_.begin(), profiles_.end(),
                     [id](const std::unique_ptr<Profile>& profile) { return profile->GetId() == id; });
    if (found == profiles_.end())
    {
        return false;
    }
    const std::string file = (*found)->GetFile();
    profiles_.erase(found);
    SetProfileNumber(static_cast<int32_t>(profiles_.size()));
    if (!kioskMode && IsConfinedRelativePath(file))
    {
        Config::GetInstance()->DiscardFile(dataDirectory_ + file);
        unlink((dataDirectory_ + file).c_str()); // a file that is already gone is fine
    }
    Save();
    NotifyValue(Aspect::ProfileRemoved, id);
    return true;
}

// Address books ----------------------------------------------------------------------------

AddressBook* GlobalConfig::CreateAddressBook()
{
    SharedObjectLocker lock(this);
    const int32_t id = GetNextAddressBookId();
    AddressBook* book = new AddressBook();
    book->SetName(GenerateAddressBookName());
    book->SetId(id);
    if (!kioskMode)
    {
        CreateDirectories(dataDirectory_ + "/contacts");
    }
    book->SetFile(FirstFreeFile(dataDirectory_, "/contacts/addressbook%d.xml", id));
    if (!kioskMode)
    {
        WriteFileAtomically(dataDirectory_ + book->GetFile(), kEmptyAddressBook);
    }
    return book;
}

void GlobalConfig::AddAddressBook(AddressBook* book)
{
    SharedObjectLocker lock(this);
    if (book == nullptr)
    {
        return;
    }
    addressBooks_.emplace_back(book);
    NotifyValue(Aspect::AddressBookAdded, book->GetId());
}

void GlobalConfig::RenameAddressBook(int32_t id, const std::string& name)
{
    AddressBook* book = FindAddressBook(id);
    if (book == nullptr)
    {
        return;
    }
    book->SetName(name);
    NotifyValue(Aspect::AddressBookRenamed, id);
}

bool GlobalConfig::RemoveAddressBook(int32_t id)
{
    SharedObjectLocker lock(this);
    auto found = std::find_if(addressBooks_.begin(), addressBooks_.end(),
                              [id](const std::unique_ptr<AddressBook>& book) { return book->GetId() == id; });
    if (found == addressBooks_.end())
    {
        return false;
    }
    const std::string file = (*found)->GetFile();
    addressBooks_.erase(found);
    if (!kioskMode && IsAddressBookFile(file))
    {
        unlink((dataDirectory_ + file).c_str()); // a file that is already gone is fine
    }
    AddressBook* replacement = nullptr;
    for (auto& profile : profiles_)
    {
        if (profile->GetAddressBookId() != id)
        {
            continue;
        }
        if (replacement == nullptr)
        {
            replacement = CreateAddressBook();
            AddAddressBook(replacement);
        }
        profile->SetAddressBookId(replacement->GetId());
        if (profile->GetId() == activeProfileId_)
        {
            SetActiveAddressBook(replacement->GetId());
        }
    }
    Save();
    NotifyValue(Aspect::AddressBookRemoved, id);
    return true;
}

void GlobalConfig::SetActiveAddressBook(int32_t id)
{
    SharedObjectLocker lock(this);
    activeAddressBookId_ = id;
    AddressBook* book = FindAddressBook(id);
    if (book == nullptr)
    {
        return;
    }
    if (IsAddressBookFile(book->GetFile()))
    {
        GetUi()->LoadAddressBook(dataDirectory_ + book->GetFile());
    }
    NotifyValue(Aspect::AddressBookActive, 0);
}

// Files ----------------------------------------------------------------------------------------

bool GlobalConfig::IsWriteProtected()
{
    SharedObjectLocker lock(this);
    if (PathExists(configFilePath_))
    {
        // The file is replaced through a new file in the same folder: both must be writable.
        return access(configFilePath_.c_str(), W_OK) != 0 || access(dataDirectory_.c_str(), W_OK) != 0;
    }
    const std::string test = dataDirectory_ + "/test";
    if (mkdir(test.c_str(), 0700) == 0)
    {
        rmdir(test.c_str());
        return false;
    }
    if (errno == EEXIST)
    {
        return access(dataDirectory_.c_str(), W_OK) != 0;
    }
    return true;
}

bool GlobalConfig::Save()
{
    SharedObjectLocker lock(this);
    if (IsWriteProtected())
    {
        if (!closing_)
        {
            GetUi()->ShowMessage(
                Translate("Active write-protection"),
                Translate("VORLAN Application directory is write-protected.\nConfiguration data "
                          "will be lost."),
                GlobalConfigUi::IconInformation);
        }
        return false;
    }
    WriteRecords();
    return file_->Flush();
}

void GlobalConfig::SaveSoon()
{
    writer_->Schedule();
}

bool GlobalConfig::FlushPendingWrites()
{
    writer_->Flush();
    return true;
}

void GlobalConfig::WritePending()
{
    ConfigWrapper::Snapshot snapshot;
    {
        SharedObjectLocker lock(this);
        // Nothing before the records are known (an unreadable file waits to be moved aside),
        // and nothing into a folder the user may not write (Save tells the user of it).
        if (kioskMode || fileUnreadable_ || profiles_.empty() || IsWriteProtected())
        {
            return;
        }
        WriteRecords();
        if (!file_->TakeSnapshot(&snapshot))
        {
            return;
        }
    }
    if (!ConfigWrapper::WriteSnapshot(snapshot))
    {
        SharedObjectLocker lock(this);
        file_->MarkChanged();
    }
}

void GlobalConfig::WriteRecords()
{
    ConfigWrapper* file = file_.get();
    conferenceHistory_.Save(file, kHistoryGroup);
    ConfigWrapper::WriteLong(file, kProfileNumberKey, static_cast<long>(profiles_.size()));
    ConfigWrapper::WriteBool(file, kAskForProfileKey, askForProfile_);
    ConfigWrapper::WriteLong(file, kActiveProfileKey, activeProfileId_);
    ConfigWrapper::WriteLong(file, kAddressBookNumberKey, static_cast<long>(addressBooks_.size()));
    for (size_t index = 0; index < profiles_.size(); ++index)
    {
        const Profile& profile = *profiles_[index];
        const int32_t id = profile.GetId();
        ConfigWrapper::WriteLong(file, Format1("/id%d", static_cast<int32_t>(index + 1)), id);
        ConfigWrapper::WriteString(file, Format1("/profile%d/profile_name", id), profile.GetName());
        ConfigWrapper::WriteString(file, Format1("/profile%d/file", id), profile.GetFile());
        ConfigWrapper::WriteLong(file, Format1("/profile%d/id", id), id);
        ConfigWrapper::WriteLong(file, Format1("/profile%d/address_book_id", id), profile.GetAddressBookId());
    }
    for (size_t index = 0; index < addressBooks_.size(); ++index)
    {
        const AddressBook& book = *addressBooks_[index];
        const int32_t id = book.GetId();
        ConfigWrapper::WriteLong(file, Format1("/address_books/id%d", static_cast<int32_t>(index + 1)), id);
        ConfigWrapper::WriteString(file, Format1("/address_books/address_book%d/name", id), book.GetName());
        ConfigWrapper::WriteString(file, Format1("/address_books/address_book%d/file", id), book.GetFile());
    }
}

void GlobalConfig::SetClosing(bool closing)
{
    SharedObjectLocker lock(this);
    closing_ = closing;
    if (Save() && !noProfile_)
    {
        Config::GetInstance()->Save();
    }
}
