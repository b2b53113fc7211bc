// ProfileList: the profile records and their ids.
#include "config/profile_list.h"

namespace
{

std::string TrimTrailing(const std::string& text)
{
    size_t end = text.find_last_not_of(" \t\r\n\f\v");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

} // namespace

Profile::Profile(const std::string& file, const std::string& name, int32_t id, int32_t addressBookId)
    : id_(id), name_(TrimTrailing(name)), file_(TrimTrailing(file)), addressBookId_(addressBookId)
{
}

void Profile::SetName(const std::string& name)
{
    name_ = TrimTrailing(name);
}

void Profile::SetFile(const std::string& file)
{
    file_ = TrimTrailing(file);
}

void ProfileList::MakeIdsUnique(Records& records)
{
    RecordList<Profile>::MakeIdsUnique(
        records, true,
        [](const Profile& a, const Profile& b)
        {
            return a.GetName() == b.GetName() && a.GetFile() == b.GetFile() &&
                   a.GetAddressBookId() == b.GetAddressBookId();
        },
        "the profile");
}
