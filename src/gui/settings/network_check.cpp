// NetworkCheck: the probes, the all-done rule, the error windows outside a check and the rows.
#include "gui/settings/network_check.h"

#include <arpa/inet.h>

#include "base/debug/debug.h"

namespace
{

// Runs a connection check made of five probes: update service, STUN, NAT test, web service and
// socket. Start resets the state and launches the probes; their results come in through separate
// methods in any order, and each records its outcome and asks CheckAllDone whether the waiting can
// end. The flag checking_ separates a running check, where failures are collected for the report,
// from normal operation, where they open an error window. BuildNetworkCheckReport later turns the
// collected results into rows of an icon and a text key.
constexpr const char* kErrorImage = "invitation_error_16_icon";
constexpr const char* kWarningImage = "warning_16_icon";

// NAT types of the RFC 3489 test that let the client work: open, and the four NAT kinds.
bool UsableNatType(int32_t type)
{
    return type == 2 || (type >= 4 && type <= 7);
}
// Also inside the usable range, so a symmetric NAT sets both natOk and symmetric and leads to a
// warning, not a failed NAT test.
constexpr int32_t kSymmetricNat = 7;

const char* InternetRowKey(const NetworkCheckResults& r)
{
    // Called only when at least one service failed, and the order decides. Working STUN leaves the
    // update or web service as the cause. If STUN failed but one of those two works, STUN is
    // named; if all three failed, the NAT result chooses between the last two texts.
    if (r.stunOk)
        return "NetworkCheckErrorUpdate";
    if (r.updateOk || r.webOk)
        return "NetworkCheckErrorStun";
    if (r.natOk)
        return "NetworkCheckErrorStunUpdate";
    return "NetworkCheckErrorAll";
}

} // namespace

bool NetworkCheckFoundProblems(const NetworkCheckResults& r)
{
    return !r.updateOk || !r.stunOk || !r.natOk || r.symmetric || !r.webOk || !r.socketOk;
}

NetworkCheckReport BuildNetworkCheckReport(const NetworkCheckResults& r)
{
    NetworkCheckReport report;
    if (!r.socketOk)
    {
        report.rows.push_back({kErrorImage, r.notBindFailure
                                                ? "Could not open socket at port: %d.\nPlease configure "
                                                  "a new port in network\nsettings in configuration dialog."
                                                : "Could not bind the socket to port: %d.\nAnother "
                                                  "program already uses this port.\nPlease configure a "
                                                  "new port in network\nsettings in configuration dialog."});
    }
    const bool servicesOk = r.stunOk && r.updateOk && r.webOk;
    if (!servicesOk)
        report.rows.push_back({kErrorImage, InternetRowKey(r)});
    // A failed NAT test gets its own text only when STUN worked. Otherwise the general description
    // follows whenever a service or the NAT test failed.
    if (r.stunOk && !r.natOk)
    {
        report.rows.push_back({kWarningImage, "NatTestFailedError"});
    }
    else if (!(servicesOk && r.natOk))
    {
        report.rows.push_back({kWarningImage, "NetworkCheckDescription"});
    }
    const bool symmetricRow = r.natOk && r.symmetric;
    if (symmetricRow)
        report.rows.push_back({kWarningImage, "SymmetricNatDescription"});
    // True only when the symmetric NAT warning is the single row.
    report.onlyOk = symmetricRow && r.updateOk && r.stunOk && r.webOk && r.socketOk;
    return report;
}

bool IsLocalNetworkAddress(const sockaddr_in& address)
{
    struct Range
    {
        uint32_t first;
        uint32_t last;
    };
    static const Range kRanges[] = {{0xC0A80000u, 0xC0A8FFFFu},
                                    {0x0A000000u, 0x0AFFFFFFu},
                                    {0xAC100000u, 0xAC1FFFFFu},
                                    {0xA9FE0000u, 0xA9FEFFFFu},
                                    {0x7F000000u, 0x7FFFFFFFu}};
    // The address arrives in network byte order, while the ranges, private, link-local and
    // loopback, are written in host order with both ends included.
    const uint32_t host = ntohl(address.sin_addr.s_addr);
    for (const Range& range : kRanges)
    {
        if (host >= range.first && host <= range.last)
            return true;
    }
    return false;
}

