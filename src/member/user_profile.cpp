// UserProfile: wire form and display name.
#include "member/user_profile.h"

#include <atomic>

#include "base/net_message/string_copy.h"

namespace
{
// Stores a member's names and builds the name to display. The formatter is one process-wide hook
// for all profiles; once installed it takes over GetDisplayName entirely, and storing null brings
// the built-in rule back.
std::atomic<UserProfile::DisplayNameFormatter> displayNameFormatter{nullptr};
}

UserProfile::UserProfile(const std::string& forename, const std::string& surname, const std::string& nickname)
    : forename_(CopyString(forename)), surname_(CopyString(surname)), nickname_(CopyString(nickname))
{
}

void UserProfile::Serialize()
{
    SerializeString(forename_);
    SerializeString(surname_);
    SerializeString(nickname_);
}

void UserProfile::SetDisplayNameFormatter(DisplayNameFormatter formatter)
{
    displayNameFormatter.store(formatter, std::memory_order_release);
}

std::string UserProfile::GetDisplayName() const
{
    // Loaded once into a local, so a change on another thread cannot fall between the null check
    // and the call.
    if (DisplayNameFormatter formatter = displayNameFormatter.load(std::memory_order_acquire))
        return formatter(forename_, surname_, nickname_);
    if (!nickname_.empty())
        return CopyString(nickname_);
    // With one part missing, joining without a space returns the other alone; with both missing
    // the result is empty.
    if (forename_.empty() || surname_.empty())
        return forename_ + surname_;
    return forename_ + " " + surname_;
}

void UserProfile::SetForename(const std::string& text)
{
    AssignStringCopy(forename_, text);
}
void UserProfile::SetSurname(const std::string& text)
{
    AssignStringCopy(surname_, text);
}
void UserProfile::SetNickname(const std::string& text)
{
    AssignStringCopy(nickname_, text);
}
