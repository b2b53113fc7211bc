// Config: the cached settings of the active profile, their loading, saving and write-through.
#include "config/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "base/net_message/host_address.h"
#include "base/subject/aspects.h"
#include "config/config_events.h"
#include "config/config_wrapper.h"
#include "config/damaged_file.h"
#include "config/deferred_writer.h"
#include "config/password_scramble.h"
#include "config/product_constants.h"
#include "config/start_flags.h"
#include "config_generated/builtin_stun_servers.h"

namespace
{

// Row ids in table order.
enum SettingId : int
{
// Both helpers turn a table row into one enumerator by pasting Id before the row's name and
// dropping the rest. The list row needs its own helper because its name comes first, with no
// access argument before it.
#define VORLAN_SETTING_ID(access, Name, ...) Id##Name,
#define VORLAN_SETTING_ID_LIST(Name, ...) Id##Name,
    // The enumerators count up from 0 in table order, so SettingCount ends up as the number of
    // rows and an id is the index into both kRows and values_. Moving a row changes its id but not
    // the file, which is addressed by key.
    VORLAN_CONFIG_SETTINGS(VORLAN_SETTING_ID, VORLAN_SETTING_ID, VORLAN_SETTING_ID, VORLAN_SETTING_ID,
                           VORLAN_SETTING_ID, VORLAN_SETTING_ID, VORLAN_SETTING_ID_LIST)
#undef VORLAN_SETTING_ID
#undef VORLAN_SETTING_ID_LIST
        SettingCount
};

// Decides which fields of a row and of a cached value are in use. Bool and Port share the integer
// field with Int, and a Pair uses integer and second.
enum class SettingType
{
    Int,
    Bool,
    Double,
    Text,
    Port,
    Pair,
    List
};

// Two sets of values stand side by side. The default replaces a key that is missing when a profile
// is read; the built-in value fills the cache before any file is read and again in SetDefaults.
// The first number is a double for all types, which holds every int32_t exactly.
struct SettingRow
{
    SettingType type;
    const char* key;
    const char* key2; // second key of a pair; the entry format of the list
    double defaultValue;
    double builtinValue;
    int32_t default2;
    int32_t builtin2;
    unsigned flags;
};

// These helpers fill SettingRow by position, so a field added to or moved in the struct has to be
// followed in each of them.
#define VORLAN_ROW_INT(access, Name, key, def, builtin, flags)                                               \
    {SettingType::Int, key, nullptr, def, builtin, 0, 0, flags},
#define VORLAN_ROW_BOOL(access, Name, key, def, builtin, flags)                                              \
    {SettingType::Bool, key, nullptr, (def) ? 1.0 : 0.0, (builtin) ? 1.0 : 0.0, 0, 0, flags},
#define VORLAN_ROW_DOUBLE(access, Name, key, def, builtin, flags)                                            \
    {SettingType::Double, key, nullptr, def, builtin, 0, 0, flags},
#define VORLAN_ROW_TEXT(access, Name, key, flags) {SettingType::Text, key, nullptr, 0, 0, 0, 0, flags},
#define VORLAN_ROW_PORT(access, Name, key, def, builtin, flags)                                              \
    {SettingType::Port, key, nullptr, def, builtin, 0, 0, flags},
// The table lists both defaults and then both built-in values, while the struct keeps the first
// number's two values together and then the second's, hence the changed order.
#define VORLAN_ROW_PAIR(access, Name, keyA, keyB, defA, defB, builtinA, builtinB, flags)                     \
    {SettingType::Pair, keyA, keyB, defA, builtinA, defB, builtinB, flags},
// The count is stored under the first key, and the second one is the printf format for the entry
// keys. The flags are 0, so the loop in Save passes this row by and the list has to be written
// there separately.
#define VORLAN_ROW_LIST(Name, countKey, entryFormat)                                                         \
    {SettingType::List, countKey, entryFormat, 0, 0, 0, 0, 0},

// Expanded from the same table as the ids, so kRows[id] is the row of that id without any search.
const SettingRow kRows[SettingCount] = {
    VORLAN_CONFIG_SETTINGS(VORLAN_ROW_INT, VORLAN_ROW_BOOL, VORLAN_ROW_DOUBLE, VORLAN_ROW_TEXT,
                           VORLAN_ROW_PORT, VORLAN_ROW_PAIR, VORLAN_ROW_LIST)};

// Setters that tell observers, and whether they do so before or after the write.
struct AspectRow
{
    int id;
    int32_t aspect;
    bool beforeWrite; // value: the new flag; after the write: 0
};

// A setting that is not listed here is stored without telling any observer.
const AspectRow kAspects[] = {
    {IdGeneralDisplayedNameIndex, Aspect::DisplayNameRule, false},
    {IdGeneralUseNickName, Aspect::DisplayNameRule, false},
    {IdAskOrHintLeaveConferenceOnQuit, Aspect::AskOrHintLeaveConferenceOnQuit, true},
    {IdAskOrHintHideVorlan, Aspect::AskOrHintHideVorlan, true},
    {IdAskOrHintMaxInvitationCount, Aspect::AskOrHintMaxInvitationCount, true},
    {IdAskOrHintQuitOrHide, Aspect::AskOrHintQuitOrHide, true},
    {IdAskOrHintCloseProgram, Aspect::AskOrHintCloseProgram, true},
    {IdAskOrHintResetStunServerList, Aspect::AskOrHintResetStunServerList, true},
};

// Returns null for a setting without an aspect, which StoreValue takes as nothing to announce.
const AspectRow* FindAspect(int id)
{
    for (const AspectRow& row : kAspects)
    {
        if (row.id == id)
        {
            return &row;
        }
    }
    return nullptr;
}

// The entries "ice/network/stun_server0" ... "255" are the list's room in the file.
constexpr int kMaxStunServers = 256;
// The file's format version.
constexpr int32_t kConfigFileVersion = 1;

// The format comes from the list's table row and must take exactly one int. A key of 64 characters
// or more would be cut short by snprintf, and different entries could then share one key.
std::string StunEntryKey(int number)
{
    char key[64];
    snprintf(key, sizeof key, kRows[IdIceNetworkStunServers].key2, number);
    return key;
}

// A plain function, because UserProfile is given a function pointer. The -1 asks FormatDisplayName
// for the order the user has configured.
std::string FormatForProfile(const std::string& forename, const std::string& surname,
                             const std::string& nickname)
{
    return Config::GetInstance()->FormatDisplayName(forename, surname, nickname, -1);
}

} // namespace

