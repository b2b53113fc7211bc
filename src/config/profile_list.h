// ProfileList: the profiles of config.ini, each a named set of settings with its address book.
#pragma once

#include <cstdint>
#include <string>

#include "config/record_list.h"

// A named set of settings: its settings file (relative to the data directory, starting
// with "/") and the id of its address book. Name and file lose trailing white space
// whenever they are set.
class Profile
{
public:
    Profile() = default;
    Profile(const std::string& file, const std::string& name, int32_t id, int32_t addressBookId);

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name);
    const std::string& GetFile() const { return file_; }
    void SetFile(const std::string& file);
    int32_t GetAddressBookId() const { return addressBookId_; }
    void SetAddressBookId(int32_t id) { addressBookId_ = id; }

private:
    int32_t id_ = 1;
    std::string name_;
    std::string file_;
    int32_t addressBookId_ = 0;
};

class ProfileList : public RecordList<Profile>
{
public:
    // The records as read from config.ini with their ids made unique: a record listed twice
    // (same id, name, file and book) is read once; one with a taken id or an id below 1 gets
    // the smallest id that no record of the file names.
    static void MakeIdsUnique(Records& records);
};
