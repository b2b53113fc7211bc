// ConfigIniFile: "<data dir>/config.ini", its keys and records read and written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/address_book_list.h"
#include "config/config_wrapper.h"
#include "config/file_history.h"
#include "config/profile_list.h"

// Only reads and writes: it asks the user nothing and tells nothing but the log. What it found
// wrong (records it left out) its owner, GlobalConfig, reports once the reading is over.
// Not locked: the owner holds its lock.
class ConfigIniFile
{
public:
    // The four top keys; the records are read only when all four are there.
    struct Header
    {
        int32_t profileNumber = 1;
        bool askForProfile = true;
        int32_t activeProfileId = 1;
        int32_t bookNumber = 0;
    };

    // Opens (does not yet read) the file in the data directory; onChange runs whenever a write
    // makes the image differ from the file.
    ConfigIniFile(const std::string& dataDirectory, std::function<void()> onChange);
    // Flushes pending key writes.
    ~ConfigIniFile();
    ConfigIniFile(const ConfigIniFile&) = delete;
    ConfigIniFile& operator=(const ConfigIniFile&) = delete;

    const std::string& GetPath() const { return path_; }
    // Whether the file was there when opened, and whether it could not be read.
    bool Existed() const { return existed_; }
    bool IsUnreadable() const { return unreadable_; }
    // Opens the path again as a new, empty file (after the old one was moved aside).
    void Reopen();

    void ReadHistory(FileHistory* history) const;
    // False (header untouched) when one of the four top keys is missing; a key that is there
    // but unreadable keeps its default.
    bool ReadHeader(Header* header) const;
    // The first count (at most kMaxRecords) profile records "/id<n>". A record that names no
    // settings file or one outside the data directory is left out: it is logged and its name
    // (or "#<n>") added to skipped. Ids are not yet made unique.
    std::vector<std::unique_ptr<Profile>> ReadProfiles(int32_t count,
                                                       std::vector<std::string>* skipped) const;
    // The first count (at most kMaxRecords) book records "/address_books/id<n>"; those whose
    // file is not of a book's form are logged and left out.
    std::vector<std::unique_ptr<AddressBook>> ReadAddressBooks(int32_t count) const;

    void WriteActiveProfile(int32_t id);
    void WriteAskForProfile(bool ask);
    void WriteProfileNumber(int32_t number);
    // The history, the top keys and every record into the image.
    void WriteRecords(const FileHistory& history, bool askForProfile, int32_t activeProfileId,
                      const ProfileList& profiles, const AddressBookList& books);

    // Whether the file (and the folder, through which it is replaced) may not be written.
    bool IsWriteProtected() const;
    bool Flush();
    // The pending changes for a write without the owner's lock (see ConfigWrapper).
    bool TakeSnapshot(ConfigWrapper::Snapshot* snapshot) { return file_->TakeSnapshot(snapshot); }
    void MarkChanged() { file_->MarkChanged(); }

    // More records than this in one config.ini are not ours; the rest is ignored.
    static constexpr int32_t kMaxRecords = 1024;

private:
    std::unique_ptr<Profile> ReadProfileRecord(int32_t n, std::vector<std::string>* skipped) const;
    void Open();

    std::string dataDirectory_;
    std::string path_;
    std::function<void()> onChange_;
    std::unique_ptr<ConfigWrapper> file_;
    bool existed_ = false;
    bool unreadable_ = false;
};
