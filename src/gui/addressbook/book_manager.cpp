// Duplicating an address book and the removal question's text.
#include "gui/addressbook/book_manager.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/debug/debug.h"
#include "config/config.h"
#include "config/global_config.h"
#include "config/safe_file.h"
#include "gui/addressbook/address_book_model.h"
#include "languages/service/language.h"

namespace
{

// A book of 32,000 contacts is about 40 MB.
constexpr uint64_t kMaxBookBytes = 512ull * 1024 * 1024;

// The text with each "%s" replaced in turn by the values (no format string is built from them).
std::string Fill(std::string text, const std::vector<std::string>& values)
{
    size_t from = 0;
    for (const std::string& value : values)
    {
        const size_t mark = text.find("%s", from);
        if (mark == std::string::npos)
            break;
        text.replace(mark, 2, value);
        from = mark + value.size();
    }
    return text;
}

} // namespace

DuplicateResult DuplicateAddressBook(GlobalConfig& config, AddressBookModel& model, int32_t sourceId)
{
    DuplicateResult result;
    AddressBook* source = config.FindAddressBook(sourceId);
    if (source == nullptr || !GlobalConfig::IsAddressBookFile(source->GetFile()))
    {
        result.error = "no such address book";
        return result;
    }
    // The active book's file holds what the window shows only once it is saved.
    model.Save();
    const std::string folder = Config::GetDataDirectory();
    const FileRead read = ReadRegularFile(folder + source->GetFile(), kMaxBookBytes);
    if (read.status != FileRead::Status::Read)
    {
        result.error = read.status == FileRead::Status::Missing
                           ? std::strerror(ENOENT)
                           : (read.error != 0 ? std::strerror(read.error) : "not a regular file");
        DEBUG_ERROR("address book %s cannot be copied: %s", LogSafeText(source->GetFile()).c_str(),
                    result.error.c_str());
        return result;
    }
    AddressBook* copy = config.CreateAddressBook();
    const std::string target = folder + copy->GetFile();
    if (!WriteFileAtomically(target, read.bytes))
    {
        result.error = std::strerror(errno != 0 ? errno : EIO);
        // No empty book is left behind: its file goes and it is never listed.
        unlink(target.c_str());
        delete copy;
        return result;
    }
    config.AddAddressBook(copy);
    config.Save();
    result.ok = true;
    result.bookId = copy->GetId();
    return result;
}

std::string RemoveBookQuestion(const std::string& bookName, const std::vector<std::string>& profiles)
{
    if (profiles.empty())
        return Fill(Translate("Do you really want to delete address book \"%s\"?"), {bookName});
    if (profiles.size() == 1)
    {
        return Fill(
            Translate("Address book \"%s\" is currently used by profile \"%s\".\nDo you really want to "
                      "delete this address book?"),
            {bookName, profiles.front()});
    }
    std::string lines;
    for (const std::string& name : profiles)
        lines += (lines.empty() ? "  - " : "\n  - ") + name;
    return Fill(
        Translate("Address book \"%s\" is currently used by profiles\n%s.\nDo you really want to delete "
                  "this address book?"),
        {bookName, lines});
}
