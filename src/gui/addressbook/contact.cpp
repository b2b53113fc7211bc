// Contact: the listed name of a contact.
#include "gui/addressbook/contact.h"
#include "base/debug/utf8.h"

// Joins the names from trimmed copies, so blank-only names count as missing. A forename alone
// keeps its blank: "Anna" gives "Anna ", a surname alone has none.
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
