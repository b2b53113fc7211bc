// NetworkCheck: the connection check's probes as a state machine over injected ports, and the
// rows its result window shows.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the five probes found.
struct NetworkCheckResults
{
    bool updateOk = false;
    bool stunOk = false;
    bool natOk = false;
    bool symmetric = false;
    bool webOk = false;
    bool notBindFailure = true;
    bool socketOk = false;
};

// One row of the result window: a 16-pixel image and a text (a language key; the socket row's
// key has a %d for the port).
struct NetworkCheckRow
{
    const char* image;
    const char* textKey;
};

// The rows for the results, in order (socket, Internet, hint, symmetric NAT), and whether the
// window has only "OK" (a symmetric NAT is the only finding).
struct NetworkCheckReport
{
    std::vector<NetworkCheckRow> rows;
    bool onlyOk = false;
};
NetworkCheckReport BuildNetworkCheckReport(const NetworkCheckResults& results);
// Whether the result window is shown at all.
bool NetworkCheckFoundProblems(const NetworkCheckResults& results);

// 10/8, 172.16/12, 192.168/16, 169.254/16 and 127/8: an address that tells of no Internet access
// of its own (loopback too, so a loopback set-up is not told it has no Internet), whatever the
// port. Compared as host-order numbers.
bool IsLocalNetworkAddress(const sockaddr_in& address);

// The error window kinds raised outside a check.
enum class NetworkErrorKind
{
    BindFailed = 0,
    OpenFailed = 1,
    NoPublicAddressPrivate = 2,
    NoPublicAddressPublic = 3,
};

// The connection check's logic. Outside a check it turns a failed socket opening or address
// search into an error window (or the empty-STUN-list question) and starts the NAT test after
// every final address result. A check (Start until WaitingEnded) resets the probes, asks for a
// fresh socket, the update and the account service, and ends the waiting once all five probes
// are done. Probe results may come at any time; they are always recorded. GUI thread.
class NetworkCheck
{
public:
    // Result codes of a check (Run): go on, go on with an update offered, go back.
    static constexpr int kContinue = 0;
    static constexpr int kContinueWithUpdate = 1;
    static constexpr int kBack = 2;
    // A failing update service is asked again this often, and only this long after the start.
    static constexpr int kUpdateRepeats = 3;
    static constexpr uint32_t kUpdateRepeatWindowMs = 30000;

    struct Ports
    {
        std::function<uint32_t()> nowMs;
        // Whether update checks are off for this run (no-update-check, kiosk mode).
        std::function<bool()> updateChecksOff;
        std::function<bool()> stunListEmpty;
        // Reopens the socket on the configured port (OpenNetworkSocketEvent).
        std::function<void()> openSocket;
        std::function<void()> triggerNatTest;
        // Asks the update service (all options off) and the account service (an empty name
        // suggestion, silent); empty while the program has no such service: the probe passes.
        std::function<void()> startUpdateCheck;
        std::function<void()> suggestUserName;
        // Every probe is done while the waiting window is up.
        std::function<void()> endWaiting;
        // Outside a check: shows the error window (replacing one shown) and closes it.
        std::function<void(NetworkErrorKind kind)> showError;
        std::function<void()> closeError;
        // Outside a check, after a final search without any STUN server: the question that offers
        // the default list.
        std::function<void()> askStunListReset;
    };

    explicit NetworkCheck(Ports ports) : ports_(std::move(ports)) {}

    // How the update and account services are asked from now on (empty: the program has none).
    void SetServices(std::function<void()> startUpdateCheck, std::function<void()> suggestUserName)
    {
        ports_.startUpdateCheck = std::move(startUpdateCheck);
        ports_.suggestUserName = std::move(suggestUserName);
    }

    // Starts a check; true when it must wait for probes (the waiting window is then up until
    // WaitingEnded), false when every probe is done already.
    bool Start();
    void WaitingEnded() { checking_ = false; }
    bool IsChecking() const { return checking_; }
    bool AllDone() const;
    const NetworkCheckResults& Results() const { return results_; }
    // What a check returns once its waiting ended with every probe done and the result window
    // (when shown) was left with "Change settings" (back) or otherwise.
    int Outcome(bool back) const;

    // Probe results.
    void SocketResult(int32_t code);
    void PublicAddress(bool found, bool final, bool noServers, const sockaddr_in& localAddress);
    void NatResult(int32_t natType);
    void UpdateInfo(bool updateOffered) { updateOffered_ = updateOffered; }
    void UpdateFinished(bool ok);
    void NamesSuggested();
    void SuggestFailed();

private:
    void StartNatTest(bool found);
    void CheckAllDone();

    Ports ports_;
    NetworkCheckResults results_;
    bool checking_ = false;
    bool updateDone_ = false;
    bool updateOffered_ = false;
    int updateRepeats_ = 0;
    bool started_ = false;
    uint32_t startMs_ = 0;
    bool stunDone_ = false;
    bool webDone_ = false;
    bool natDone_ = false;
    bool socketDone_ = false;
};
