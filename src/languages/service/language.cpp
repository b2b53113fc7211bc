// Language: the five languages built from their text tables, the locale default and the lookup.
#include "languages/service/language.h"

#include <cctype>
#include <cstdlib>

#include "base/debug/context_member.h"
#include "languages/text_tables.h"

namespace
{

const char* const kCodes[Language::kLanguageCount] = {"en", "de", "es", "fr", "pl"};
constexpr int kEnglish = 0;
constexpr int kGerman = 1;

bool IsValidIndex(int index)
{
    return index >= 0 && index < Language::kLanguageCount;
}

// The non-empty text of a key in a map, or null.
const std::string* Text(const StringMap& map, const std::string& key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->second.empty())
    {
        return nullptr;
    }
    return &found->second;
}

} // namespace

TableLanguage::TableLanguage(const TextTable& table, const char* name) : name_(name)
{
    for (const TextPair& pair : table)
    {
        if (pair.key != nullptr)
        {
            map_[pair.key] = pair.text;
        }
    }
}

EnglishLanguage::EnglishLanguage() : TableLanguage(EnglishTexts, "English") {}
GermanLanguage::GermanLanguage() : TableLanguage(GermanTexts, "Deutsch") {}
SpanishLanguage::SpanishLanguage() : TableLanguage(SpanishTexts, "Español") {}
FrenchLanguage::FrenchLanguage() : TableLanguage(FrenchTexts, "Français") {}
PolishLanguage::PolishLanguage() : TableLanguage(PolishTexts, "Polski") {}

// The language objects live as long as the process; the service copies their maps.
EnglishLanguage* EnglishLanguage::GetInstance()
{
    static EnglishLanguage* language = new EnglishLanguage();
    return language;
}
GermanLanguage* GermanLanguage::GetInstance()
{
    static GermanLanguage* language = new GermanLanguage();
    return language;
}
SpanishLanguage* SpanishLanguage::GetInstance()
{
    static SpanishLanguage* language = new SpanishLanguage();
    return language;
}
FrenchLanguage* FrenchLanguage::GetInstance()
{
    static FrenchLanguage* language = new FrenchLanguage();
    return language;
}
PolishLanguage* PolishLanguage::GetInstance()
{
    static PolishLanguage* language = new PolishLanguage();
    return language;
}

Language::Language()
{
    const AbstractLanguageFactory* languages[kLanguageCount] = {
        EnglishLanguage::GetInstance(), GermanLanguage::GetInstance(), SpanishLanguage::GetInstance(),
        FrenchLanguage::GetInstance(), PolishLanguage::GetInstance()};
    for (const AbstractLanguageFactory* language : languages)
    {
        maps_.push_back(language->GetStringMap());
        names_.push_back(language->GetName());
    }
    englishMap_ = maps_[kEnglish];
    germanMap_ = maps_[kGerman];
    currentMap_ = englishMap_;
}

Language* Language::GetInstance()
{
    return ContextMember<Language>::Require();
}

Language* Language::FindInstance()
{
    return ContextMember<Language>::Find();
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
    // "de_DE.UTF-8", "de", "de_AT@euro", "es-MX": the language is the part before the region.
    const char next = locale[2];
    if (next != '\0' && next != '_' && next != '.' && next != '@' && next != '-')
    {
        return kEnglish;
    }
    const std::string code = {static_cast<char>(std::tolower(static_cast<unsigned char>(locale[0]))),
                              static_cast<char>(std::tolower(static_cast<unsigned char>(locale[1])))};
    for (int index = 0; index < kLanguageCount; ++index)
    {
        if (code == kCodes[index])
        {
            return index;
        }
    }
    return kEnglish;
}

std::string Language::GetLanguageCode(int index)
{
    return IsValidIndex(index) ? kCodes[index] : kCodes[kEnglish];
}

std::string Language::GetLanguageName(int index)
{
    if (!IsValidIndex(index))
    {
        return std::string();
    }
    Language* language = GetInstance();
    std::lock_guard<std::mutex> guard(language->lock_);
    return language->names_[static_cast<size_t>(index)];
}

void Language::SetLanguage(int index)
{
    if (!IsValidIndex(index))
    {
        return;
    }
    {
        StringMap copy = maps_[static_cast<size_t>(index)];
        std::lock_guard<std::mutex> guard(lock_);
        currentMap_.swap(copy);
        current_ = index;
    }
    Notify();
}

int Language::GetLanguageIndex() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return current_;
}

std::string Language::GetLanguageCode() const
{
    return GetLanguageCode(GetLanguageIndex());
}

std::string Language::Translate(const std::string& key) const
{
    std::lock_guard<std::mutex> guard(lock_);
    for (const StringMap* map : {&currentMap_, &englishMap_, &germanMap_})
    {
        if (const std::string* text = Text(*map, key))
        {
            return *text;
        }
    }
    return key;
}

void Language::AddText(int index, const std::string& key, const std::string& text)
{
    if (!IsValidIndex(index))
    {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    maps_[static_cast<size_t>(index)][key] = text;
    if (index == kEnglish)
    {
        englishMap_[key] = text;
    }
    if (index == kGerman)
    {
        germanMap_[key] = text;
    }
    if (index == current_)
    {
        currentMap_[key] = text;
    }
}

std::string Translate(const std::string& key)
{
    return Language::GetInstance()->Translate(key);
}