// Row 0 of the table is left out, so the list starts with the second row.
std::vector<std::string> Config::GetBuiltinStunServers()
{
    return std::vector<std::string>(std::begin(kBuiltinStunServerTable) + 1,
                                    std::end(kBuiltinStunServerTable));
}

Config* Config::GetInstance()
{
    return ContextMember<Config>::Require();
}

std::string Config::GetDataDirectory()
{
    // Shared by all calls in the process, so a directory that cannot be made is reported once and
    // not at every call. The exchange runs only after a failure, and lets just one of several
    // threads report it.
    static std::atomic<bool> reported{false};
    std::string directory = DataDirectory();
    if (!CreateDirectories(directory) && !reported.exchange(true))
    {
        DEBUG_ERROR("cannot create the data directory %s: %s", LogSafeText(directory).c_str(),
                    strerror(errno));
    }
    // The path is returned even if the directory could not be created, so a caller learns of the
    // failure only when it uses the path.
    return directory;
}

Config::Config()
    : writer_(std::make_unique<DeferredWriter>([this] { WritePending(); },
                                               std::chrono::milliseconds(kWriteDelayMs))),
      values_(SettingCount)
{
    // SetDefaults skips some rows, so every row gets its built-in value here first; otherwise
    // those would start without one.
    for (int id = 0; id < SettingCount; ++id)
    {
        SetBuiltinValue(id);
    }
    // Has to come before SetDefaults, which ends by putting the bandwidth into this record.
    CreateOwnUserInfo();
    SetDefaults();
    UserProfile::SetDisplayNameFormatter(&FormatForProfile);
    PublishConfiguredPort();
}

Config::~Config()
{
    // The formatter reaches for the Config instance, so it is taken away before the object goes.
    UserProfile::SetDisplayNameFormatter(nullptr);
    // The writer's callback uses file_ and the lock of this object, so the thread is stopped
    // before either is torn down.
    writer_->Stop(false); // what it would write, the flush below writes
    // The path is copied now because the file object that knows it is gone by the time the file
    // may be deleted.
    std::string path = file_ ? file_->GetFilePath() : std::string();
    file_.reset(); // flushes pending changes
    // The deletion follows the flush, as the flush could otherwise create the file again. A file
    // that does not exist is the wanted result and is not reported.
    if (resetOnExit_ && !kioskMode && !path.empty())
    {
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
        {
            DEBUG_ERROR("cannot delete the profile settings %s: %s", LogSafeText(path).c_str(),
                        strerror(errno));
        }
    }
}

// Builds the record completely before it takes the place of userInfo_. The names in it stay empty
// until a profile is read or a setter is called.
void Config::CreateOwnUserInfo()
{
    SharedObjectLocker lock(this);
    std::unique_ptr<UserInfo> own(new UserInfo());
    Capabilities& capabilities = own->EditCapabilities();
    capabilities.EditMediaCapabilities().InitFromInfo();
    capabilities.SetFlags(capabilities.GetFlags() | kOwnCapabilityFlags);
    capabilities.SetMaxGroupSize(kOwnMaxGroupSize);
    // std::stoul throws if the text does not begin with a number, so the build number text has to
    // be numeric.
    own->SetVersion(ProductVersion(kEditionName, kVersionMajor, kVersionMinor, kVersionBuild,
                                   static_cast<uint32_t>(std::stoul(kBuildNumberText))));
    userInfo_ = std::move(own);
}

// Fills the integer and the real field from the same number, so it need not look at the type: a
// Bool row's 1.0 becomes integer 1, and a Double row is read from real. Text has no built-in value
// and becomes empty.
void Config::SetBuiltinValue(int id)
{
    const SettingRow& row = kRows[id];
    CachedValue& value = values_[id];
    value.integer = static_cast<int32_t>(row.builtinValue);
    value.second = row.builtin2;
    value.real = row.builtinValue;
    value.text.clear();
}

// Resets the cache and leaves the keys of an open file as they are, apart from the version set
// below; a Save is needed to carry the other values there.
void Config::SetDefaults()
{
    SharedObjectLocker lock(this);
    for (int id = 0; id < SettingCount; ++id)
    {
        // Rows with this flag keep what they hold, also across a reset.
        if (kRows[id].flags & SettingNoReset)
        {
            continue;
        }
        if (id == IdUserInfoForename || id == IdUserInfoSurname || id == IdUserInfoNickname)
        {
            continue; // the names live in the own record
        }
        SetBuiltinValue(id);
    }
    // The list lives outside values_, so the loop above does not reach it.
    stunServers_ = GetBuiltinStunServers();
    resetOnExit_ = false;
    // Goes through the setter, which stores only while a file is open. In the constructor it
    // therefore changes nothing.
    SetConfigFileVersion(kConfigFileVersion);
    // The loop changed the cached rates without StoreValue, so the bandwidth in the own record has
    // to be brought in line here.
    RecomputeBandwidth();
}

