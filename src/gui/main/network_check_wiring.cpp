// NetworkCheckProbes: the connection check's requests to the update and account services and
// their answers.
#include "gui/main/network_check_wiring.h"

#include <memory>

#include "base/debug/debug.h"
#include "gui/sip/sip_controller.h"

namespace
{

// Lets the connection check ask two services and hear their answers. One installed
// NetworkCheckProbes object gives the check its request functions and, attached as a view of the
// update and SIP controllers, passes each answer on to the check if one exists. The update
// function points back at that object, so the check has to drop its functions before the object
// goes for good.
std::unique_ptr<NetworkCheckProbes>& Installed()
{
    static std::unique_ptr<NetworkCheckProbes> probes;
    return probes;
}

bool AccountServiceConfigured()
{
    // A missing controller, a missing service and an empty address all count as not configured.
    SipController* sip = SipController::GetExisting();
    const VeskController* service = sip != nullptr ? sip->GetAccountService() : nullptr;
    return service != nullptr && !service->GetSettings().baseUrl.empty();
}

} // namespace

NetworkCheckProbes::NetworkCheckProbes(UpdateController* update, bool updateConfigured)
    : updateConfigured_(updateConfigured && update != nullptr)
{
    UpdateView::AttachToController(update);
    SipView::AttachToController();
}

NetworkCheckProbes::~NetworkCheckProbes()
{
    UpdateView::DetachFromController();
    SipView::DetachFromController();
}

NetworkCheckController::Surroundings NetworkCheckProbes::GetSurroundings()
{
    NetworkCheckController::Surroundings around;
    if (updateConfigured_)
    {
        around.checkForUpdate = [this]
        {
            // Looked up again at each call, since the controller may have gone after the function
            // was made. In that case the probe reports its own failure, so the check still gets an
            // answer.
            if (UpdateController* update = UpdateView::GetController())
            {
                update->CheckForUpdate(false, false, false, false);
            }
            else
            {
                CheckFinished(false);
            }
        };
    }
    else
    {
        DEBUG_INFO("connection check: no update service is configured; its probe is skipped");
    }
    // Decided once, while the functions are made: an address set afterwards brings its probe only
    // when the surroundings are built again.
    if (AccountServiceConfigured())
    {
        around.suggestUserName = []
        {
            if (SipController* sip = SipController::GetExisting())
                sip->SuggestUserName(SuggestUser(), nullptr, true);
        };
    }
    else
    {
        DEBUG_INFO("connection check: no account service is configured; its probe is skipped");
    }
    return around;
}

void NetworkCheckProbes::UpdateInfoReceived(const UpdateCheckParams& info)
{
    if (NetworkCheckController* check = NetworkCheckController::GetExisting())
        check->UpdateInfoReceived(info.parsed);
}

void NetworkCheckProbes::CheckFinished(bool answered)
{
    if (!answered && updateConfigured_)
        DEBUG_INFO("connection check: the update service did not answer");
    if (NetworkCheckController* check = NetworkCheckController::GetExisting())
        check->CheckFinished(answered);
}

void NetworkCheckProbes::UserNamesSuggested(const std::vector<std::string>& names, int32_t returnCode)
{
    (void)names;
    DEBUG_INFO("connection check: the account service answered with %d", returnCode);
    if (NetworkCheckController* check = NetworkCheckController::GetExisting())
        check->UserNamesSuggested();
}

void NetworkCheckProbes::SuggestFailed()
{
    DEBUG_INFO("connection check: the account service is not reachable");
    if (NetworkCheckController* check = NetworkCheckController::GetExisting())
        check->SuggestFailed();
}

void InstallNetworkCheckProbes(UpdateController* update, bool updateConfigured)
{
    // The old probes detach before the new ones attach. Assigning alone would construct the new
    // object first, with both attached at once.
    Installed().reset();
    Installed() = std::make_unique<NetworkCheckProbes>(update, updateConfigured);
    NetworkCheckController::GetInstance()->SetSurroundings(Installed()->GetSurroundings());
}

void RemoveNetworkCheckProbes()
{
    // Empty functions replace the old ones first, because the update function holds a pointer to
    // the probes deleted below.
    if (NetworkCheckController* check = NetworkCheckController::GetExisting())
        check->SetSurroundings(NetworkCheckController::Surroundings());
    Installed().reset();
}
