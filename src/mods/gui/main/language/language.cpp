// Language: the language service singleton, its locale default and the key look-up.
#include "mods/gui/main/language/language.h"

#include <cctype>
#include <cstdlib>

namespace
{

Language* instance = nullptr;
std::mutex instanceLock;

const char* const kCodes[Language::kLanguageCount] = {"en", "de", "es", "fr", "pl"};
const char* const kNames[Language::kLanguageCount] = {"English", "Deutsch", "Español", "Français", "Polski"};
constexpr int kEnglish = 0;
constexpr int kGerman = 1;

bool IsValidIndex(int index)
{
    return index >= 0 && index < Language::kLanguageCount;
}

} // namespace

Language* Language::GetInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    if (!instance)
        instance = new Language();
    return instance;
}

void Language::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    delete instance;
    instance = nullptr;
}

int Language::GetDefaultLanguageIndex()
{
    // The first locale variable that is set decides, as for the C library's messages.
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
        {
            locale = value;
            break;
        }
    }
    if (!locale || !std::isalpha(static_cast<unsigned char>(locale[0])) ||
        !std::isalpha(static_cast<unsigned char>(locale[1])))
    {
        return kEnglish;
    }
    // "de_DE.UTF-8", "de", "de_AT@euro": the language is the part before '_', '.', '@'.
    const char next = locale[2];
    if (next != '\0' && next != '_' && next != '.' && next != '@' && next != '-')
        return kEnglish;
    const char code[3] = {static_cast<char>(std::tolower(static_cast<unsigned char>(locale[0]))),
                          static_cast<char>(std::tolower(static_cast<unsigned char>(locale[1]))), '\0'};
    for (int index = 0; index < kLanguageCount; ++index)
    {
        if (std::string(code) == kCodes[index])
            return index;
    }
    return kEnglish;
}

std::string Language::GetLanguageCode(int index)
{
    return IsValidIndex(index) ? kCodes[index] : kCodes[kEnglish];
}

std::string Language::GetLanguageName(int index)
{
    return IsValidIndex(index) ? kNames[index] : std::string();
}

void Language::SetLanguage(int index)
{
    if (!IsValidIndex(index))
        return;
    std::lock_guard<std::mutex> guard(lock);
    current = index;
}

int Language::GetLanguageIndex() const
{
    std::lock_guard<std::mutex> guard(lock);
    return current;
}

std::string Language::GetLanguageCode() const
{
    return GetLanguageCode(GetLanguageIndex());
}

std::string Language::Translate(const std::string& key) const
{
    std::lock_guard<std::mutex> guard(lock);
    for (int index : {current, kEnglish, kGerman})
    {
        const auto found = tables[index].find(key);
        if (found != tables[index].end())
            return found->second;
    }
    return key;
}

void Language::AddText(int index, const std::string& key, const std::string& text)
{
    if (!IsValidIndex(index))
        return;
    std::lock_guard<std::mutex> guard(lock);
    tables[index][key] = text;
}
