// HostResolver: one thread per look-up, the answer posted back with a ticket that may be cancelled.
#include "gui/conference_control/host_resolver.h"

#include <mutex>
#include <thread>

#include "base/net_message/host_address.h"

namespace
{
// Resolve() gives a detached thread its own copies of the look-up function, the poster and a
// shared ticket, and the thread posts a closure that delivers the answer. That closure reads the
// ticket before anything else, so a cancelled look-up ends without touching the resolver.
// lookUpLock guards the one look-up function that all resolvers share.
std::mutex lookUpLock;

int SystemLookUp(sockaddr_in& address, const std::string& name, uint16_t port)
{
    return ResolveHostAddress(address, name, port);
}

HostResolver::LookUp& CurrentLookUp()
{
    static HostResolver::LookUp lookUp = &SystemLookUp;
    return lookUp;
}
} // namespace

void HostResolver::SetLookUp(LookUp lookUp)
{
    std::lock_guard<std::mutex> guard(lookUpLock);
    CurrentLookUp() = lookUp ? std::move(lookUp) : LookUp(&SystemLookUp);
}

HostResolver::HostResolver(Poster post) : post_(std::move(post)) {}

HostResolver::~HostResolver()
{
    Cancel();
}

void HostResolver::Cancel()
{
    if (current_)
        current_->cancelled = true; // read only on the GUI thread, in the posted answer
    current_.reset();
    busy_ = false;
}

void HostResolver::Resolve(const std::string& name, uint16_t port, Answer answer)
{
    // Without this, an older look-up's answer would still arrive and clear busy_ and current_
    // under the new one.
    Cancel();
    auto ticket = std::make_shared<Ticket>();
    current_ = ticket;
    busy_ = true;
    LookUp lookUp;
    {
        std::lock_guard<std::mutex> guard(lookUpLock);
        // Copied under the lock, so a later SetLookUp() does not disturb a look-up already
        // running.
        lookUp = CurrentLookUp();
    }
    Poster poster = post_;
    HostResolver* self = this;
    std::thread(
        [name, port, answer, ticket, lookUp, poster, self]
        {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            const bool found = lookUp(address, name, port) == 0;
            poster(
                [answer, ticket, found, address, self]
                {
                    // The ticket must be tested before self is used: the destructor cancels it,
                    // and self dangles afterwards.
                    if (ticket->cancelled)
                        return;
                    // The state is reset before the answer runs, so the answer may call Resolve()
                    // again without its new ticket being wiped.
                    self->busy_ = false;
                    self->current_.reset();
                    answer(found, address);
                });
        })
        .detach();
}
