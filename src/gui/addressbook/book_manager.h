// Managing the address books of config.ini from the window: the duplicate of a book and the
// texts of the removal question.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GlobalConfig;
class AddressBookModel;

struct DuplicateResult
{
    bool ok = false;
    int32_t bookId = -1; // the new book's id
    std::string error;   // why it failed (for the user), empty on success
};

// Makes a new book whose file is a byte copy of the source book's file (the active book is
// saved first, so that it holds the current contents) and lists it in config.ini. The copy is
// made before the new book is listed: when the source cannot be read or the copy cannot be
// written, the new book's file is removed again, nothing is listed and the error says why.
DuplicateResult DuplicateAddressBook(GlobalConfig& config, AddressBookModel& model, int32_t sourceId);

// The removal question for a book used by these profiles (translated and filled): the plain
// question, the one-profile text or the profiles one a line after "  - ".
std::string RemoveBookQuestion(const std::string& bookName, const std::vector<std::string>& profiles);