// While this is set, Save, FlushPendingWrites and the writer's callback leave the file alone, and
// the destructor deletes it. SetDefaults clears it again.
void Config::SetResetOnExit(bool reset)
{
    SharedObjectLocker lock(this);
    resetOnExit_ = reset;
}

void Config::DiscardFile(const std::string& path)
{
    SharedObjectLocker lock(this);
    if (file_ && file_->GetFilePath() == path)
    {
        // Dropping the file object flushes its pending changes, so they are discarded first; in
        // the other order the file would be written once more.
        file_->DiscardChanges();
        file_.reset();
    }
    // A write of the file that the writer thread has on its way must not bring it back.
    ConfigWrapper::Supersede(path);
}

// Runs as the writer's callback. It copies the image under the lock and writes the copy after
// releasing it, so slow disk access does not hold up the threads that use the settings.
void Config::WritePending()
{
    ConfigWrapper::Snapshot snapshot;
    {
        SharedObjectLocker lock(this);
        // TakeSnapshot comes last, so no snapshot is taken when there is no file or the profile is
        // to be deleted.
        if (!file_ || resetOnExit_ || !file_->TakeSnapshot(&snapshot))
        {
            return;
        }
    }
    // Written without the lock: setters on other threads go on meanwhile.
    if (!ConfigWrapper::WriteSnapshot(snapshot))
    {
        SharedObjectLocker lock(this);
        // Another profile may have been loaded during the write. The changes are marked as unsaved
        // again only if the file that failed is still the open one.
        if (file_ && file_->GetFilePath() == snapshot.path)
        {
            file_->MarkChanged();
        }
    }
}

bool Config::FlushPendingWrites()
{
    // Called before the lock is taken, because WritePending needs that lock on its way; waiting
    // for the writer while holding it could block both.
    writer_->Flush();
    SharedObjectLocker lock(this);
    // With no file open, or a profile that is to be deleted, there is nothing to write and the
    // result is true.
    return resetOnExit_ || !file_ || file_->Flush();
}

// Replaces the open profile under one lock, so other threads do not see a mixture of two. The
// nested setters and helpers take the same lock again, which therefore has to be re-entrant. The
// result is false if an unreadable file had to be left in place or if a new file could not be
// written.
bool Config::Load(const std::string& path)
{
    SharedObjectLocker lock(this);
    file_.reset(); // the previous profile's pending changes reach its file
    ConfigWrapper::OpenResult opened = ConfigWrapper::OpenResult::Missing;
    file_ = ConfigWrapper::Open(path, &opened);
    // Every change of the image is written by the writer thread a moment later.
    DeferredWriter* writer = writer_.get();
    // Captures the writer and not this object. The writer is created once in the constructor, so
    // the pointer stays valid while file_ is in use.
    file_->SetChangeHandler([writer] { writer->Schedule(); });
    bool healthy = true;
    bool existed = opened == ConfigWrapper::OpenResult::Read;
    if (opened == ConfigWrapper::OpenResult::Unreadable)
    {
        // An unreadable file ends in one of three ways. Moved aside, it counts as not existing,
        // and the Save below writes a new one. Protected, it counts as existing, so no Save
        // follows, and Load returns false. Used, in kiosk mode, it is neither saved nor reported.
        const UnreadableFile kept = KeepUnreadableFile(path);
        existed = kept != UnreadableFile::MovedAside; // a file moved aside is written anew
        healthy = kept != UnreadableFile::Protected;
    }
    // The file may hold the SIP password: only its owner may read it.
    if (opened == ConfigWrapper::OpenResult::Read && !kioskMode)
    {
        RestrictFileMode(path);
    }
    // The two toolbar settings have no setter: only a profile of other values changes them, and
    // every window with a toolbar then builds it again.
    const int64_t smallIcons = values_[IdGeneralMainwindowUseSmallIcons].integer;
    // Both old values have to be taken before ReadAllRows overwrites the cache, or the comparisons
    // at the end would find no difference.
    const int64_t toolBarStyle = values_[IdGeneralMainwindowToolbarDisplayIndex].integer;
    ReadAllRows();
    // ReadAllRows fills the cache directly and not through StoreValue, so what depends on the
    // cached values is updated by hand: the bandwidth in the own record and the published port.
    RecomputeBandwidth();
    PublishConfiguredPort();
    // A profile of another format version sends the user to the first page of the wizard. The
    // current version is then stored, so the next load of this profile does not do so again.
    if (values_[IdConfigFileVersion].integer != kConfigFileVersion)
    {
        SetWizardStarted(true);
        SetWizardPageIndex(0);
        SetConfigFileVersion(kConfigFileVersion);
    }
    if (!existed)
    {
        // Save stands on the left so that it runs whatever healthy says; the other way round, a
        // false value would skip the write.
        healthy = Save() && healthy;
    }
    if (values_[IdGeneralMainwindowUseSmallIcons].integer != smallIcons)
    {
        NotifyValue(Aspect::ToolBarIconSize,
                    static_cast<int32_t>(values_[IdGeneralMainwindowUseSmallIcons].integer));
    }
    if (values_[IdGeneralMainwindowToolbarDisplayIndex].integer != toolBarStyle)
    {
        NotifyValue(Aspect::ToolBarStyle,
                    static_cast<int32_t>(values_[IdGeneralMainwindowToolbarDisplayIndex].integer));
    }
    return healthy;
}

// Decides what happens to a profile that exists but cannot be read. Load must have set file_
// before, since the protection is applied to that object.
Config::UnreadableFile Config::KeepUnreadableFile(const std::string& path)
{
    if (kioskMode)
    {
        return UnreadableFile::Used; // nothing may be changed: the built-in values serve
    }
    static const DamagedFileNotice kNotice = {"Damaged profile",
                                              "The profile settings cannot be read and are not changed:",
                                              "The profile settings could not be read and were moved to:",
                                              "the unreadable profile settings were moved to"};
    // An empty result means that the file could not be moved away.
    if (KeepDamagedFileAside(path, kNotice).empty())
    {
        // It stays where it is: no save may replace it.
        file_->ProtectFile();
        return UnreadableFile::Protected;
    }
    return UnreadableFile::MovedAside;
}

