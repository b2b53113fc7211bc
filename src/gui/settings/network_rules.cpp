// Network rules: presets, typed values, port fields, proxies and the STUN list editor.
#include "gui/settings/network_rules.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace
{

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

} // namespace

const std::array<DslPreset, kDslPresetCount>& DslPresets()
{
    static const std::array<DslPreset, kDslPresetCount> presets = {{{"DSL light", 64, 384},
                                                                    {"DSL 1000", 128, 1024},
                                                                    {"DSL 2000", 192, 2048},
                                                                    {"DSL 2000+", 384, 2048},
                                                                    {"DSL 3000", 256, 3072},
                                                                    {"DSL 6000", 512, 6144},
                                                                    {"DSL 16000", 1024, 16384},
                                                                    {"User defined", 0, 0}}};
    return presets;
}

int PresetForPair(int upload, int download)
{
    for (int index = 0; index < kUserDefinedPreset; ++index)
    {
        if (DslPresets()[index].upload != upload)
            continue;
        return DslPresets()[index].download == download ? index : kUserDefinedPreset;
    }
    return kUserDefinedPreset;
}

int LeadingDigitsValue(const std::string& text)
{
    long value = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // Capped well above any bandwidth, so long digit runs cannot overflow.
        value = std::min(value * 10 + (c - '0'), 100000000L);
    }
    return static_cast<int>(value);
}

int TypedBandwidth(const std::string& text, bool uploadFieldChanged)
{
    const std::string trimmed = TrimEnd(text);
    if (trimmed.empty())
        return kMinimumBandwidthKbps;
    const int value = LeadingDigitsValue(trimmed);
    if (value >= kMinimumBandwidthKbps)
        return value;
    return uploadFieldChanged ? kMinimumBandwidthKbps - 1 : kMinimumBandwidthKbps;
}

std::string TrimEnd(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

PortField ReadPortField(const std::string& text)
{
    PortField field;
    const std::string trimmed = TrimEnd(text);
    if (trimmed.empty())
        return field;
    // Read from the leading digits, as the field's digits-only filter leaves them.
    field.kind = PortField::Invalid;
    if (!std::isdigit(static_cast<unsigned char>(trimmed.front())))
        return field;
    const int value = LeadingDigitsValue(trimmed);
    if (value < 1 || value > 65535)
        return field;
    field.kind = PortField::Valid;
    field.port = static_cast<uint16_t>(value);
    return field;
}

bool ProxyInUse(const ProxyPageValues& proxy)
{
    return !proxy.httpHost.empty() || !proxy.httpsHost.empty();
}

bool StunListEditor::Add(const std::string& text)
{
    const std::string server = TrimEnd(text);
    if (server.empty() || Find(server) >= 0)
        return false;
    servers_.insert(servers_.begin(), server);
    return true;
}

void StunListEditor::Delete(int index)
{
    if (index >= 0 && index < static_cast<int>(servers_.size()))
        servers_.erase(servers_.begin() + index);
}

int StunListEditor::MoveUp(int index)
{
    if (index <= 0 || index >= static_cast<int>(servers_.size()))
        return index;
    std::swap(servers_[index], servers_[index - 1]);
    return index - 1;
}

int StunListEditor::MoveDown(int index)
{
    if (index < 0 || index + 1 >= static_cast<int>(servers_.size()))
        return index;
    std::swap(servers_[index], servers_[index + 1]);
    return index + 1;
}

int StunListEditor::Find(const std::string& text) const
{
    for (size_t index = 0; index < servers_.size(); ++index)
    {
        if (EqualNoCase(servers_[index], text))
            return static_cast<int>(index);
    }
    return -1;
}
