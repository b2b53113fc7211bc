// ScramblePassword: the reversible stored form of the SIP password in the profile file.
#pragma once

#include <cstddef>
#include <string>

// The longest password (UTF-8 bytes) whose stored form reads back with UnscramblePassword
// ("base/net_message/password_scramble.h"): the stored text of n bytes has 2 + 2n
// characters and the reader takes at most 199 of them.
constexpr size_t kMaxScrambledPasswordBytes = 98;

// Upper-case hexadecimal text: two characters that set the running sum, then one pair
// per password byte (the byte plus the running sum), and for passwords of at most 14
// bytes a pair that reads as a zero byte followed by random pairs up to 32 characters.
// The same password gives a different text each time. A text that is not valid UTF-8
// counts as empty.
std::string ScramblePassword(const std::string& password);
