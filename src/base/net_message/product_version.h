// ProductVersion: the edition text and version numbers a member announces.
#pragma once

#include <cstdint>
#include <string>

#include "base/net_message/serializable.h"

//   field     kind
//   name      text (the edition text)
//   major     u8
//   minor     u8
//   build     u16
//   revision  u32 (the build revision number)
class ProductVersion : public Serializable
{
public:
    ProductVersion() = default;
    ProductVersion(const std::string& name, uint8_t major, uint8_t minor, uint16_t build, uint32_t revision);

    void Serialize() override;

    // "major.minor.build"
    std::string GetVersionString() const;
    // "A<major>.<minor>.<build>.20.<revision>" (20 is the product line)
    std::string GetFullVersionString() const;
    // "VORLAN <name>"
    std::string GetProductName() const;
    // GetProductName, a blank, "major.minor.build"; when all three are 0 the revision
    // follows as a fourth number.
    std::string GetNameAndVersion() const;

    const std::string& GetName() const { return name_; }
    uint8_t GetMajor() const { return major_; }
    uint8_t GetMinor() const { return minor_; }
    uint16_t GetBuild() const { return build_; }
    uint32_t GetRevision() const { return revision_; }

private:
    std::string name_;
    uint8_t major_ = 0;
    uint8_t minor_ = 0;
    uint16_t build_ = 0;
    uint32_t revision_ = 0;
};
