// Language: translation of English text keys into the current interface language.
#pragma once

#include <map>
#include <mutex>
#include <string>

// The process-wide language service. Texts are UTF-8. The text tables of the five
// languages are filled by AddText; a key without a text falls back to English, then
// German, then the key itself.
class Language
{
public:
    static constexpr int kLanguageCount = 5; // 0 English, 1 German, 2 Spanish, 3 French, 4 Polish

    static Language* GetInstance();
    static void DeleteInstance();

    // Index of the system language from the locale (LC_ALL, LC_MESSAGES, LANG): English
    // variants 0, German 1, Spanish 2, French 3, Polish 4, anything else 0.
    static int GetDefaultLanguageIndex();
    // Index to code: 0 "en", 1 "de", 2 "es", 3 "fr", 4 "pl", any other "en".
    static std::string GetLanguageCode(int index);
    // Display name of a language: "English", "Deutsch", "Español", "Français", "Polski".
    static std::string GetLanguageName(int index);

    // Makes the language current; an index outside 0..4 changes nothing.
    void SetLanguage(int index);
    int GetLanguageIndex() const;
    // Code of the current language.
    std::string GetLanguageCode() const;

    // The text of an English key in the current language, else English, else German, else the key.
    std::string Translate(const std::string& key) const;

    // Adds (or replaces) the text of a key in one language's table.
    void AddText(int index, const std::string& key, const std::string& text);

private:
    Language() = default;

    mutable std::mutex lock;
    int current = 0;
    std::map<std::string, std::string> tables[kLanguageCount];
};
