// NetworkCheckController: the check's ports on the real modules, the waiting, result and error
// windows, and the STUN list question.
#include "gui/settings/network_check_controller.h"

#include <wx/app.h>
#include <wx/window.h>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/timer/timer_clock.h"
#include "config/config.h"
#include "config/start_flags.h"
#include "gui/dialogs/generic_waiting_dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/settings/config_dialog.h"
#include "gui/settings/network_advanced_panel.h"
#include "gui/settings/network_dialogs.h"
#include "gui/settings/network_panel.h"
#include "gui/settings/settings.h"
#include "languages/service/language.h"
#include "mods/ice/ice_events.h"
#include "mods/network/network_events.h"

namespace
{
// Joins the check's state machine to the event system, the configuration and the windows. Results
// from outside go to check_, which answers through the port functions made in MakePorts: they send
// events, end the waiting dialog, show or close the error window, or queue the STUN list question.
// Run drives one check modally and reads check_ again once the waiting is over. The error and
// address windows outlive the calls that open them, so their pointers are cleared by destroy
// handlers.
NetworkCheckController* instance = nullptr;
constexpr int32_t kMinimumWaitingMs = 3000;

// Takes a freshly made event and wraps it in a RefPtr for the dispatch; callers keep no pointer to
// it.
void Send(Event* event)
{
    EventDistributor::GetInstance()->Dispatch(RefPtr<Event>(event));
}
} // namespace

NetworkCheckController* NetworkCheckController::GetInstance()
{
    if (instance == nullptr)
        instance = new NetworkCheckController();
    return instance;
}

NetworkCheckController* NetworkCheckController::GetExisting()
{
    return instance;
}

// The destructor is private, so this is how the instance ends. A later GetInstance makes a new one
// with empty surroundings, no parent and no stored port.
void NetworkCheckController::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

// MakePorts reads around_, so around_ must stay declared before check_. The lambdas it makes reach
// later members such as waiting_ only when they are called, after construction.
NetworkCheckController::NetworkCheckController() : check_(MakePorts()) {}

NetworkCheckController::~NetworkCheckController()
{
    CloseError();
    if (address_ != nullptr && !address_->IsBeingDeleted())
        address_->Destroy();
}

void NetworkCheckController::SetSurroundings(Surroundings surroundings)
{
    around_ = std::move(surroundings);
    // The ports were built in the constructor, while around_ was still empty, so the services must
    // be handed to check_ separately here.
    check_.SetServices(around_.checkForUpdate, around_.suggestUserName);
}

NetworkCheck::Ports NetworkCheckController::MakePorts()
{
    NetworkCheck::Ports ports;
    ports.nowMs = [] { return GetTimeMs(); };
    ports.updateChecksOff = [] { return noUpdateCheck || kioskMode; };
    // Read from the configuration at each call, so a list edited between two checks counts without
    // rebuilding the ports.
    ports.stunListEmpty = [] { return Config::GetInstance()->GetIceNetworkStunServers().empty(); };
    // The stored port: the wizard's advanced dialog may have changed it without reopening.
    ports.openSocket = [this]
    {
        const uint16_t port = Config::GetInstance()->GetNetworkDefaultPort();
        DEBUG_INFO("connection check: the socket is opened on port %u", static_cast<unsigned>(port));
        // Stored before the event goes out, so an error window raised by the socket's answer names
        // the port just tried and not the previous one.
        SetPortInUse(port);
        Send(OpenNetworkSocketEvent::ForPort(port));
    };
    ports.triggerNatTest = [] { Send(new TriggerNatTestEvent()); };
    if (around_.checkForUpdate)
        ports.startUpdateCheck = around_.checkForUpdate;
    if (around_.suggestUserName)
        ports.suggestUserName = around_.suggestUserName;
    ports.endWaiting = [this]
    {
        if (waiting_ != nullptr)
            waiting_->EndWaiting(0);
    };
    ports.showError = [this](NetworkErrorKind kind) { ShowError(kind); };
    ports.closeError = [this] { CloseError(); };
    ports.askStunListReset = [this]
    {
        // Asked once the bridge's handler has returned, so the event queue keeps running. A build
        // without a default list has nothing to offer.
        if (stunQuestionOpen_ || !Config::GetInstance()->GetAskOrHintResetStunServerList() ||
            wxTheApp == nullptr || Config::GetBuiltinStunServers().empty())
        {
            return;
        }
        // Set when the question is queued, not when it appears: several failed searches before the
        // event loop gets to it still lead to one question. AskStunListReset clears it after the
        // answer.
        stunQuestionOpen_ = true;
        wxTheApp->CallAfter([this] { AskStunListReset(); });
    };
    return ports;
}

