// AddressBookList: the address books of config.ini and the form of their file names.
#pragma once

#include <cstdint>
#include <string>

#include "config/record_list.h"

// An address book: its XML file (relative to the data directory, starting with "/"),
// its name and id.
class AddressBook
{
public:
    AddressBook() = default;
    AddressBook(int32_t id, const std::string& name, const std::string& file);
    virtual ~AddressBook() = default;

    const std::string& GetFile() const { return file_; }
    void SetFile(const std::string& file) { file_ = file; }
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }

private:
    std::string file_;
    std::string name_;
    int32_t id_ = 0;
};

class AddressBookList : public RecordList<AddressBook>
{
public:
    // Whether a book's file (relative to the data directory) has the form the program gives its
    // books: "/contacts/addressbook.xml" (the first book) or "/contacts/addressbook<n>.xml"
    // (n without a leading zero, at most nine digits). Only such files are read, written, copied
    // or deleted as books, so that a crafted config.ini cannot name another file of the data
    // folder (a profile's settings) to overwrite or delete.
    static bool IsBookFile(const std::string& file);

    // The records as read from config.ini with their ids made unique: a record listed twice
    // (same id, name and file) is read once; one with a taken id gets the smallest id that no
    // record of the file names (any id, 0 and below too, is valid for a book).
    static void MakeIdsUnique(Records& records);
};
