// ScramblePassword, UnscramblePassword: the reversible stored form of the SIP password in the profile file.
#pragma once

#include <cstddef>
#include <string>

// The longest password (UTF-8 bytes) whose stored form reads back with UnscramblePassword:
// the stored text of n bytes has 2 + 2n
// characters and the reader takes at most 199 of them.
constexpr size_t kMaxScrambledPasswordBytes = 98;

// Upper-case hexadecimal text: two characters that set the running sum, then one pair
// per password byte (the byte plus the running sum), and for passwords of at most 14
// bytes a pair that reads as a zero byte followed by random pairs up to 32 characters.
// The same password gives a different text each time. A text that is not valid UTF-8
// counts as empty.
std::string ScramblePassword(const std::string& password);

// The stored form is hexadecimal text, two digits per byte (high four bits first). The
// first two characters only seed an 8-bit running sum (the sum of their character codes);
// each following pair gives a byte b, the plain byte is b minus the running sum, and b is
// then added to it. The plain bytes up to the first zero byte are the password (UTF-8).
// A text shorter than two characters, longer than 199 bytes, not valid UTF-8, or whose
// plain bytes are not valid UTF-8 gives an empty text.
std::string UnscramblePassword(const std::string& stored);