// Takes every row from the open file in table order. Some cases use what an earlier row has left
// in the cache, so the order of the table matters here.
void Config::ReadAllRows()
{
    std::string names[3];
    for (int id = 0; id < SettingCount; ++id)
    {
        switch (id)
        {
        case IdUserInfoForename:
        case IdUserInfoSurname:
        case IdUserInfoNickname:
        {
            // The three name ids have to follow one another as forename, surname, nickname: the
            // difference to the first is the index 0, 1 or 2. A missing name becomes empty, so
            // none is carried over from the previous profile.
            std::string& name = names[id - IdUserInfoForename];
            if (!file_->ReadText(kRows[id].key, &name))
            {
                name.clear();
            }
            // The nickname is the last of the three, so only now is the profile complete and put
            // into the own record in one step.
            if (id == IdUserInfoNickname)
            {
                userInfo_->SetUserProfile(UserProfile(names[0], names[1], names[2]));
            }
            break;
        }
        case IdUserInfoProductName:
        case IdUserInfoProductNumber:
            break; // informational, never read back
        case IdNetworkDefaultPort:
            // Reads the random port flag from the cache, so that row has to stand before the port
            // in the table; otherwise the previous profile's flag would decide.
            if (values_[IdNetworkRandomPort].integer != 0)
            {
                // The flag is set at this point, so the setter caches and publishes the drawn port
                // but does not write it. The port stored in the file survives for the time when
                // the random port is switched off.
                SetNetworkDefaultPort(GetRandomPort());
            }
            else
            {
                ReadRow(id);
            }
            break;
        case IdIceNetworkStunServers:
            ReadStunServers();
            break;
        default:
            ReadRow(id);
            if (id == IdLanguageIndex)
            {
                // The language takes effect as soon as its row is read, without waiting for the
                // rest of the profile.
                GlobalConfig::GetUi()->SetLanguage(values_[id].integer);
            }
            break;
        }
    }
}

namespace
{

// A pair setting's two numbers, each its default when missing unless the row keeps it.
void ReadPairRow(ConfigWrapper& file, const SettingRow& row, bool kept, int32_t& first, int32_t& second)
{
    // The two keys are handled independently: if only the first is in the file, the second number
    // still gets its own default, or stays as it is in a row that keeps its values.
    int32_t number = 0;
    if (file.ReadInt32(row.key, &number))
    {
        first = number;
    }
    else if (!kept)
    {
        first = static_cast<int32_t>(row.defaultValue);
    }
    if (file.ReadInt32(row.key2, &number))
    {
        second = number;
    }
    else if (!kept)
    {
        second = row.default2;
    }
}

} // namespace

// Moves one key from the file to the cache without telling observers or marking a change. A
// missing key gives the row's default, unless the row is flagged to keep the present value.
void Config::ReadRow(int id)
{
    const SettingRow& row = kRows[id];
    CachedValue& value = values_[id];
    const bool kept = (row.flags & SettingKept) != 0;
    switch (row.type)
    {
    case SettingType::Int:
    case SettingType::Port:
    {
        int32_t number = 0;
        if (file_->ReadInt32(row.key, &number))
        {
            // A port is cut to its low 16 bits, so 70000 in the file becomes 4464 and -1 becomes
            // 65535.
            value.integer = row.type == SettingType::Port ? static_cast<uint16_t>(number) : number;
        }
        else if (!kept)
        {
            value.integer = static_cast<int32_t>(row.defaultValue);
        }
        break;
    }
    case SettingType::Bool:
    {
        bool flag = false;
        if (file_->ReadBool(row.key, &flag))
        {
            // Stored as exactly 0 or 1, the same form the setters use.
            value.integer = flag ? 1 : 0;
        }
        else if (!kept)
        {
            value.integer = row.defaultValue != 0 ? 1 : 0;
        }
        break;
    }
    case SettingType::Double:
        if (kept)
        {
            file_->ReadDouble(row.key, &value.real);
        }
        else
        {
            file_->ReadDoubleDefault(row.key, &value.real, row.defaultValue);
        }
        break;
    case SettingType::Text:
        if (!file_->ReadText(row.key, &value.text) && !kept)
        {
            value.text.clear();
        }
        break;
    case SettingType::Pair:
        ReadPairRow(*file_, row, kept, value.integer, value.second);
        break;
    // The list has entries under many keys and is read by ReadStunServers instead.
    case SettingType::List:
        break;
    }
}

// The counterpart of ReadRow: it puts the cached value into the image of the file. The disk is
// written later, by the writer thread or a Flush.
void Config::WriteRow(int id)
{
    const SettingRow& row = kRows[id];
    const CachedValue& value = values_[id];
    ConfigWrapper* file = file_.get();
    switch (row.type)
    {
    case SettingType::Int:
    case SettingType::Port:
        ConfigWrapper::WriteInt(file, row.key, value.integer);
        break;
    case SettingType::Bool:
        ConfigWrapper::WriteBool(file, row.key, value.integer != 0);
        break;
    case SettingType::Double:
        ConfigWrapper::WriteDouble(file, row.key, value.real);
        break;
    case SettingType::Text:
        ConfigWrapper::WriteString(file, row.key, value.text);
        break;
    case SettingType::Pair:
        ConfigWrapper::WriteInt(file, row.key, value.integer);
        ConfigWrapper::WriteInt(file, row.key2, value.second);
        break;
    case SettingType::List:
        WriteStunServers();
        break;
    }
}

