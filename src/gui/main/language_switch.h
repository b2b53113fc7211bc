// LanguageSwitch: the language chosen in the language menu.
#pragma once

// The choice is stored in the active profile ("gui/language/index") and then made the current
// language. An index outside the program's languages changes nothing.
class LanguageSwitch
{
public:
    // True when the language was switched.
    static bool Select(int index);
};
