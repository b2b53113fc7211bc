// AddressBookModel: the active profile's address book in memory, its groups and quick dial.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/subject/subject.h"
#include "gui/addressbook/contact.h"
#include "gui/addressbook/group.h"

class BuddyListPanel;
class QuickDialPanel;

// One instance per process, used in the GUI thread only. Every change is announced to the
// observers after it is made, with the codes below (they share one number space with the
// other subjects of the program). Groups 0, 1 and 2 are the predefined groups All, Private
// and Business; every contact added is a member of All. The book lives in an XML file
// (address_book_file.cpp): Load empties the model and reads a file, Save writes the active
// profile's book.
class AddressBookModel : public Subject
{
public:
    // Notifies the Aspect::Book... aspects (base/subject/aspects.h).

    static constexpr int32_t kQuickDialSize = 10;
    static constexpr int32_t kPredefinedGroupCount = 3;

    // The client's book, a member of its context (ContextMember<AddressBookModel>, ended at
    // program end); a fault when none exists. Other models may be made for tests.
    static AddressBookModel* GetInstance();

    AddressBookModel();
    ~AddressBookModel() override;

    // Contacts.
    int32_t GetContactCount() const { return static_cast<int32_t>(contacts_.size()); }
    // The contact at a position; null past the end or on an empty list.
    Contact* GetContactByIndex(int32_t position);
    // The last contact carrying the id; null when none does.
    Contact* GetContactById(int32_t id);
    // Raises the highest-id mark by one and returns it.
    int32_t NextContactId();
    // Stores a copy, makes it a member of All, raises the id mark; sends 3.
    void AddContact(const Contact& contact);
    // Replaces the stored contact of the same id (sends 6 and 7), else adds it.
    void UpdateContact(const Contact& contact);
    // Removes the contact (and its quick-dial entry); sends 1. False for an unknown id.
    bool RemoveContact(int32_t id);
    void SetSelectedContacts(const std::vector<int32_t>& ids) { selectedContacts_ = ids; }
    void RemoveSelectedContacts();

    // Groups.
    int32_t GetGroupCount() const { return static_cast<int32_t>(groups_.size()); }
    Group* GetGroupByIndex(int32_t position);
    // The predefined groups' names in the current language (their stored name follows), a
    // user group's own name; empty out of range.
    std::string GetGroupName(int32_t position);
    void GetGroupNames(std::vector<std::string>& names);
    // Takes ownership; sends 4 with the group's name.
    void AddGroup(Group* group);
    // Removes the user group at the position (positions 0..2 are refused); sends 2 when
    // notify is set.
    bool RemoveGroup(int32_t position, bool notify);
    void SetSelectedGroups(const std::vector<int32_t>& positions) { selectedGroups_ = positions; }
    const std::vector<int32_t>& GetSelectedGroups() const { return selectedGroups_; }
    void RemoveSelectedGroups();

    // Quick dial: the ten most recently called contacts, position 0 the newest.
    int16_t GetQuickDialCount() const { return quickDialCount_; }
    int32_t GetQuickDialId(int32_t position) const;
    std::string GetQuickDialName(int32_t position);
    // Puts the contact first (moving it up when it is there already), sends 133 and saves.
    void AddToQuickDial(int32_t id);
    void RemoveFromQuickDial(int32_t id);
    void ClearQuickDial();
    void SetQuickDialName(int32_t position, const std::string& text);

    // The main window's panels register themselves here and clear their entry when they go.
    void SetBuddyListPanel(BuddyListPanel* panel) { buddyListPanel_ = panel; }
    BuddyListPanel* GetBuddyListPanel() const { return buddyListPanel_; }
    void SetQuickDialPanel(QuickDialPanel* panel) { quickDialPanel_ = panel; }
    QuickDialPanel* GetQuickDialPanel() const { return quickDialPanel_; }

    // The address-book window's sort order, read from the settings by Clear.
    int32_t GetOrderedColumn() const { return orderedColumn_; }
    void SetOrderedColumn(int32_t column) { orderedColumn_ = column; }
    bool IsOrderedDesc() const { return orderedDesc_; }
    void SetOrderedDesc(bool desc) { orderedDesc_ = desc; }

    // Empties the model (no groups afterwards); sends 171.
    void Clear();
    // Creates All, Private and Business in the current language; sends 4, 4, 4, 5.
    void CreatePredefinedGroups();

    // Storage (address_book_file.cpp). Load: true when a file was read to its end.
    bool Load(const std::string& path);
    void Save();
    // False (after showing the write-protection message) when the file cannot be written;
    // false (logged, the old file unchanged) when the book is beyond what Load reads back.
    bool WriteFile(const std::string& path);
    // Why a file of this book would not read back whole (beyond a bound of the reader), or empty.
    std::string WhyNotReadBack() const;
    // The document that WriteFile writes.
    std::string ToXml();
    // Makes the document and hands its bytes to sink in blocks as they are made; false when
    // the document could not be made or sink refused a block.
    bool SaveXml(const std::function<bool(const char* data, size_t size)>& sink);

    // Used while a file is read: the quick-dial list emptied and filled in file order, without
    // notifications.
    void ClearQuickDialSilently();
    void AppendQuickDial(int32_t id);

private:
    void AddQuickDialEntry(int32_t id);
    std::string QuickDialText(const Contact& contact) const;

    std::vector<std::unique_ptr<Contact>> contacts_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<int32_t> selectedGroups_;
    std::vector<int32_t> selectedContacts_;
    BuddyListPanel* buddyListPanel_ = nullptr;
    QuickDialPanel* quickDialPanel_ = nullptr;
    int32_t highestId_ = 0;
    std::array<int32_t, kQuickDialSize> quickDialIds_;
    int16_t quickDialCount_ = 0;
    std::array<std::string, kQuickDialSize> quickDialTexts_;
    int32_t orderedColumn_ = 0;
    bool orderedDesc_ = false;
};
