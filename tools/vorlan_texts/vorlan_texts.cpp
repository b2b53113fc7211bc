// vorlan-texts: the language service's lookup, the tables' pair counts and the keys a language
// lacks, from the command line.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "base/debug/context_member.h"
#include "languages/service/language.h"
#include "languages/text_tables.h"

namespace
{

const char kUsage[] =
    "usage: vorlan-texts --lang N KEY     the text the lookup gives for KEY in language N\n"
    "       vorlan-texts --counts         one line per table: its code and its pair count\n"
    "       vorlan-texts --untranslated N the catalogue keys language N lacks or holds empty,\n"
    "                                     one per line, line breaks written as \\n\n"
    "Languages: 0 English, 1 German, 2 Spanish, 3 French, 4 Polish.\n";

const TextTable* TableOf(int index)
{
    switch (index)
    {
    case 0:
        return &EnglishTexts;
    case 1:
        return &GermanTexts;
    case 2:
        return &SpanishTexts;
    case 3:
        return &FrenchTexts;
    case 4:
        return &PolishTexts;
    default:
        return nullptr;
    }
}

bool ParseIndex(const char* text, int& index)
{
    if (text == nullptr || text[0] < '0' || text[0] > '4' || text[1] != '\0')
    {
        return false;
    }
    index = text[0] - '0';
    return true;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The catalogue keys language [index] lacks or holds empty, once each, one per line.
void PrintUntranslated(int index)
{
    std::set<std::string> present;
    for (const TextPair& pair : *TableOf(index))
    {
        if (pair.key != nullptr && pair.text[0] != '\0')
        {
            present.insert(pair.key);
        }
    }
    std::set<std::string> listed;
    for (const TextPair& pair : EnglishTexts)
    {
        const std::string key = pair.key;
        if (present.count(key) || !listed.insert(key).second)
        {
            continue;
        }
        std::string line;
        for (char c : key)
        {
            line += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        std::printf("%s\n", line.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    int index = 0;
    if (command == "--lang" && argc == 4 && ParseIndex(argv[2], index))
    {
        ContextMember<Language> member;
        Language* language = &member.Get();
        language->SetLanguage(index);
        const std::string text = language->Translate(argv[3]);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    if (command == "--counts" && argc == 2)
    {
        for (int i = 0; i < Language::kLanguageCount; ++i)
        {
            std::printf("%s %zu\n", Language::GetLanguageCode(i).c_str(), TableOf(i)->count);
        }
        return 0;
    }
    if (command == "--untranslated" && argc == 3 && ParseIndex(argv[2], index))
    {
        PrintUntranslated(index);
        return 0;
    }
    return Usage();
}
