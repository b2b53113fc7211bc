// Config: the settings of the active profile, its file, and the own member record.
//
// This is the configuration module's public header: it also brings in the global
// configuration (profiles, address books, history), the profile switch events, the UI
// hooks and the built-in tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/queue/shared_object.h"
#include "base/subject/subject.h"
#include "config/builtin_tables.h"
#include "config/config_events.h"
#include "config/config_settings.h"
#include "config/global_config.h"
#include "config/global_config_ui.h"
#include "member/user_info.h"

class ConfigWrapper;
class DeferredWriter;

// A window position (x, y) or size (width, height), stored under two keys.
using IntPair = std::pair<int32_t, int32_t>;

#define VORLAN_CONFIG_ACCESS_GS(GetType, SetType, Name)                                                      \
    GetType Get##Name();                                                                                     \
    void Set##Name(SetType value);
#define VORLAN_CONFIG_ACCESS_G(GetType, SetType, Name) GetType Get##Name();
#define VORLAN_CONFIG_ACCESS_S(GetType, SetType, Name) void Set##Name(SetType value);
#define VORLAN_CONFIG_ACCESS_N(GetType, SetType, Name)
#define VORLAN_CONFIG_DECLARE_INT(access, Name, key, def, builtin, flags)                                    \
    VORLAN_CONFIG_ACCESS_##access(int32_t, int32_t, Name)
#define VORLAN_CONFIG_DECLARE_BOOL(access, Name, key, def, builtin, flags)                                   \
    VORLAN_CONFIG_ACCESS_##access(bool, bool, Name)
#define VORLAN_CONFIG_DECLARE_DOUBLE(access, Name, key, def, builtin, flags)                                 \
    VORLAN_CONFIG_ACCESS_##access(double, double, Name)
#define VORLAN_CONFIG_DECLARE_TEXT(access, Name, key, flags)                                                 \
    VORLAN_CONFIG_ACCESS_##access(std::string, const std::string&, Name)
#define VORLAN_CONFIG_DECLARE_PORT(access, Name, key, def, builtin, flags)                                   \
    VORLAN_CONFIG_ACCESS_##access(uint16_t, uint16_t, Name)
#define VORLAN_CONFIG_DECLARE_PAIR(access, Name, keyA, keyB, defA, defB, builtinA, builtinB, flags)          \
    VORLAN_CONFIG_ACCESS_##access(IntPair, const IntPair&, Name)
#define VORLAN_CONFIG_DECLARE_LIST(Name, countKey, entryFormat)

// The process-wide store of the active profile's settings (the table in
// config_settings.h). One cached value per setting; the whole profile file is read by
// Load, and every setter writes its key into the file image at once (write-through) -
// except in kiosk mode, where no file ever changes. The image reaches the disk a moment
// later (kWriteDelayMs, so that changes close together make one write) on a writer thread
// of its own, so the setter never waits on the disk; Save, a profile switch and the end
// write it at once. Every disk write replaces the file atomically.
//
// Before the first Load no file is open: getters return the built-in values and setters
// change nothing. Every operation takes the one recursive lock of the object, so it may
// be used from any thread; observers (aspects below) are called in the setter's thread
// with the lock held and may call getters and setters from there.
class Config : public RecursiveSharedObject, public Subject
{
public:
    // Notifies Aspect::DisplayNameRule and the Aspect::AskOrHint... flags (base/subject/aspects.h).

    // The active profile's settings, a member of the client's context (ContextMember<Config>,
    // made in the main thread during start-up before other threads run, and ended after they
    // stop: then pending changes are flushed and, when reset-on-exit is set, the open profile's
    // file is deleted). A fault when none exists.
    static Config* GetInstance();

    // The data directory ($XDG_DATA_HOME/vorlan or ~/.local/share/vorlan), created with
    // mode 0700 when missing. Computed anew on every call; no lock.
    static std::string GetDataDirectory();

    // The built-in STUN server names (a setting of the build; empty unless configured).
    static std::vector<std::string> GetBuiltinStunServers();

    // Opens the profile file at the full path and reads every setting. A missing file is
    // created with every saved setting; an unreadable one is moved aside to "<path>.bad"
    // (reported in the log and to the user) and replaced by a new one. False when the
    // new file could not be written or the unreadable one could not be moved aside.
    bool Load(const std::string& path);
    // Writes every saved setting and flushes the file. Does nothing (true) while
    // reset-on-exit is set or no file is open; false when the file could not be written.
    bool Save();
    // Writes the changes that wait for the writer thread now (true when there were none or
    // they were written). Not with the lock held by another thread's call in progress.
    bool FlushPendingWrites();
    // How long after a change the writer thread writes the file.
    static constexpr int kWriteDelayMs = 250;
    // Sets every cached value to its built-in value (nothing is written to the file
    // except "app/config_file_version" 1 while a file is open).
    void SetDefaults();
    // While set, Save writes nothing and the open profile's file is deleted at exit.
    void SetResetOnExit(bool reset);
    // Replaces the own member record by a new one: empty names, default capabilities
    // with the media limits of the media engines, this program's product version.
    void CreateOwnUserInfo();

    UserInfo GetUserInfo();
    void SetUserInfo(const UserInfo& userInfo);

