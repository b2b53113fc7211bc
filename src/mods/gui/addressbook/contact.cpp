// Contact: the listed name of a contact.
#include "mods/gui/addressbook/contact.h"

// Builds the listed name from trimmed name fields, so a field holding only blanks counts as empty;
// the nickname is returned only when forename and surname are both empty after trimming.
std::string TrimWhiteSpace(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
    {
        return std::string();
    }
    const size_t last = text.find_last_not_of(blanks);
    // For " ab " first is 1 and last is 2, giving a length of 2.
    return text.substr(first, last - first + 1);
}

std::string Contact::GetFullName() const
{
    const std::string nickname = TrimWhiteSpace(nickname_);
    const std::string forename = TrimWhiteSpace(forename_);
    const std::string surname = TrimWhiteSpace(surname_);
    std::string result;
    if (!forename.empty())
    {
        result = forename + " ";
    }
    result += surname;
    if (result.empty())
    {
        return nickname;
    }
    return result;
}
