// GlobalConfig: the profiles, address books and recent history files kept in config.ini; the profile switch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/queue/shared_object.h"
#include "base/subject/subject.h"
#include "config/address_book_list.h"
#include "config/file_history.h"
#include "config/global_config_ui.h"
#include "config/profile_list.h"
#include "config/startup_choice.h"
#include "config/update_hand_over.h"

class ConfigIniFile;
class DeferredWriter;

// The process-wide list of profiles and address books, the active profile, the
// ask-for-profile choice and the conference history, kept in "<data dir>/config.ini".
// Every operation takes the object's recursive lock; the callers are the GUI thread
// (start-up, dialogs, exit). Records returned by pointer belong to this object (except
// those of CreateProfile and CreateAddressBook until they are added) and stay valid
// until they are removed.
//
// Its jobs are parts of their own: ConfigIniFile reads and writes config.ini (and asks the
// user nothing), ProfileList and AddressBookList hold the records, StartupChoice decides the
// start-up question and UpdateHandOver holds an update's hand-over. Load reads config.ini
// first and only then, once the reading is over, tells the user what it found wrong and asks
// for the profile through the UI seam (GlobalConfigUi).
//
// Start-up (GUI, after the modules have started): install the UI hooks with SetUi, then
// call Load; when it returns false, end the program. At exit, unless in kiosk mode, call
// SetClosing(true), which saves config.ini and the active profile's settings.
class GlobalConfig : public Subject, public RecursiveSharedObject
{
public:
    // Notifies the Aspect::Profile... and Aspect::AddressBook... aspects (base/subject/aspects.h).

    // The file names of a new installation's first profile and first address book.
    static constexpr const char* FirstProfileFile = "/vorlan_config.ini";
    static constexpr const char* FirstAddressBookFile = "/contacts/addressbook.xml";

    // Whether a book's file (relative to the data directory) has the form the program gives its
    // books (AddressBookList::IsBookFile).
    static bool IsAddressBookFile(const std::string& file) { return AddressBookList::IsBookFile(file); }

    // The program-wide settings, a member of the client's context (ContextMember<GlobalConfig>:
    // made, it opens config.ini but reads nothing yet; ended, pending key writes are flushed).
    // A fault when none exists.
    static GlobalConfig* GetInstance();

    // Installs the GUI's hooks (null: none). The object must outlive its use.
    static void SetUi(GlobalConfigUi* ui);
    // The installed hooks, or the non-interactive defaults; never null.
    static GlobalConfigUi* GetUi();

    // Start-up: reads config.ini, makes the first profile and address book when there is
    // none yet (an unreadable or partial config.ini is first moved aside to
    // "config.ini.bad" and reported; profile records that name no usable settings file
    // are left out and reported, and a new profile is made when none is left), asks for the profile (only
    // with a UI that can, when asking is on, not in kiosk mode and not during an update hand-over), and
    // switches to it. False when no profile could be made active: the program then ends.
    bool Load();
    // The start-up selection loop; true when a profile was made active.
    bool SelectStartupProfile();
    // Makes the profile active: ProfileShutdownEvent, CloseNetworkSocketEvent, the
    // settings file and address book are loaded, OpenNetworkSocketEvent (not while the
    // wizard is on its first two pages), ProfileStartupEvent, SetPerformanceLevelEvent,
    // then aspect 169. False when there is no such profile, or its settings file is
    // missing and the selection that follows is cancelled.
    bool SwitchProfile(int32_t id);
    // Config::Load of the profile's settings file; nothing when there is no such profile.
    void LoadProfileSettings(int32_t id);
    // Marks an update hand-over (no profile question at Load); updateTarget also marks
    // this instance as the one that installs the update.
    void SetUpdateHandOver(bool updateTarget);

    bool GetAskForProfileOnStartup();
    void SetAskForProfileOnStartup(bool ask);

    int32_t GetProfileCount();
    Profile* GetProfile(int32_t index);
    Profile* FindProfile(int32_t id);
    int32_t GetActiveProfileId();
    Profile* GetActiveProfile();
    // "name (address book name)", the bare name when its book is unknown, empty when
    // there is no such profile.
    std::string GetProfileDisplayName(int32_t id);

