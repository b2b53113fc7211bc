// Reads arbitrary bytes as a profile's settings file, saves it and reads it again: loading
// must never crash or hang, and the second read must give the same settings as the first.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/debug/context_member.h"
#include "config/config.h"
#include "fuzz/fuzz_user_file.h"
#include "languages/service/language.h"

namespace
{

std::string Format(int32_t value)
{
    return std::to_string(value);
}
std::string Format(bool value)
{
    return value ? "1" : "0";
}
std::string Format(uint16_t value)
{
    return std::to_string(value);
}
std::string Format(double value)
{
    // The precision the file keeps ("%g").
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}
std::string Format(const std::string& value)
{
    return "\"" + value + "\"";
}
std::string Format(const IntPair& value)
{
    return std::to_string(value.first) + "," + std::to_string(value.second);
}

#define SNAP_GS(Name) text += #Name "=" + Format(config->Get##Name()) + "\n";
#define SNAP_G(Name) SNAP_GS(Name)
#define SNAP_S(Name)
#define SNAP_N(Name)
#define SNAP_INT(access, Name, key, def, builtin, flags) SNAP_##access(Name)
#define SNAP_BOOL(access, Name, key, def, builtin, flags) SNAP_##access(Name)
#define SNAP_DOUBLE(access, Name, key, def, builtin, flags) SNAP_##access(Name)
#define SNAP_TEXT(access, Name, key, flags) SNAP_##access(Name)
#define SNAP_PORT(access, Name, key, def, builtin, flags)
#define SNAP_PAIR(access, Name, keyA, keyB, defA, defB, builtinA, builtinB, flags) SNAP_##access(Name)
#define SNAP_LIST(Name, countKey, entryFormat)

// Every setting as text.
std::string Settings(Config* config)
{
    std::string text;
    VORLAN_CONFIG_SETTINGS(SNAP_INT, SNAP_BOOL, SNAP_DOUBLE, SNAP_TEXT, SNAP_PORT, SNAP_PAIR, SNAP_LIST)
    text += "names=" + config->GetUserInfoForename() + "|" + config->GetUserInfoSurname() + "|" +
            config->GetUserInfoNickname() + "\n";
    text += "sip_pwd=" + config->GetSipPwd() + "\n";
    // A random port is drawn anew at every load.
    if (!config->GetNetworkRandomPort())
        text += "port=" + Format(config->GetNetworkDefaultPort()) + "\n";
    for (const std::string& server : config->GetIceNetworkStunServers())
        text += "stun=" + server + "\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The language the settings' texts need lives for the whole run.
    static ContextMember<Language>* const language = new ContextMember<Language>();
    (void)language;
    const std::string path = WriteFuzzUserFile("profile.ini", data, size);

    ContextMember<Config> member;
    Config* config = &member.Get();
    config->Load(path);
    const std::string first = Settings(config);
    if (!config->Save())
        abort();
    config->Load(path);
    AbortUnlessSameAfterSave("settings changed by a save", first, Settings(config));
    return 0;
}
