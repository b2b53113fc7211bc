// Language: translation of English text keys into the current interface language.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/subject/subject.h"

struct TextTable;

using StringMap = std::map<std::string, std::string>;

// One language: its string map, built from its text table, and its display name.
class AbstractLanguageFactory
{
public:
    virtual ~AbstractLanguageFactory() = default;
    virtual StringMap GetStringMap() const = 0;
    virtual std::string GetName() const = 0;
};

// The five languages, each a singleton whose map is built from its table when it is first
// asked for: pair by pair, a later pair of a key replacing the earlier text.
class TableLanguage : public AbstractLanguageFactory
{
public:
    TableLanguage(const TextTable& table, const char* name);
    StringMap GetStringMap() const override { return map_; }
    std::string GetName() const override { return name_; }

private:
    StringMap map_;
    std::string name_;
};

class EnglishLanguage : public TableLanguage
{
public:
    static EnglishLanguage* GetInstance();

private:
    EnglishLanguage();
};
class GermanLanguage : public TableLanguage
{
public:
    static GermanLanguage* GetInstance();

private:
    GermanLanguage();
};
class SpanishLanguage : public TableLanguage
{
public:
    static SpanishLanguage* GetInstance();

private:
    SpanishLanguage();
};
class FrenchLanguage : public TableLanguage
{
public:
    static FrenchLanguage* GetInstance();

private:
    FrenchLanguage();
};
class PolishLanguage : public TableLanguage
{
public:
    static PolishLanguage* GetInstance();

private:
    PolishLanguage();
};

// The process-wide language service: the current language's map and the English and German
// maps that every lookup falls back to. Texts are UTF-8. A Subject: the language-aware
// controls attach to it and get Update (last attached first) after every switch. Lookups may
// come from any thread; a switch replaces the current map under the service's lock, and the
// observers are told after the lock is released (attach, detach and switch belong to the GUI
// thread).
class Language : public Subject
{
public:
    static constexpr int kLanguageCount = 5; // 0 English, 1 German, 2 Spanish, 3 French, 4 Polish

    // The service, a member of the client's context (ContextMember<Language>); a fault when none
    // exists.
    static Language* GetInstance();
    // The service when it exists, else null: for controls that detach while the program ends.
    static Language* FindInstance();

    // Index of the system language from the locale (LC_ALL, LC_MESSAGES, LANG): English and its
    // variants 0, German 1, Spanish 2, French 3, Polish 4 (regional variants included), anything
    // else 0.
    static int GetDefaultLanguageIndex();
    // Index to code: 0 "en", 1 "de", 2 "es", 3 "fr", 4 "pl", any other "en".
    static std::string GetLanguageCode(int index);
    // Display name of a language in its own language: "English", "Deutsch", "Español",
    // "Français", "Polski"; empty for an index outside 0..4.
    static std::string GetLanguageName(int index);

    // Makes the language current and notifies the observers (also for the current index);
    // an index outside 0..4 changes nothing and notifies nobody.
    void SetLanguage(int index);
    int GetLanguageIndex() const;
    int GetCurrentIndex() const { return GetLanguageIndex(); }
    // Code of the current language.
    std::string GetLanguageCode() const;

    // The current map's non-empty text of the key, else English's, else German's, else the key.
    std::string Translate(const std::string& key) const;

    // Sets the text of a key in one language's map (and in the current map when that language
    // is current). For tests that need a text no table holds.
    void AddText(int index, const std::string& key, const std::string& text);

private:
    template <class T> friend class ContextMember;
    Language();

    mutable std::mutex lock_;
    int current_ = 0;
    StringMap currentMap_;
    StringMap englishMap_;
    StringMap germanMap_;
    std::vector<StringMap> maps_; // index order
    std::vector<std::string> names_;
};

// The one way the program translates a key: the language service's text of key in the current
// language (with its fall-backs), the service made on first use.
std::string Translate(const std::string& key);