// Puts all settings flagged as saved into the image and writes it at once, without waiting for the
// writer thread. When there is no file, or the profile is to be deleted on exit, it does nothing
// and reports success.
bool Config::Save()
{
    SharedObjectLocker lock(this);
    if (resetOnExit_ || !file_)
    {
        return true;
    }
    ConfigWrapper* file = file_.get();
    const UserProfile& profile = userInfo_->GetUserProfile();
    for (int id = 0; id < SettingCount; ++id)
    {
        if (!(kRows[id].flags & SettingSaved))
        {
            continue;
        }
        // The names and the product data live in the own record and not in values_, so WriteRow
        // would find nothing to store for them.
        switch (id)
        {
        case IdUserInfoForename:
            ConfigWrapper::WriteString(file, kRows[id].key, profile.GetForename());
            break;
        case IdUserInfoSurname:
            ConfigWrapper::WriteString(file, kRows[id].key, profile.GetSurname());
            break;
        case IdUserInfoNickname:
            ConfigWrapper::WriteString(file, kRows[id].key, profile.GetNickname());
            break;
        case IdUserInfoProductName:
            ConfigWrapper::WriteString(file, kRows[id].key, userInfo_->GetVersion().GetProductName());
            break;
        case IdUserInfoProductNumber:
            ConfigWrapper::WriteString(file, kRows[id].key, userInfo_->GetVersion().GetFullVersionString());
            break;
        case IdNetworkDefaultPort:
            // A random port holds for this run only. Writing it would overwrite the port the user
            // has chosen, which SetNetworkRandomPort reads back later.
            if (values_[IdNetworkRandomPort].integer == 0)
            {
                WriteRow(id);
            }
            break;
        default:
            WriteRow(id);
            break;
        }
    }
    // The loop has skipped the list, whose row carries no flags.
    WriteStunServers();
    return file_->Flush();
}

void Config::ReadStunServers()
{
    int32_t count = 0;
    if (!file_->ReadInt32(kRows[IdIceNetworkStunServers].key, &count))
    {
        if (stunServers_.empty())
        {
            stunServers_ = GetBuiltinStunServers();
        }
        return;
    }
    // From here on the file decides. A count of 0 or below leaves the list empty, because neither
    // loop adds anything.
    stunServers_.clear();
    if (count > kMaxStunServers)
    {
        // Not a count this program writes: the entries that are there make the list.
        DEBUG_ERROR(
            "the profile names %d STUN servers, more than the %d it can hold; the entries present are used",
            count, kMaxStunServers);
        // Only entries that exist are added, so gaps close up: with entries 0 and 5 present, the
        // list has two servers.
        for (int number = 0; number < kMaxStunServers; ++number)
        {
            std::string server;
            if (file_->ReadText(StunEntryKey(number), &server))
            {
                stunServers_.push_back(server);
            }
        }
        return;
    }
    for (int number = 0; number < count; ++number)
    {
        std::string server;
        if (!file_->ReadText(StunEntryKey(number), &server))
        {
            // Within a valid count a missing entry keeps its place as an empty string, so the list
            // is as long as the count says and later servers keep their numbers.
            server.clear();
        }
        stunServers_.push_back(server);
    }
}

void Config::WriteStunServers()
{
    if (kioskMode || !file_)
    {
        return;
    }
    ConfigWrapper* file = file_.get();
    // All 256 places are cleared before anything is written. Otherwise a list that shrinks from
    // five servers to two would leave entries 2 to 4 behind in the file.
    for (int number = 0; number < kMaxStunServers; ++number)
    {
        std::string key = StunEntryKey(number);
        if (file->HasEntryKey(key) || file->HasGroupKey(key))
        {
            ConfigWrapper::DeleteKey(file, key);
        }
    }
    // The built-in list is not stored: a profile without a count follows the list of the
    // build that reads it, so a later build's servers reach it.
    if (stunServers_ == GetBuiltinStunServers())
    {
        // The count has to go too, since ReadStunServers takes any count it finds as a stored
        // list.
        ConfigWrapper::DeleteKey(file, kRows[IdIceNetworkStunServers].key);
        return;
    }
    ConfigWrapper::WriteInt(file, kRows[IdIceNetworkStunServers].key,
                            static_cast<int32_t>(stunServers_.size()));
    for (size_t number = 0; number < stunServers_.size(); ++number)
    {
        ConfigWrapper::WriteString(file, StunEntryKey(static_cast<int>(number)), stunServers_[number]);
    }
}

std::vector<std::string> Config::GetIceNetworkStunServers()
{
    SharedObjectLocker lock(this);
    return stunServers_;
}

void Config::SetIceNetworkStunServers(const std::vector<std::string>& servers)
{
    SharedObjectLocker lock(this);
    // Without an open file the call has no effect, not even on the cache. The other setters keep
    // the same rule.
    if (!file_)
    {
        return;
    }
    stunServers_ = servers;
    if (stunServers_.size() > static_cast<size_t>(kMaxStunServers))
    {
        // The message is written before the resize, so that it can name the number of servers that
        // were passed in. Of 300 servers the first 256 stay.
        DEBUG_ERROR("only the first %d of %zu STUN servers are kept", kMaxStunServers, stunServers_.size());
        stunServers_.resize(kMaxStunServers);
    }
    WriteStunServers();
}

// Copies the upload rate, the download rate and their ratio from the cache into the capabilities
// of the own record. It has to run after each change of one of the three; StoreValue does this for
// rows with the bandwidth flag.
void Config::RecomputeBandwidth()
{
    SharedObjectLocker lock(this);
    userInfo_->EditCapabilities().EditBandWidthCapabilities().SetBandWidth(
        values_[IdNetworkUserUpload].integer, values_[IdNetworkUserDownload].integer,
        values_[IdNetworkBandwidthRatio].integer, 100);
}

