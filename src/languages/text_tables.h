// The five built-in text tables: (key, text) pairs of UTF-8 strings in table order.
#pragma once

#include <cstddef>

struct TextPair
{
    const char* key;
    const char* text;
};

// One language's table, read from the first pair to the last. A key may occur twice; the
// later pair is the one a lookup shows. Built at compile time from the data files of this
// folder; nothing is read at run time.
struct TextTable
{
    const TextPair* pairs;
    size_t count;

    const TextPair* begin() const { return pairs; }
    const TextPair* end() const { return pairs + count; }
};

extern const TextTable EnglishTexts; // index 0, 992 pairs
extern const TextTable GermanTexts;  // index 1
extern const TextTable SpanishTexts; // index 2
extern const TextTable PolishTexts;  // index 4
extern const TextTable FrenchTexts;  // index 3

// The support e-mail address, a setting of the build (VORLAN_SUPPORT_EMAIL), which stands in
// the keys and texts of every table that name it.
extern const char* const kSupportEmail;
