// UnscramblePassword: reads back a SIP password from the scrambled form kept in the settings.
#pragma once

#include <string>

// The stored form is hexadecimal text, two digits per byte (high four bits first). The
// first two characters only seed an 8-bit running sum (the sum of their character codes);
// each following pair gives a byte b, the plain byte is b minus the running sum, and b is
// then added to it. The plain bytes up to the first zero byte are the password (UTF-8).
// A text shorter than two characters, longer than 199 bytes, not valid UTF-8, or whose
// plain bytes are not valid UTF-8 gives an empty text.
std::string UnscramblePassword(const std::string& stored);
