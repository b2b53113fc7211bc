// Opening web pages in the user's default browser.
#pragma once

#include <string>

// True for an address the program hands to the browser: it starts with "http://" or
// "https://" (any case), has a host part and holds no blank or control character.
bool IsBrowserUrl(const std::string& url);

// Opens the address with the desktop's opener ("xdg-open"), passed to it as one argument and
// started directly, without a shell. Addresses that IsBrowserUrl refuses are logged and not
// opened. True when the opener was started.
bool OpenUrlInBrowser(const std::string& url);
