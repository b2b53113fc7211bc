// AddressBookList: the address book records and their file names.
#include "config/address_book_list.h"

// The members are initialised in the order of their declaration in the class, file, name, then id.
AddressBook::AddressBook(int32_t id, const std::string& name, const std::string& file)
    : file_(file), name_(name), id_(id)
{
}

bool AddressBookList::IsBookFile(const std::string& file)
{
    static const std::string kFolderAndBase = "/contacts/addressbook";
    static const std::string kExtension = ".xml";
    // The length is tested first, so that prefix and extension cannot overlap and the substr below
    // gets no negative length: 21 plus 4 characters is the shortest name accepted.
    if (file.size() < kFolderAndBase.size() + kExtension.size() ||
        file.compare(0, kFolderAndBase.size(), kFolderAndBase) != 0 ||
        file.compare(file.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    {
        return false;
    }
    // For "/contacts/addressbook12.xml" this cuts two characters from position 21 and yields "12".
    const std::string number =
        file.substr(kFolderAndBase.size(), file.size() - kFolderAndBase.size() - kExtension.size());
    // No number (the first book), or up to nine digits without a leading zero.
    return number.empty() ||
           (number.size() <= 9 && number[0] != '0' &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

void AddressBookList::MakeIdsUnique(Records& records)
{
    // Name and file together tell whether two records are the same book.
    RecordList<AddressBook>::MakeIdsUnique(
        records, false,
        [](const AddressBook& a, const AddressBook& b)
        { return a.GetName() == b.GetName() && a.GetFile() == b.GetFile(); },
        "the address book");
}