bool NetworkCheck::Start()
{
    started_ = true;
    if (ports_.updateChecksOff && ports_.updateChecksOff())
    {
        updateDone_ = true;
        // A switched-off update check counts as passed, and clearing the offer keeps Outcome from
        // returning kContinueWithUpdate.
        results_.updateOk = true;
        updateOffered_ = false;
    }
    else
    {
        updateDone_ = false;
        updateRepeats_ = 0;
    }
    stunDone_ = natDone_ = webDone_ = false;
    results_.webOk = false;
    // The socket probe keeps its last result; the fresh one asked for below replaces it.
    startMs_ = ports_.nowMs ? ports_.nowMs() : 0;
    if (ports_.openSocket)
        ports_.openSocket();
    if (ports_.stunListEmpty && ports_.stunListEmpty())
    {
        // With no server to ask, STUN and the NAT test are settled as failed at once, so the check
        // does not wait for them.
        stunDone_ = natDone_ = true;
        results_.stunOk = results_.natOk = false;
    }
    if (!updateDone_)
    {
        if (ports_.startUpdateCheck)
        {
            ports_.startUpdateCheck();
        }
        else
        {
            DEBUG_INFO("connection check: this program has no update service to ask");
            // A probe this program lacks counts as passed. Left open, it would keep AllDone false
            // for good.
            updateDone_ = results_.updateOk = true;
        }
    }
    if (ports_.suggestUserName)
    {
        ports_.suggestUserName();
    }
    else
    {
        DEBUG_INFO("connection check: this program has no account service to ask");
        webDone_ = results_.webOk = true;
    }
    // If every probe is already settled, there is nothing to wait for and the caller gets false.
    checking_ = !AllDone();
    return checking_;
}

bool NetworkCheck::AllDone() const
{
    return updateDone_ && stunDone_ && natDone_ && webDone_ && socketDone_;
}

void NetworkCheck::CheckAllDone()
{
    if (AllDone() && checking_ && ports_.endWaiting)
        ports_.endWaiting();
}

int NetworkCheck::Outcome(bool back) const
{
    if (back)
        return kBack;
    return results_.updateOk && updateOffered_ ? kContinueWithUpdate : kContinue;
}

void NetworkCheck::SocketResult(int32_t code)
{
    results_.socketOk = code == 0;
    // Code 2 is the bind failure. The flag is also true for code 0, but the report reads it only
    // when the socket failed.
    results_.notBindFailure = code != 2;
    socketDone_ = true;
    if (ports_.closeError)
        ports_.closeError();
    if (results_.socketOk)
    {
        CheckAllDone();
        return;
    }
    if (!checking_)
    {
        if (ports_.showError)
            ports_.showError(code == 2 ? NetworkErrorKind::BindFailed : NetworkErrorKind::OpenFailed);
        return;
    }
    // Without a socket neither STUN nor the NAT test can run: only the socket is reported.
    stunDone_ = natDone_ = true;
    // Recorded as passed although they did not run. With update and web fine, the report then
    // holds the socket row alone.
    results_.stunOk = results_.natOk = true;
    results_.symmetric = false;
    CheckAllDone();
}

void NetworkCheck::PublicAddress(bool found, bool final, bool noServers, const sockaddr_in& localAddress)
{
    if (ports_.closeError)
        ports_.closeError();
    if (found)
    {
        StartNatTest(true);
        return;
    }
    // A miss that is not final leaves STUN open, as another answer may still follow.
    if (!final)
        return;
    if (!checking_)
    {
        if (noServers)
        {
            if (ports_.askStunListReset)
                ports_.askStunListReset();
        }
        else if (ports_.showError)
        {
            ports_.showError(IsLocalNetworkAddress(localAddress) ? NetworkErrorKind::NoPublicAddressPrivate
                                                                 : NetworkErrorKind::NoPublicAddressPublic);
        }
    }
    // The NAT test is started even after STUN failed, so natOk can be true while stunOk is false.
    StartNatTest(false);
}

void NetworkCheck::StartNatTest(bool found)
{
    stunDone_ = true;
    results_.stunOk = found;
    if (ports_.triggerNatTest)
        ports_.triggerNatTest();
    CheckAllDone();
}

void NetworkCheck::NatResult(int32_t natType)
{
    natDone_ = true;
    results_.natOk = UsableNatType(natType);
    results_.symmetric = natType == kSymmetricNat;
    CheckAllDone();
}

void NetworkCheck::UpdateFinished(bool ok)
{
    const uint32_t now = ports_.nowMs ? ports_.nowMs() : 0;
    // A failure is retried only after a Start, within the time window and up to the repeat limit.
    // Without a clock both times are 0, so the count alone ends the retries.
    if (!ok && started_ && now - startMs_ < kUpdateRepeatWindowMs && updateRepeats_ < kUpdateRepeats)
    {
        ++updateRepeats_;
        if (ports_.startUpdateCheck)
            ports_.startUpdateCheck();
        return;
    }
    updateDone_ = true;
    results_.updateOk = ok;
    CheckAllDone();
}

void NetworkCheck::NamesSuggested()
{
    webDone_ = true;
    results_.webOk = true;
    CheckAllDone();
}

void NetworkCheck::SuggestFailed()
{
    webDone_ = true;
    results_.webOk = false;
    CheckAllDone();
}
