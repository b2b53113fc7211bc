// MemberDirectory: the installed member table.
#include "base/net_message/member_directory.h"

#include <atomic>

namespace {
std::atomic<MemberDirectory*> installed{nullptr};
}

MemberDirectory* MemberDirectory::Get() {
    return installed.load(std::memory_order_acquire);
}

void MemberDirectory::Install(MemberDirectory* directory) {
    installed.store(directory, std::memory_order_release);
}

bool IsSendableAddress(const sockaddr_in& address) {
    return address.sin_family == AF_INET && address.sin_addr.s_addr != 0 && address.sin_port != 0;
}
