// MemberDirectory: the installed member table.
#include "base/net_message/member_directory.h"

#include <atomic>

namespace
{
std::atomic<MemberDirectory*> installed{nullptr};
}

MemberDirectory* MemberDirectory::Get()
{
    return installed.load(std::memory_order_acquire);
}

void MemberDirectory::Install(MemberDirectory* directory)
{
    installed.store(directory, std::memory_order_release);
}