int NetworkCheckController::Run(wxWindow* parent)
{
    if (!check_.Start())
    {
        DEBUG_INFO("connection check: every probe answered at once");
    }
    else
    {
        GenericWaitingDialog dialog(parent, "Connection Check", "Testing network connections ...", nullptr,
                                    "NetworkCheckDescription", "Skip", "Back");
        dialog.SetMinimumDuration(kMinimumWaitingMs);
        // Points at a dialog on the stack, so it is set just around ShowModal; endWaiting checks
        // it for null and does nothing at other times.
        waiting_ = &dialog;
        const int result = dialog.ShowModal();
        waiting_ = nullptr;
        // Must run before each of the returns below. Otherwise check_ would go on treating later
        // results as part of a check, and socket or address failures would raise no error window.
        check_.WaitingEnded();
        if (result == GenericWaitingDialog::kFirstButtonId)
            return NetworkCheck::kBack;
        if (result == GenericWaitingDialog::kSecondButtonId)
            return NetworkCheck::kContinue;
    }
    // Stays false when the result window is not needed, so a check without problems is never
    // reported as a wish to go back.
    bool back = false;
    if (NetworkCheckFoundProblems(check_.Results()))
    {
        NetworkCheckResultDialog result(parent, check_.Results(), GetPortInUse());
        result.CentreOnParent();
        back = result.ShowModal() == NetworkCheckResultDialog::kChangeSettingsId;
    }
    return check_.Outcome(back);
}

void NetworkCheckController::NetworkSocketResult(int32_t code)
{
    check_.SocketResult(code);
}

void NetworkCheckController::IcePublicIp(bool found, bool final, bool noServers,
                                         const sockaddr_in& localAddress)
{
    check_.PublicAddress(found, final, noServers, localAddress);
}

void NetworkCheckController::StunTestResult(int32_t natType, const std::string& description)
{
    // Kept even when no window is open: ShowConnectionType fills a newly made window from it.
    natDescription_ = description;
    if (address_ != nullptr)
        address_->ShowNatDescription(description);
    check_.NatResult(natType);
}

uint16_t NetworkCheckController::GetPortInUse() const
{
    // Zero means no port was set yet. With portInUse_ 0 and a configured port of 7200 this gives
    // 7200; after SetPortInUse(7300) it gives 7300, even while the configuration still says 7200.
    return portInUse_ != 0 ? portInUse_ : Config::GetInstance()->GetNetworkDefaultPort();
}

void NetworkCheckController::SetNatDescription(const std::string& description)
{
    natDescription_ = description;
    if (address_ != nullptr)
        address_->ShowNatDescription(description);
}

void NetworkCheckController::ShowConnectionType()
{
    if (address_ == nullptr)
    {
        // Owned by the main window, so it goes with it.
        address_ = new NetworkAddressDialog(parent_);
        address_->Bind(wxEVT_DESTROY,
                       [this](wxWindowDestroyEvent& event)
                       {
                           // Destroy events are command events and travel up from child windows
                           // too, so the pointer is cleared only for the dialog itself.
                           if (event.GetEventObject() == address_)
                               address_ = nullptr;
                           event.Skip();
                       });
        if (!natDescription_.empty())
            address_->ShowNatDescription(natDescription_);
    }
    address_->ShowOrRaise();
}

void NetworkCheckController::ShowError(NetworkErrorKind kind)
{
    CloseError();
    // The port is fixed at this moment; a window already shown does not follow a later
    // SetPortInUse.
    error_ = new NetworkErrorDialog(parent_, kind, GetPortInUse());
    error_->Bind(wxEVT_DESTROY,
                 [this](wxWindowDestroyEvent& event)
                 {
                     if (event.GetEventObject() == error_)
                         error_ = nullptr;
                     event.Skip();
                 });
    error_->Show();
}

void NetworkCheckController::CloseError()
{
    if (error_ == nullptr)
        return;
    NetworkErrorDialog* open = error_;
    // Cleared before Destroy, because wxWidgets may delete a top-level window later. The old
    // dialog's destroy event then no longer matches error_ and cannot clear the pointer to a newer
    // one that ShowError made meanwhile.
    error_ = nullptr;
    if (!open->IsBeingDeleted())
        open->Destroy();
}

void NetworkCheckController::AskStunListReset()
{
    MessageBoxW box(
        parent_, wxID_ANY, Translate("Network Error"),
        Translate("Could not determine a public IP address because\nyour STUN server list is empty. You "
                  "can only\ninitiate conferences on the local network.\nDo you want to set the default "
                  "server list now\nto enable videoconferences on the internet?"),
        MessageBoxW::IconQuestion, MessageBoxW::ButtonYes | MessageBoxW::ButtonNo,
        MessageBoxW::CheckBoxAskAgain);
    if (parent_ != nullptr)
        box.CentreOnParent();
    const int answer = box.ShowModal();
    stunQuestionOpen_ = false;
    Config* config = Config::GetInstance();
    // The check box is stored for either answer, so it must come before the return for a "No". The
    // box is still alive here, so its state can be read after ShowModal.
    config->SetAskOrHintResetStunServerList(box.IsCheckBoxChecked());
    config->SetResetOnExit(false);
    if (answer != wxID_YES && answer != 5103)
        return;
    const std::vector<std::string> servers = Config::GetBuiltinStunServers();
    config->SetIceNetworkStunServers(servers);
    // The configuration is written first, so whoever handles the event and reads the stored list
    // finds the new servers there.
    Send(new StunUserServerEvent(servers));
    // An options window that exists gets the list as well, so its advanced page shows what is now
    // stored; without one there is nothing to update.
    if (Settings* settings = Settings::GetExisting())
    {
        if (ConfigDialog* dialog = settings->GetDialog())
            dialog->GetNetworkPanel()->GetAdvancedPanel()->SetStunServers(servers);
    }
}
