// LanguageSwitch: storing the chosen language and switching to it.
#include "gui/main/language_switch.h"

#include "config/config.h"
#include "languages/service/language.h"

bool LanguageSwitch::Select(int index)
{
    if (index < 0 || index >= Language::kLanguageCount)
        return false;
    Config::GetInstance()->SetLanguageIndex(index);
    Language::GetInstance()->SetLanguage(index);
    return true;
}