    // Changing the own capabilities: Begin takes the configuration's lock and returns a
    // working copy of the own capabilities to change; End stores it as the own record,
    // releases the lock and then sends UpdateQosBandWidthEvent and/or
    // UpdateQosMediaCapsEvent for the parts that really changed. Calls pair up on one thread.
    // The lock is held from Begin to End, across the two calls (not followed by the analysis).
    Capabilities& BeginCapabilitiesUpdate() NO_THREAD_SAFETY_ANALYSIS;
    void EndCapabilitiesUpdate() NO_THREAD_SAFETY_ANALYSIS;
    void SetIceCandidateList(const IceCandidateList& candidates);
    ProductVersion GetProductVersion();

    // The names of the own UserProfile ("user_info/forename", ...).
    std::string GetUserInfoForename();
    void SetUserInfoForename(const std::string& name);
    std::string GetUserInfoSurname();
    void SetUserInfoSurname(const std::string& name);
    std::string GetUserInfoNickname();
    void SetUserInfoNickname(const std::string& name);

    // The display name by rule index (-1: "gui/general/displayed_name_index"): 0 forename,
    // 1 surname, 2 "forename surname", 3 "surname, forename", each falling back to the
    // other names when empty; the nickname when "gui/general/use_nick_name" is set.
    std::string FormatDisplayName(const std::string& forename, const std::string& surname,
                                  const std::string& nickname, int index = -1);

    // The SIP password in plain text; the file holds it scrambled ("gui/sip/pwd",
    // marked by "gui/sip/sipPwdEncryption"). An old plain value is scrambled on first
    // read; storing a password always sets the flag. A password longer than
    // kMaxScrambledPasswordBytes is refused (logged). The password never appears in the log.
    std::string GetSipPwd();
    void SetSipPwd(const std::string& password);
    // The part of "gui/sip/address" after its first "@", or empty.
    std::string GetSipAddressDomain();

    // The STUN server list ("ice/network/stun_server_count", "ice/network/stun_server%d");
    // at most 256 entries.
    std::vector<std::string> GetIceNetworkStunServers();
    void SetIceNetworkStunServers(const std::vector<std::string>& servers);

    // "gui/network/random_port": when on, every Load draws a new port in 5000..65535 that
    // is not written. Switching it off reads the stored port again.
    void SetNetworkRandomPort(bool random);
    // Stores the port; writes "gui/network/default_port" only while random port is off.
    void SetNetworkDefaultPort(uint16_t port);

    // Every other accessor, from the settings table.
    VORLAN_CONFIG_SETTINGS(VORLAN_CONFIG_DECLARE_INT, VORLAN_CONFIG_DECLARE_BOOL,
                           VORLAN_CONFIG_DECLARE_DOUBLE, VORLAN_CONFIG_DECLARE_TEXT,
                           VORLAN_CONFIG_DECLARE_PORT, VORLAN_CONFIG_DECLARE_PAIR, VORLAN_CONFIG_DECLARE_LIST)

    ~Config() override;

private:
    friend class GlobalConfig;
    template <class T> friend class ContextMember;

    // Closes the open profile file without writing its pending changes when it is the
    // file at path: its profile is being removed, and the file must not come back.
    void DiscardFile(const std::string& path);

    struct CachedValue
    {
        int32_t integer = 0; // int, bool, port, first of a pair
        int32_t second = 0;  // second of a pair
        double real = 0;
        std::string text;
    };

    Config();

    int32_t GetIntValue(int id);
    double GetDoubleValue(int id);
    std::string GetTextValue(int id);
    IntPair GetPairValue(int id);
    void SetIntValue(int id, int32_t value);
    void SetDoubleValue(int id, double value);
    void SetTextValue(int id, const std::string& value);
    void SetPairValue(int id, const IntPair& value);
    void StoreValue(int id, const CachedValue& value);

    // What became of an unreadable profile file: left as it is (kiosk mode), protected from
    // every save because it could not be moved, or moved aside (a new file is written).
    enum class UnreadableFile
    {
        Used,
        Protected,
        MovedAside,
    };
    UnreadableFile KeepUnreadableFile(const std::string& path) REQUIRES(this);
    // Reads every setting of the open file into the cached values.
    void ReadAllRows() REQUIRES(this);
    void ReadRow(int id) REQUIRES(this);
    void WriteRow(int id) REQUIRES(this);
    void ReadStunServers() REQUIRES(this);
    void WriteStunServers() REQUIRES(this);
    void SetBuiltinValue(int id) REQUIRES(this);
    void RecomputeBandwidth();
    // Hands the port this run is configured for to the log's header.
    void PublishConfiguredPort();
    void SetUserName(int which, const std::string& name);
    bool StoreSipPwd(const std::string& password) REQUIRES(this);

    // The writer thread's work: the pending changes of the open file written without the lock.
    void WritePending();

    std::unique_ptr<DeferredWriter> writer_;
    std::unique_ptr<ConfigWrapper> file_ GUARDED_BY(this);
    std::unique_ptr<UserInfo> userInfo_ GUARDED_BY(this);
    std::unique_ptr<UserInfo> capabilitiesWork_ GUARDED_BY(this); // the working copy between Begin/End
    bool resetOnExit_ GUARDED_BY(this) = false;
    std::vector<CachedValue> values_ GUARDED_BY(this);
    std::vector<std::string> stunServers_ GUARDED_BY(this);
};
