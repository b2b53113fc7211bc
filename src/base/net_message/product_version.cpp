// ProductVersion: wire form and version texts.
#include "base/net_message/product_version.h"

#include <cstdio>

#include "base/net_message/string_copy.h"

namespace
{
constexpr int kProductLine = 20;
constexpr const char* kProductWord = "VORLAN";
} // namespace

ProductVersion::ProductVersion(const std::string& name, uint8_t major, uint8_t minor, uint16_t build,
                               uint32_t revision)
    : name_(CopyString(name)), major_(major), minor_(minor), build_(build), revision_(revision)
{
}

void ProductVersion::Serialize()
{
    SerializeString(name_);
    SerializeU8(major_);
    SerializeU8(minor_);
    SerializeU16(build_);
    SerializeU32(revision_);
}

std::string ProductVersion::GetVersionString() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d", major_, minor_, build_);
    return text;
}

std::string ProductVersion::GetFullVersionString() const
{
    char text[64];
    std::snprintf(text, sizeof text, "A%d.%d.%d.%d.%d", major_, minor_, build_, kProductLine,
                  static_cast<int>(revision_));
    return text;
}

std::string ProductVersion::GetProductName() const
{
    return std::string(kProductWord) + " " + name_;
}

std::string ProductVersion::GetNameAndVersion() const
{
    std::string text = GetProductName() + " " + GetVersionString();
    if (major_ == 0 && minor_ == 0 && build_ == 0)
        text += "." + std::to_string(revision_);
    return text;
}