    int32_t GetAddressBookCount();
    AddressBook* GetAddressBook(int32_t index);
    AddressBook* FindAddressBook(int32_t id);
    int32_t GetAddressBookIndex(int32_t id);
    int32_t GetActiveAddressBookId();

    // The recent conference history files (paths relative to the data directory).
    FileHistory* GetConferenceHistory();
    int32_t GetBuildNumber();

    // Saves the active profile's settings (Config::Save); false when that failed.
    bool SaveProfile();
    void SetProfileNumber(int32_t number);

    // A new profile with the next free id, a generated name ("Profile<k>") and a free file
    // name "/profile/profile<n>.ini"; not yet in the list and no file created.
    Profile* CreateProfile();
    // Appends the profile, taking ownership; aspect 166.
    void AddProfile(Profile* profile);
    // Renames the profile and assigns the address book (the active profile's book is
    // saved and the new one loaded); saves config.ini; aspect 167.
    void EditProfile(int32_t id, const std::string& name, int32_t addressBookId);
    // Removes the profile and deletes its settings file; saves config.ini; aspect 168.
    bool RemoveProfile(int32_t id);

    // A new address book with the next free id, a generated name and a free file
    // "/contacts/addressbook<n>.xml", which is written as an empty book; not yet in the list.
    AddressBook* CreateAddressBook();
    // Appends the book, taking ownership; aspect 173.
    void AddAddressBook(AddressBook* book);
    // Renames the book; aspect 174. Does not save config.ini.
    void RenameAddressBook(int32_t id, const std::string& name);
    // Removes the book and deletes its file; the profiles that used it share one new
    // book; saves config.ini; aspect 175.
    bool RemoveAddressBook(int32_t id);
    // Makes the book the active one and loads it into the address-book model (aspect
    // 170); without such a book only the id is stored.
    void SetActiveAddressBook(int32_t id);

    // Writes config.ini. False (and nothing written) when the data directory is
    // write-protected - then, unless closing, the user is told - or when writing failed.
    bool Save();
    // Has config.ini written a moment later on the writer thread (as every change of one of
    // its keys does), so that the caller does not wait on the disk. Nothing in kiosk mode.
    void SaveSoon();
    // Writes what waits for the writer thread now.
    bool FlushPendingWrites();
    bool IsWriteProtected();
    // Stores the closing flag, saves config.ini and then, unless no profile became
    // active at start-up, the active profile's settings.
    void SetClosing(bool closing);

    ~GlobalConfig() override;

private:
    template <class T> friend class ContextMember;
    GlobalConfig();

    // Load's steps: reading config.ini (no UI), an unusable file moved aside, the findings
    // told, then the profile asked for or taken.
    bool ReadConfigIni();
    bool SetDamagedFileAside();
    void TellSkippedProfiles();
    void MakeFirstProfile();
    void MakeReplacementProfile();
    bool SelectOrTakeProfile();
    std::string ProfileSettingsPath(const Profile& profile) const;
    int32_t GetNextProfileId();
    int32_t GetNextAddressBookId();
    std::string GenerateProfileName();
    std::string GenerateAddressBookName();

    // The records and keys into the file image.
    void WriteRecords();
    // The writer thread's work: the records written to config.ini without the lock.
    void WritePending();

    std::unique_ptr<DeferredWriter> writer_;
    std::unique_ptr<ConfigIniFile> file_;
    StartupChoice startupChoice_;
    UpdateHandOver updateHandOver_;
    int32_t activeProfileId_ = 1;
    int32_t profileNumber_ = 1;
    ProfileList profiles_;
    FileHistory conferenceHistory_;
    int32_t activeAddressBookId_ = 0;
    AddressBookList addressBooks_;
    std::string dataDirectory_;
    int32_t buildNumber_ = 0;
    bool closing_ = false;
    bool noProfile_ = false;
    // Names of the profile records of config.ini that could not be used (told at Load).
    std::vector<std::string> skippedProfiles_;
};
