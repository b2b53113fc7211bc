// The product version this program announces and the build number it reports.
#pragma once

#include <cstdint>

constexpr const char* kEditionName = "Selvane opal";
constexpr uint8_t kVersionMajor = 1;
constexpr uint8_t kVersionMinor = 5;
constexpr uint16_t kVersionBuild = 1;
// The build number, kept as text and read as a decimal number where it is used.
constexpr const char* kBuildNumberText = "2787";
// Capability flags of the own record: 0x40, compressed list copies (0x200) and packed
// group data transfers (0x400).
constexpr uint32_t kOwnCapabilityFlags = 0x40 | 0x200 | 0x400;
// The largest group this client takes part in, announced in the own record (the group
// protocol's member limit).
constexpr uint8_t kOwnMaxGroupSize = 4;
