// GlobalConfig: the profile switch and the start-up over its parts (config.ini, the lists, the choice).
#include "config/global_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/file/data_directory.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/config_events.h"
#include "config/config_file_text.h"
#include "config/config_ini_file.h"
#include "config/damaged_file.h"
#include "config/deferred_writer.h"
#include "config/product_constants.h"
#include "config/safe_file.h"
#include "config/start_flags.h"
#include "languages/service/language.h"
#include "mods/network/network_events.h"

namespace
{

// Brings up a profile at start, switches between profiles, and keeps the records in memory in step
// with config.ini. Load reads the file, fills in what is absent, then asks for a profile or takes
// one, and both ways lead to SwitchProfile. Changed records reach the disk through WriteRecords,
// called by Save on the calling thread or by WritePending on the writer thread. The lock is
// recursive because these methods call each other while holding it. Messages and questions go
// through GetUi, which falls back to this object when no UI is installed.
GlobalConfigUi defaultUi;
GlobalConfigUi* installedUi = nullptr;

const char kEmptyAddressBook[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addressbook/>\n";

using config_file_text::Format1;
using config_file_text::PathExists;

// Puts the value in place of the first "%s" of a translated text.
std::string ReplaceFirstPlaceholder(const std::string& text, const std::string& value)
{
    // Only the first placeholder is filled, and the inserted value is not searched again, so a
    // name that itself holds "%s" stays as it is. A translation without the placeholder comes back
    // unchanged.
    size_t at = text.find("%s");
    if (at == std::string::npos)
    {
        return text;
    }
    return text.substr(0, at) + value + text.substr(at + 2);
}

// The first file "<format with n>", n = first, first + 1, ..., that does not exist below folder.
std::string FirstFreeFile(const std::string& folder, const char* format, int32_t first)
{
    // There is no upper limit; the loop ends at the first gap. With first = 3 and files 3 and 4
    // present, the name with 5 is returned, so a file's number can differ from the record's id.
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
    // Without an installed UI a message only goes to the log, so nothing waits for a user to
    // answer.
    DEBUG_INFO("message (%d) %s: %s", static_cast<int>(icon), LogSafeText(caption).c_str(),
               LogSafeText(message, 512).c_str());
}

// Instance ----------------------------------------------------------------------------

GlobalConfig* GlobalConfig::GetInstance()
{
    return ContextMember<GlobalConfig>::Require();
}

void GlobalConfig::SetUi(GlobalConfigUi* ui)
{
    installedUi = ui;
}

GlobalConfigUi* GlobalConfig::GetUi()
{
    // Passing null to SetUi brings the defaults back, which is why callers use the result without
    // a check.
    return installedUi != nullptr ? installedUi : &defaultUi;
}

GlobalConfig::GlobalConfig()
    : writer_(std::make_unique<DeferredWriter>([this] { WritePending(); },
                                               std::chrono::milliseconds(Config::kWriteDelayMs)))
{
    dataDirectory_ = Config::GetDataDirectory();
    // The callback holds the writer itself, not this object. It stays valid because the destructor
    // resets file_ while writer_ still exists.
    DeferredWriter* writer = writer_.get();
    file_ = std::make_unique<ConfigIniFile>(dataDirectory_, [writer] { writer->Schedule(); });
    // std::stol throws when the text does not begin with a number, so the constant must stay
    // numeric.
    buildNumber_ = static_cast<int32_t>(std::stol(kBuildNumberText));
}

GlobalConfig::~GlobalConfig()
{
    // Comes first because WritePending uses file_ and the records released below. The lock must
    // not be held here, since a running WritePending needs it to finish. After this, a Schedule
    // call made by file_ does nothing.
    writer_->Stop(false); // what it would write, the flush below writes
    profiles_.Clear();
    addressBooks_.Clear();
    file_.reset(); // flushes pending key writes
}

// Reading config.ini --------------------------------------------------------------------

// Reads the history and, when the four top keys are there, the records (ids made unique).
// Returns whether config.ini counts as present.
bool GlobalConfig::ReadConfigIni()
{
    // The history is read before the header check, so it can be filled even when this method
    // returns false; SetDamagedFileAside empties it again.
    file_->ReadHistory(&conferenceHistory_);
    ConfigIniFile::Header header;
    if (!file_->ReadHeader(&header))
    {
        return false;
    }
    profileNumber_ = header.profileNumber;
    startupChoice_.SetAsk(header.askForProfile);
    activeProfileId_ = header.activeProfileId;

    ProfileList::Records profiles = file_->ReadProfiles(header.profileNumber, &skippedProfiles_);
    // Ids are made unique before the records are added, because profiles are looked up by id
    // afterwards and the active one is known by its id alone.
    ProfileList::MakeIdsUnique(profiles);
    for (auto& profile : profiles)
    {
        // release hands the record to the list, which owns it from here on; AddProfile also
        // notifies the observers for each one.
        AddProfile(profile.release());
    }
    // -1 stands for no stored active profile, and the first usable record takes its place. If the
    // list is empty, -1 stays.
    if (activeProfileId_ == -1 && !profiles_.Empty())
    {
        activeProfileId_ = profiles_.Front()->GetId();
    }
    AddressBookList::Records books = file_->ReadAddressBooks(header.bookNumber);
    AddressBookList::MakeIdsUnique(books);
    for (auto& book : books)
    {
        AddAddressBook(book.release());
    }
    return true;
}

// An unreadable config.ini, or one lacking its top keys, is kept for the user instead of hiding
// the profiles it may name behind a first start; the start then goes on as a first start. False
// when the file could not be moved aside (the start ends).
bool GlobalConfig::SetDamagedFileAside()
{
    if (kioskMode)
    {
        DEBUG_ERROR("config.ini cannot be used; kiosk mode starts with a new profile and changes no file");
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
        // lstat looks at the path itself where stat would follow a link. If the call fails, the
        // path is treated as an ordinary file.
        const bool link = lstat(file_->GetPath().c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        // An empty result means that the file is still in its place, and Load then gives up
        // instead of starting over it.
        if (KeepDamagedFileAside(file_->GetPath(), link ? kLinkNotice : kNotice, link).empty())
        {
            return false;
        }
    }
    // Whatever a partial read left behind is put back to first-start values, so MakeFirstProfile
    // does not add to half-read data.
    profiles_.Clear();
    addressBooks_.Clear();
    conferenceHistory_ = FileHistory();
    startupChoice_.SetAsk(true);
    activeProfileId_ = 1;
    profileNumber_ = 1;
    // Reopening follows the move, so that the file object meets the path as the move left it.
    file_->Reopen();
    return true;
}

void GlobalConfig::TellSkippedProfiles()
{
    std::string names;
    for (const std::string& name : skippedProfiles_)
    {
        // Each name brings its own leading line break, which puts the first one below the message
        // text too.
        names += "\n" + name;
    }
    GetUi()->ShowMessage(Translate("Damaged configuration"),
                         Translate("These profiles of the configuration file cannot be used and are "
                                   "left out:") +
                             names,
                         GlobalConfigUi::IconWarning);
}

// Start-up ------------------------------------------------------------------------------

bool GlobalConfig::Load()
{
    SharedObjectLocker lock(this);
    // First the reading, which asks nothing.
    const bool present = !file_->IsUnreadable() && ReadConfigIni();
    // Then what it found.
    if (!present && file_->Existed() && !SetDamagedFileAside())
    {
        // Remembered for SetClosing, which then leaves out saving the settings of a profile that
        // was never made active.
        noProfile_ = true;
        return false;
    }
    // Reached when config.ini did not exist, or when it did and SetDamagedFileAside has reset the
    // state.
    if (!present)
    {
        MakeFirstProfile();
    }
    else if (!skippedProfiles_.empty())
    {
        TellSkippedProfiles();
        // Skipped records alone are no reason for a new profile; one is made only when no usable
        // record is left.
        if (profiles_.Empty())
        {
            MakeReplacementProfile();
        }
    }
    // Then the question.
    if (startupChoice_.AsksAtStart(updateHandOver_, kioskMode) && GetUi()->CanSelectProfile())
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
    // The book comes before the profile, which needs its id.
    AddressBook* book =
        new AddressBook(GetNextAddressBookId(), Translate("Address book") + "1", FirstAddressBookFile);
    AddAddressBook(book);
    Profile* profile = CreateProfile();
    profile->SetName(Translate("Profile") + "1");
    profile->SetAddressBookId(book->GetId());
    AddProfile(profile);
    activeProfileId_ = profile->GetId();
    // Replaces the numbered name that CreateProfile picked with the fixed one. The pointer may
    // still be used after AddProfile because the list keeps the same record.
    profile->SetFile(FirstProfileFile);
    const std::string settings = dataDirectory_ + FirstProfileFile;
    // SwitchProfile refuses a missing settings file outside kiosk mode, so an empty one is made
    // here. A file left from earlier is kept with its content.
    if (!kioskMode && !PathExists(settings))
    {
        // O_EXCL makes the call fail if something has appeared at the path since the check, and
        // 0600 lets only the owner read the settings. A failure is just logged; SwitchProfile
        // later tells the user that the file is missing.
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
    // Done before Load passes updateHandOver_ to AsksAtStart, so the decision about the question
    // sees the result.
    updateHandOver_.EndWithFirstStart();
}

// When config.ini names no usable profile: a new one, so that the client still starts.
void GlobalConfig::MakeReplacementProfile()
{
    // The generated name and file are kept here, unlike in MakeFirstProfile. No address book is
    // assigned; SelectOrTakeProfile does that when the profile's id matches none.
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
    Profile* profile = profiles_.Find(activeProfileId_);
    if (profile == nullptr)
    {
        if (profiles_.Empty())
        {
            GetUi()->ShowMessage(Translate("No profile edited"),
                                 Translate("There is no profile edited.\n\nVORLAN is terminating now."),
                                 GlobalConfigUi::IconError);
            noProfile_ = true;
            return false;
        }
        profile = profiles_.Front();
        // The id follows the fallback, because the switch below goes by activeProfileId_ and not
        // by the pointer.
        activeProfileId_ = profile->GetId();
    }
    // A profile can name a book that is not in the list. The first existing book is preferred, and
    // a new one is made only when there is none at all.
    if (addressBooks_.Find(profile->GetAddressBookId()) == nullptr)
    {
        AddressBook* book = addressBooks_.Front();
        if (book == nullptr)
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
        const int result = GetUi()->SelectProfile();
        // Whether profiles exist is looked up anew on each round, since the selection or the
        // removal at the end of the loop may have changed the list.
        switch (StartupChoice::AfterSelection(result, !profiles_.Empty()))
        {
        case StartupChoice::Next::NoProfile:
            noProfile_ = true;
            return false;
        case StartupChoice::Next::Done:
            return true;
        case StartupChoice::Next::AskAgain:
            // Starts the while loop again, whereas the break below leaves only the switch and goes
            // on to set up the new profile.
            continue;
        case StartupChoice::Next::TakeNewProfile:
            break;
        }
        // AddProfile appends, so the profile added last is at the back.
        const int32_t id = profiles_.Back()->GetId();
        SwitchProfile(id);
        // The switch has to come first: the wizard state asked for next belongs to the settings it
        // has just loaded.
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
        // A wizard that was not completed leaves its values in Config, so the same two calls as
        // before it are repeated, the new profile is removed and the question is asked again.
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
        // An empty path is the refusal; SwitchProfile shows its message for it and
        // LoadProfileSettings does nothing.
        return std::string();
    }
    // The stored names begin with a slash, so no separator is added: "/data" and
    // "/profile/profile2.ini" give "/data/profile/profile2.ini".
    return dataDirectory_ + profile.GetFile();
}

bool GlobalConfig::SwitchProfile(int32_t id)
{
    SharedObjectLocker lock(this);
    Profile* profile = profiles_.Find(id);
    if (profile == nullptr)
    {
        // An unknown id ends the call before any event is sent, so the running profile goes on
        // undisturbed.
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
        // The result is that of the selection, so true can mean that a profile other than id is
        // now active. The selection may call this method again, which the recursive lock allows.
        return SelectStartupProfile();
    }
    // Read before the events go out, so the steps after them no longer use the profile pointer.
    const int32_t addressBookId = profile->GetAddressBookId();
    // Both events are dispatched while activeProfileId_ and Config still describe the old profile,
    // so it can be shut down with its own values.
    Dispatch(new ProfileShutdownEvent());
    Dispatch(new CloseNetworkSocketEvent());
    activeProfileId_ = id;
    file_->WriteActiveProfile(id);
    // Loading the settings must come before the rest, since the wizard state, the port and the
    // performance level below are read from them.
    LoadProfileSettings(id);
    SetActiveAddressBook(addressBookId);
    Config* config = Config::GetInstance();
    const int32_t wizardPage = config->GetWizardPageIndex();
    // The socket stays closed only while a started wizard is on page 0 or 1. Started on page 2, or
    // not started at all, it is opened.
    if (!(config->GetWizardStarted() && (wizardPage == 0 || wizardPage == 1)))
    {
        Dispatch(OpenNetworkSocketEvent::ForPort(config->GetNetworkDefaultPort()));
    }
    Dispatch(new ProfileStartupEvent());
    Dispatch(new SetPerformanceLevelEvent(config->GetGeneralPerformanceLevel()));
    // Sent last, so that observers find the id, settings and address book of the new profile in
    // place.
    NotifyValue(Aspect::ProfileSwitched, 0);
    return true;
}

void GlobalConfig::LoadProfileSettings(int32_t id)
{
    SharedObjectLocker lock(this);
    Profile* profile = profiles_.Find(id);
    if (profile == nullptr)
    {
        return;
    }
    const std::string settings = ProfileSettingsPath(*profile);
    if (!settings.empty())
    {
        // Config replaces its values only; unlike SwitchProfile, this sends no shutdown or
        // start-up events and leaves the active id alone.
        Config::GetInstance()->Load(settings);
    }
}

void GlobalConfig::SetUpdateHandOver(bool updateTarget)
{
    SharedObjectLocker lock(this);
    updateHandOver_.Mark(updateTarget);
}

// Simple queries -------------------------------------------------------------------------

bool GlobalConfig::GetAskForProfileOnStartup()
{
    SharedObjectLocker lock(this);
    return startupChoice_.GetAsk();
}

void GlobalConfig::SetAskForProfileOnStartup(bool ask)
{
    SharedObjectLocker lock(this);
    startupChoice_.SetAsk(ask);
    // The key is written at once, and WriteRecords takes the same choice from startupChoice_, so
    // both have to be set together.
    file_->WriteAskForProfile(ask);
}

int32_t GlobalConfig::GetProfileCount()
{
    SharedObjectLocker lock(this);
    return profiles_.Count();
}

Profile* GlobalConfig::GetProfile(int32_t index)
{
    SharedObjectLocker lock(this);
    return profiles_.At(index);
}

Profile* GlobalConfig::FindProfile(int32_t id)
{
    SharedObjectLocker lock(this);
    return profiles_.Find(id);
}

int32_t GlobalConfig::GetActiveProfileId()
{
    SharedObjectLocker lock(this);
    return activeProfileId_;
}

Profile* GlobalConfig::GetActiveProfile()
{
    // Null when the active id matches no record, for instance after the active profile was
    // removed.
    return FindProfile(GetActiveProfileId());
}

std::string GlobalConfig::GetProfileDisplayName(int32_t id)
{
    SharedObjectLocker lock(this);
    Profile* profile = profiles_.Find(id);
    if (profile == nullptr)
    {
        return std::string();
    }
    AddressBook* book = addressBooks_.Find(profile->GetAddressBookId());
    if (book == nullptr)
    {
        return profile->GetName();
    }
    return profile->GetName() + " (" + book->GetName() + ")";
}

int32_t GlobalConfig::GetAddressBookCount()
{
    SharedObjectLocker lock(this);
    return addressBooks_.Count();
}

AddressBook* GlobalConfig::GetAddressBook(int32_t index)
{
    return addressBooks_.At(index);
}

AddressBook* GlobalConfig::FindAddressBook(int32_t id)
{
    SharedObjectLocker lock(this);
    return addressBooks_.Find(id);
}

int32_t GlobalConfig::GetAddressBookIndex(int32_t id)
{
    SharedObjectLocker lock(this);
    return addressBooks_.IndexOf(id);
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
    file_->WriteProfileNumber(number);
}

// Ids and names ----------------------------------------------------------------------------

int32_t GlobalConfig::GetNextProfileId()
{
    SharedObjectLocker lock(this);
    return profiles_.NextFreeId();
}

int32_t GlobalConfig::GetNextAddressBookId()
{
    SharedObjectLocker lock(this);
    return addressBooks_.NextFreeId();
}

std::string GlobalConfig::GenerateProfileName()
{
    SharedObjectLocker lock(this);
    return profiles_.FreeName(Translate("Profile"));
}

std::string GlobalConfig::GenerateAddressBookName()
{
    SharedObjectLocker lock(this);
    return addressBooks_.FreeName(Translate("Address book"));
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
    // The search starts at the profile's id, but a file that is still there under that number is
    // passed over instead of being reused.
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
    profiles_.Add(profile);
    // Notified after the add, so an observer can already find the profile by the id it is given.
    NotifyValue(Aspect::ProfileAdded, profile->GetId());
}

void GlobalConfig::EditProfile(int32_t id, const std::string& name, int32_t addressBookId)
{
    SharedObjectLocker lock(this);
    Profile* profile = profiles_.Find(id);
    if (profile == nullptr)
    {
        return;
    }
    profile->SetName(name);
    if (addressBookId != profile->GetAddressBookId())
    {
        if (id == activeProfileId_)
        {
            // The old book must be saved before SetActiveAddressBook loads another one into the
            // UI. A profile that is not active has no book loaded, so only its id changes.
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
    // The record is out of the list but lives until this method returns, so its file name can
    // still be read.
    const std::unique_ptr<Profile> removed = profiles_.Remove(id);
    if (!removed)
    {
        return false;
    }
    const std::string file = removed->GetFile();
    // Counted after the removal, so the stored number matches the records that remain.
    SetProfileNumber(profiles_.Count());
    // A record may name a path outside the data directory; such a file is left alone, and only the
    // record goes.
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
        // The empty book is written right away so that SetActiveAddressBook has a file to load. In
        // kiosk mode the book exists in memory only.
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
    addressBooks_.Add(book);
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
    const std::unique_ptr<AddressBook> removed = addressBooks_.Remove(id);
    if (!removed)
    {
        return false;
    }
    const std::string file = removed->GetFile();
    // Only a file whose name has the form of the program's own books is deleted, whatever path the
    // record holds.
    if (!kioskMode && IsAddressBookFile(file))
    {
        unlink((dataDirectory_ + file).c_str()); // a file that is already gone is fine
    }
    AddressBook* replacement = nullptr;
    for (const auto& profile : profiles_)
    {
        if (profile->GetAddressBookId() != id)
        {
            continue;
        }
        // Made at the first profile that needs it and then shared: if profiles 1 and 3 used the
        // book, both get the same new one. If none used it, no book is made.
        if (replacement == nullptr)
        {
            replacement = CreateAddressBook();
            AddAddressBook(replacement);
        }
        profile->SetAddressBookId(replacement->GetId());
        if (profile->GetId() == activeProfileId_)
        {
            // Changing the id in the profile does not load anything, so the active profile's new
            // book is loaded here.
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
    // Stored before the lookup, so an id without a book still becomes the active one, but nothing
    // is loaded and no observer is told.
    activeAddressBookId_ = id;
    AddressBook* book = addressBooks_.Find(id);
    if (book == nullptr)
    {
        return;
    }
    // A book with a file of another form is not loaded, yet it still counts as active and the
    // observers are notified.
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
    return file_->IsWriteProtected();
}

bool GlobalConfig::Save()
{
    SharedObjectLocker lock(this);
    if (IsWriteProtected())
    {
        // At exit there is nobody left to answer a message, so a write-protected folder only shows
        // in the result.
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
    // This updates the file image in memory; the Flush after it brings the image to the disk.
    WriteRecords();
    return file_->Flush();
}

void GlobalConfig::SaveSoon()
{
    writer_->Schedule();
}

bool GlobalConfig::FlushPendingWrites()
{
    // Must be called without this object's lock: the writer thread may be inside WritePending
    // waiting for that lock, and Flush waits for it to finish.
    writer_->Flush();
    return true;
}

void GlobalConfig::WritePending()
{
    // Lives outside the locked block, because it carries the content from there to the disk write
    // that runs without the lock.
    ConfigWrapper::Snapshot snapshot;
    {
        SharedObjectLocker lock(this);
        // Nothing before the records are known (an unreadable file waits to be moved aside),
        // and nothing into a folder the user may not write (Save tells the user of it).
        if (kioskMode || file_->IsUnreadable() || profiles_.Empty() || IsWriteProtected())
        {
            return;
        }
        WriteRecords();
        if (!file_->TakeSnapshot(&snapshot))
        {
            return;
        }
    }
    // The slow disk write happens with the lock released, so the GUI thread can go on using the
    // records meanwhile.
    if (!ConfigWrapper::WriteSnapshot(snapshot))
    {
        SharedObjectLocker lock(this);
        // The snapshot did not reach the disk, so the image is marked as changed again. The lock
        // is taken anew because file_ is shared with the other threads.
        file_->MarkChanged();
    }
}

void GlobalConfig::WriteRecords()
{
    // Takes no lock itself, so the caller must hold it: the lists and keys have to belong to the
    // same moment.
    file_->WriteRecords(conferenceHistory_, startupChoice_.GetAsk(), activeProfileId_, profiles_,
                        addressBooks_);
}

void GlobalConfig::SetClosing(bool closing)
{
    SharedObjectLocker lock(this);
    // Set before Save, which looks at it to decide whether to show the write-protection message.
    closing_ = closing;
    // Save always runs, but the profile's settings follow only when config.ini was written and
    // start-up did not end without a profile.
    if (Save() && !noProfile_)
    {
        Config::GetInstance()->Save();
    }
}
