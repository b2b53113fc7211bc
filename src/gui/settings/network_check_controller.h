// NetworkCheckController: the program's connection check and its reactions to network failures.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/settings/network_check.h"

class GenericWaitingDialog;
class NetworkAddressDialog;
class NetworkErrorDialog;
class wxWindow;

// Made on first use and kept for the run. The event bridge hands it every socket result, public
// address result and NAT test result (also outside a check: a failed socket or address search
// raises the network error window or the question that offers the default STUN list, and every
// final address result starts the NAT test). Run is the check the first-run wizard and the
// "Connection Check" entry start. The account and update families hand over how to ask their
// services (SetSurroundings) and report the answers; until they do, those probes pass.
// GUI thread.
class NetworkCheckController
{
public:
    struct Surroundings
    {
        // UpdateController::CheckForUpdate with every option off; the answer comes back through
        // UpdateInfoReceived and CheckFinished.
        std::function<void()> checkForUpdate;
        // An empty, silent user-name suggestion; the answer through UserNamesSuggested or
        // SuggestFailed.
        std::function<void()> suggestUserName;
    };

    static NetworkCheckController* GetInstance();
    static NetworkCheckController* GetExisting();
    static void DeleteInstance();

    // The parent of the error windows and of the STUN list question (the main window).
    void SetParentWindow(wxWindow* parent) { parent_ = parent; }
    void SetSurroundings(Surroundings surroundings);

    // One check, modal, with the window as the parent of its dialogs: NetworkCheck::kContinue,
    // kContinueWithUpdate (the wizard then shows its update page) or kBack (review the settings).
    int Run(wxWindow* parent);

    // From the event bridge.
    void NetworkSocketResult(int32_t code);
    void IcePublicIp(bool found, bool final, bool noServers, const sockaddr_in& localAddress);
    void StunTestResult(int32_t natType, const std::string& description);
    // The last NAT result's description in the language of the moment.
    void SetNatDescription(const std::string& description);

    // From the update and account services.
    void UpdateInfoReceived(bool updateOffered) { check_.UpdateInfo(updateOffered); }
    void CheckFinished(bool ok) { check_.UpdateFinished(ok); }
    void UserNamesSuggested() { check_.NamesSuggested(); }
    void SuggestFailed() { check_.SuggestFailed(); }

    // The port the socket was last asked to open on (the configured one until the network page
    // or a check reopens it); the error and result windows name it.
    void SetPortInUse(uint16_t port) { portInUse_ = port; }
    uint16_t GetPortInUse() const;

    // The "Connection type information" window (made on first use).
    void ShowConnectionType();
    const NetworkCheck& GetCheck() const { return check_; }
    NetworkErrorDialog* GetErrorDialog() const { return error_; }

private:
    NetworkCheckController();
    ~NetworkCheckController();

    NetworkCheck::Ports MakePorts();
    void ShowError(NetworkErrorKind kind);
    void CloseError();
    void AskStunListReset();

    Surroundings around_;
    NetworkCheck check_;
    wxWindow* parent_ = nullptr;
    GenericWaitingDialog* waiting_ = nullptr;
    NetworkErrorDialog* error_ = nullptr;
    NetworkAddressDialog* address_ = nullptr;
    std::string natDescription_;
    bool stunQuestionOpen_ = false;
    uint16_t portInUse_ = 0;
};