// Generic access -------------------------------------------------------------------

int32_t Config::GetIntValue(int id)
{
    // A port given on the command line holds for this run and every profile in it; it is
    // never stored.
    if (id == IdNetworkDefaultPort && commandLinePort > 0 && commandLinePort <= 0xFFFF)
    {
        return commandLinePort;
    }
    // The command line port is answered above without the lock, as it does not come from the
    // cache.
    SharedObjectLocker lock(this);
    return values_[id].integer;
}

double Config::GetDoubleValue(int id)
{
    SharedObjectLocker lock(this);
    return values_[id].real;
}

std::string Config::GetTextValue(int id)
{
    SharedObjectLocker lock(this);
    return CopyString(values_[id].text);
}

IntPair Config::GetPairValue(int id)
{
    SharedObjectLocker lock(this);
    return IntPair(values_[id].integer, values_[id].second);
}

// Each of the four typed setters fills only the fields that its kind of row uses and leaves the
// rest to StoreValue. The id has to belong to a row of the matching type, which the generated
// accessors ensure.
void Config::SetIntValue(int id, int32_t value)
{
    CachedValue cached;
    cached.integer = value;
    StoreValue(id, cached);
}

void Config::SetDoubleValue(int id, double value)
{
    CachedValue cached;
    cached.real = value;
    StoreValue(id, cached);
}

void Config::SetTextValue(int id, const std::string& value)
{
    CachedValue cached;
    cached.text = CopyString(value);
    StoreValue(id, cached);
}

void Config::SetPairValue(int id, const IntPair& value)
{
    CachedValue cached;
    cached.integer = value.first;
    cached.second = value.second;
    StoreValue(id, cached);
}

// Write-through: only while a file is open; the key goes into the file image (not in
// kiosk mode); observers hear of the settings that have an aspect.
void Config::StoreValue(int id, const CachedValue& value)
{
    SharedObjectLocker lock(this);
    if (!file_)
    {
        return;
    }
    // The whole record is replaced, not just one field. The cache is up to date before either
    // notification, so an observer that asks for the setting already gets the new value. An equal
    // value is not filtered out: it is written and announced again.
    values_[id] = value;
    const AspectRow* aspect = FindAspect(id);
    if (aspect != nullptr && aspect->beforeWrite)
    {
        // Observers are called with the lock held, so one that waits for another thread in need of
        // a setting would block both.
        NotifyValue(aspect->aspect, value.integer);
    }
    WriteRow(id);
    if (aspect != nullptr && !aspect->beforeWrite)
    {
        NotifyValue(aspect->aspect, 0);
    }
    if (kRows[id].flags & SettingBandwidth)
    {
        // Follows the update of the cache, from which the rates are taken.
        RecomputeBandwidth();
    }
}

// Accessors from the table ----------------------------------------------------------

