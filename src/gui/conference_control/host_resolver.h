// HostResolver: looks host names up away from the GUI thread and hands the answer back to it.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Each look-up runs on a thread of its own; its answer is handed to post (which brings it to
// the GUI thread) unless the resolver was destroyed or the look-up cancelled meanwhile. A
// look-up that never returns holds only its own thread.
class HostResolver
{
public:
    // found false: the name did not resolve; address holds the port given.
    using Answer = std::function<void(bool found, const sockaddr_in& address)>;
    // Runs a function on the GUI thread later.
    using Poster = std::function<void(std::function<void()>)>;
    // Resolves name with port; 0 on success (as ResolveHostAddress).
    using LookUp = std::function<int(sockaddr_in& address, const std::string& name, uint16_t port)>;

    explicit HostResolver(Poster post);
    ~HostResolver();

    // Starts a look-up; a look-up still running is cancelled (its answer dropped).
    void Resolve(const std::string& name, uint16_t port, Answer answer);
    void Cancel();
    bool IsBusy() const { return busy_; }

    // The look-up every resolver uses (ResolveHostAddress; test builds may replace it, null
    // restores it).
    static void SetLookUp(LookUp lookUp);

private:
    struct Ticket
    {
        bool cancelled = false;
    };
    Poster post_;
    std::shared_ptr<Ticket> current_;
    bool busy_ = false;
};
