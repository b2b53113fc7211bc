// Network rules: the bandwidth presets and typing rules, port and proxy field checks, and the
// STUN list editor of the network pages, without a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One preset of the Internet access list (kbit/s).
struct DslPreset
{
    const char* name;
    int upload;
    int download;
};

constexpr int kDslPresetCount = 8;
// The last preset: the user's own values.
constexpr int kUserDefinedPreset = kDslPresetCount - 1;
// Less is never stored, in either direction.
constexpr int kMinimumBandwidthKbps = 50;
constexpr uint16_t kDefaultNetworkPort = 5530;

// The seven fixed presets and "User defined" (its values 0, 0).
const std::array<DslPreset, kDslPresetCount>& DslPresets();
// The preset of a stored pair: the first fixed preset with that upload when its download
// matches too, otherwise "User defined".
int PresetForPair(int upload, int download);
// The leading whole number of a text (0 when it starts with none).
int LeadingDigitsValue(const std::string& text);
// The value a bandwidth field's text stands for after a change of one of the two fields: 50 when
// empty; below 50 raised to 50 when the download field changed and to 49 when the upload field
// changed (so Apply then reports the upload and raises it to 50).
int TypedBandwidth(const std::string& text, bool uploadFieldChanged);
// Trims white space at the text's end.
std::string TrimEnd(std::string text);

// A port field's text read as a decimal number.
struct PortField
{
    enum Kind
    {
        Empty,   // refilled with the port in use, no message
        Valid,   // 1-65535
        Invalid, // anything else: "Invalid port"
    };
    Kind kind = Empty;
    uint16_t port = 0;
};
PortField ReadPortField(const std::string& text);

// The proxy hosts as the proxy page applies them (the HTTP module reads the keys itself).
struct ProxyPageValues
{
    std::string httpHost;
    uint16_t httpPort = 3128;
    std::string httpsHost;
    uint16_t httpsPort = 3128;
    bool forAll = false;
};
// The proxy is used exactly while a host is given (the page writes false once both are empty).
bool ProxyInUse(const ProxyPageValues& proxy);

// The working copy of the STUN server list (first = asked first) and its editing rules.
class StunListEditor
{
public:
    explicit StunListEditor(std::vector<std::string> servers = {}) : servers_(std::move(servers)) {}

    const std::vector<std::string>& Servers() const { return servers_; }
    void SetServers(std::vector<std::string> servers) { servers_ = std::move(servers); }

    // The text trimmed at its end goes to the top unless a listed entry equals it without regard
    // to case; false when nothing was added (empty or listed already).
    bool Add(const std::string& text);
    // Removes the entry at the index (nothing outside the list).
    void Delete(int index);
    void DeleteAll() { servers_.clear(); }
    // The entry changes place with its neighbour above (below); the entry's index afterwards.
    int MoveUp(int index);
    int MoveDown(int index);
    // The first entry equal to the text without regard to case, or -1.
    int Find(const std::string& text) const;

private:
    std::vector<std::string> servers_;
};