#define VORLAN_GET_INT(Name)                                                                                 \
    int32_t Config::Get##Name()                                                                              \
    {                                                                                                        \
        return GetIntValue(Id##Name);                                                                        \
    }
// The setters return nothing, so a caller does not learn that a value was dropped because no file
// was open.
#define VORLAN_SET_INT(Name)                                                                                 \
    void Config::Set##Name(int32_t value)                                                                    \
    {                                                                                                        \
        SetIntValue(Id##Name, value);                                                                        \
    }
#define VORLAN_GET_BOOL(Name)                                                                                \
    bool Config::Get##Name()                                                                                 \
    {                                                                                                        \
        return GetIntValue(Id##Name) != 0;                                                                   \
    }
// The flag is normalised to 0 or 1, which is also the value that observers of an announced flag
// receive.
#define VORLAN_SET_BOOL(Name)                                                                                \
    void Config::Set##Name(bool value)                                                                       \
    {                                                                                                        \
        SetIntValue(Id##Name, value ? 1 : 0);                                                                \
    }
#define VORLAN_GET_DOUBLE(Name)                                                                              \
    double Config::Get##Name()                                                                               \
    {                                                                                                        \
        return GetDoubleValue(Id##Name);                                                                     \
    }
#define VORLAN_SET_DOUBLE(Name)                                                                              \
    void Config::Set##Name(double value)                                                                     \
    {                                                                                                        \
        SetDoubleValue(Id##Name, value);                                                                     \
    }
#define VORLAN_GET_TEXT(Name)                                                                                \
    std::string Config::Get##Name()                                                                          \
    {                                                                                                        \
        return GetTextValue(Id##Name);                                                                       \
    }
#define VORLAN_SET_TEXT(Name)                                                                                \
    void Config::Set##Name(const std::string& value)                                                         \
    {                                                                                                        \
        SetTextValue(Id##Name, value);                                                                       \
    }
// The narrowing loses nothing for a port that came through ReadRow or the setter, since both store
// 16-bit values.
#define VORLAN_GET_PORT(Name)                                                                                \
    uint16_t Config::Get##Name()                                                                             \
    {                                                                                                        \
        return static_cast<uint16_t>(GetIntValue(Id##Name));                                                 \
    }
#define VORLAN_SET_PORT(Name)                                                                                \
    void Config::Set##Name(uint16_t value)                                                                   \
    {                                                                                                        \
        SetIntValue(Id##Name, value);                                                                        \
    }
#define VORLAN_GET_PAIR(Name)                                                                                \
    IntPair Config::Get##Name()                                                                              \
    {                                                                                                        \
        return GetPairValue(Id##Name);                                                                       \
    }
#define VORLAN_SET_PAIR(Name)                                                                                \
    void Config::Set##Name(const IntPair& value)                                                             \
    {                                                                                                        \
        SetPairValue(Id##Name, value);                                                                       \
    }

// The access word of a table row selects what is generated: GS gives a getter and a setter, G or S
// just one of them. An INT row with GS expands to VORLAN_DEFINE_GS(INT, Name), and that to
// VORLAN_GET_INT(Name) and VORLAN_SET_INT(Name).
#define VORLAN_DEFINE_GS(Type, Name) VORLAN_GET_##Type(Name) VORLAN_SET_##Type(Name)
#define VORLAN_DEFINE_G(Type, Name) VORLAN_GET_##Type(Name)
#define VORLAN_DEFINE_S(Type, Name) VORLAN_SET_##Type(Name)
// Generates nothing, so accessors for such a row have to be written by hand.
#define VORLAN_DEFINE_N(Type, Name)
#define VORLAN_DEFINE_INT(access, Name, ...) VORLAN_DEFINE_##access(INT, Name)
#define VORLAN_DEFINE_BOOL(access, Name, ...) VORLAN_DEFINE_##access(BOOL, Name)
#define VORLAN_DEFINE_DOUBLE(access, Name, ...) VORLAN_DEFINE_##access(DOUBLE, Name)
#define VORLAN_DEFINE_TEXT(access, Name, ...) VORLAN_DEFINE_##access(TEXT, Name)
#define VORLAN_DEFINE_PORT(access, Name, ...) VORLAN_DEFINE_##access(PORT, Name)
#define VORLAN_DEFINE_PAIR(access, Name, ...) VORLAN_DEFINE_##access(PAIR, Name)
// The list has no generated accessors; its getter and setter stand further up.
#define VORLAN_DEFINE_LIST(Name, ...)

// Defines the member functions for the whole table. A new setting thus needs only a row there,
// unless it has rules of its own.
VORLAN_CONFIG_SETTINGS(VORLAN_DEFINE_INT, VORLAN_DEFINE_BOOL, VORLAN_DEFINE_DOUBLE, VORLAN_DEFINE_TEXT,
                       VORLAN_DEFINE_PORT, VORLAN_DEFINE_PAIR, VORLAN_DEFINE_LIST)

// Accessors with rules of their own ---------------------------------------------------

void Config::SetNetworkRandomPort(bool random)
{
    SharedObjectLocker lock(this);
    if (!file_)
    {
        return;
    }
    const bool wasRandom = values_[IdNetworkRandomPort].integer != 0;
    // Going from random to fixed fetches the stored port from the file image, where it was left
    // untouched while the random one was in use. Going the other way keeps the present port, as a
    // random one is drawn only when a profile is read.
    if (wasRandom && !random)
    {
        ReadRow(IdNetworkDefaultPort); // back to the stored port
    }
    values_[IdNetworkRandomPort].integer = random ? 1 : 0;
    WriteRow(IdNetworkRandomPort);
}

void Config::SetNetworkDefaultPort(uint16_t port)
{
    SharedObjectLocker lock(this);
    if (!file_)
    {
        return;
    }
    values_[IdNetworkDefaultPort].integer = port;
    // While the random port is on, the new port reaches the cache but not the file.
    if (values_[IdNetworkRandomPort].integer == 0)
    {
        WriteRow(IdNetworkDefaultPort);
    }
    PublishConfiguredPort();
}

void Config::PublishConfiguredPort()
{
    // Asks the getter and not the cache, so that a port from the command line is the one
    // published.
    Debug::SetConfiguredPort(GetNetworkDefaultPort());
}

UserInfo Config::GetUserInfo()
{
    SharedObjectLocker lock(this);
    // Returns a copy made under the lock, so the caller can go on using it while the record
    // changes.
    return *userInfo_;
}

// Replaces the own record in memory only. Names changed this way reach the file with the next
// Save, while SetUserName writes them through at once.
void Config::SetUserInfo(const UserInfo& userInfo)
{
    SharedObjectLocker lock(this);
    *userInfo_ = userInfo;
}

// Takes the lock and returns with it still held, so the caller can edit the reference undisturbed.
// The lock is released in EndCapabilitiesUpdate, which has to follow on the same thread; until
// then other threads wait for every setting.
Capabilities& Config::BeginCapabilitiesUpdate()
{
    Lock();
    if (!capabilitiesWork_)
    {
        // The edits go to a copy, so the own record keeps its old state for the comparison at the
        // end.
        capabilitiesWork_ = std::make_unique<UserInfo>(*userInfo_);
    }
    return capabilitiesWork_->EditCapabilities();
}

void Config::EndCapabilitiesUpdate()
{
    bool bandWidthChanged = false;
    bool mediaChanged = false;
    {
        if (!capabilitiesWork_)
        {
            DEBUG_ASSERT("EndCapabilitiesUpdate without BeginCapabilitiesUpdate");
            return;
        }
        // Both are references, and before points into the own record. The comparisons therefore
        // have to be finished before SetUserInfo overwrites that record.
        const Capabilities& before = userInfo_->GetCapabilities();
        const Capabilities& after = capabilitiesWork_->GetCapabilities();
        bandWidthChanged = !before.GetBandWidthCapabilities().IsEqual(after.GetBandWidthCapabilities());
        mediaChanged = !before.GetMediaCapabilities().IsEqual(after.GetMediaCapabilities());
        SetUserInfo(*capabilitiesWork_);
        capabilitiesWork_.reset();
        // Releases the lock taken in BeginCapabilitiesUpdate; the one inside SetUserInfo has
        // already been given back.
        Unlock();
    }
    // The events go out after the unlock and from local flags, so receivers can read the new
    // settings without this call still holding the lock. If nothing differs, no event is sent.
    if (bandWidthChanged)
    {
        SendUpdateQosBandWidthEvent();
    }
    if (mediaChanged)
    {
        SendUpdateQosMediaCapsEvent();
    }
}

void SendUpdateQosBandWidthEvent()
{
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new UpdateQosBandWidthEvent()));
}

void SendUpdateQosMediaCapsEvent()
{
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(new UpdateQosMediaCapsEvent()));
}

void Config::SetIceCandidateList(const IceCandidateList& candidates)
{
    SharedObjectLocker lock(this);
    // The candidates are kept in memory only; no key of the file is written for them.
    userInfo_->SetCandidateList(candidates);
}

ProductVersion Config::GetProductVersion()
{
    SharedObjectLocker lock(this);
    return userInfo_->GetVersion();
}

std::string Config::GetUserInfoForename()
{
    SharedObjectLocker lock(this);
    return CopyString(userInfo_->GetUserProfile().GetForename());
}

std::string Config::GetUserInfoSurname()
{
    SharedObjectLocker lock(this);
    return CopyString(userInfo_->GetUserProfile().GetSurname());
}

std::string Config::GetUserInfoNickname()
{
    SharedObjectLocker lock(this);
    return CopyString(userInfo_->GetUserProfile().GetNickname());
}

void Config::SetUserInfoForename(const std::string& name)
{
    SetUserName(IdUserInfoForename, name);
}
void Config::SetUserInfoSurname(const std::string& name)
{
    SetUserName(IdUserInfoSurname, name);
}
void Config::SetUserInfoNickname(const std::string& name)
{
    SetUserName(IdUserInfoNickname, name);
}

// The names are not in values_, so they cannot go through StoreValue. Here the record and the file
// image are changed together, under one lock. An id other than forename or surname is taken as the
// nickname.
void Config::SetUserName(int which, const std::string& name)
{
    SharedObjectLocker lock(this);
    if (!file_)
    {
        return;
    }
    // The profile is copied, changed in one name and put back, so the other two names stay as they
    // are.
    UserProfile profile = userInfo_->GetUserProfile();
    if (which == IdUserInfoForename)
    {
        profile.SetForename(name);
    }
    else if (which == IdUserInfoSurname)
    {
        profile.SetSurname(name);
    }
    else
    {
        profile.SetNickname(name);
    }
    userInfo_->SetUserProfile(profile);
    ConfigWrapper::WriteString(file_.get(), kRows[which].key, name);
}

std::string Config::FormatDisplayName(const std::string& forename, const std::string& surname,
                                      const std::string& nickname, int index)
{
    SharedObjectLocker lock(this);
    // A wanted nickname goes before everything else, even if the caller asks for a certain index.
    // If it is empty, the rules below apply.
    if (values_[IdGeneralUseNickName].integer != 0 && !nickname.empty())
    {
        return nickname;
    }
    if (index == -1)
    {
        index = values_[IdGeneralDisplayedNameIndex].integer;
    }
    // Takes the first name that is not empty. If all three are empty, the result is empty too.
    auto firstOf = [](const std::string& a, const std::string& b, const std::string& c)
    { return !a.empty() ? a : (!b.empty() ? b : c); };
    switch (index)
    {
    case 0:
        return firstOf(forename, surname, nickname);
    case 1:
        return firstOf(surname, forename, nickname);
    case 2:
        // The joined forms need both names, so that no stray blank or comma appears. Anna and Berg
        // give "Anna Berg" for index 2 and "Berg, Anna" for index 3; with the forename alone both
        // give "Anna".
        if (!forename.empty() && !surname.empty())
        {
            return forename + " " + surname;
        }
        return firstOf(surname, forename, nickname);
    case 3:
        if (!forename.empty() && !surname.empty())
        {
            return surname + ", " + forename;
        }
        return firstOf(surname, forename, nickname);
    default:
        return firstOf(surname, forename, nickname);
    }
}

// Both callers hold the lock and have checked that a file is open. If the password is too long,
// neither the cache nor the file changes.
bool Config::StoreSipPwd(const std::string& password)
{
    if (password.size() > kMaxScrambledPasswordBytes)
    {
        DEBUG_ERROR("a SIP password longer than %zu bytes cannot be stored; the stored one is kept",
                    kMaxScrambledPasswordBytes);
        return false;
    }
    // An empty password stays an empty text and is not scrambled, so GetSipPwd can tell that none
    // is set.
    values_[IdSipPwd].text = password.empty() ? std::string() : ScramblePassword(password);
    WriteRow(IdSipPwd);
    // The kept form is now scrambled whatever the flag said before; a flag left clear
    // would make the next read take the scrambled text for an old plain password.
    if (values_[IdSipPwdEncryption].integer == 0)
    {
        SetSipPwdEncryption(true);
    }
    return true;
}

void Config::SetSipPwd(const std::string& password)
{
    SharedObjectLocker lock(this);
    if (!file_)
    {
        return;
    }
    StoreSipPwd(password);
}

std::string Config::GetSipPwd()
{
    SharedObjectLocker lock(this);
    // This has to be a copy: StoreSipPwd below replaces the cached text, and the plain password
    // must still be there to return.
    const std::string kept = values_[IdSipPwd].text;
    if (values_[IdSipPwdEncryption].integer != 0)
    {
        return kept.empty() ? std::string() : UnscramblePassword(kept);
    }
    // An older profile kept the password in plain text: scramble it now.
    if (file_)
    {
        StoreSipPwd(kept);
    }
    return kept;
}

std::string Config::GetSipAddressDomain()
{
    SharedObjectLocker lock(this);
    const std::string& address = values_[IdSipAddress].text;
    // Everything after the first @ is returned, including a port: "a@b:5070" gives "b:5070". An
    // address without an @, or with nothing after it, gives an empty string.
    size_t at = address.find('@');
    return at == std::string::npos ? std::string() : address.substr(at + 1);
}
