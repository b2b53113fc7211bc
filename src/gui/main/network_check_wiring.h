// NetworkCheckProbes: the connection check's update and account probes on the two services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/settings/network_check_controller.h"
#include "gui/sip/sip_view.h"
#include "gui/update/update_controller.h"

// Asks the update service (a check with every option off) and the account service (an empty,
// silent user-name suggestion) for the connection check, and hands their answers to the check
// as a view of both controllers. A service the system settings name no address for is not
// asked: its probe has nothing to wait for and passes (the log says so), instead of waiting for
// an answer that never comes. GUI thread.
class NetworkCheckProbes : public UpdateView, public SipView
{
public:
    // update: the update controller (null: none); updateConfigured: whether the system settings
    // name an update service. The account service is the SIP account controller's.
    NetworkCheckProbes(UpdateController* update, bool updateConfigured);
    ~NetworkCheckProbes() override;
    NetworkCheckProbes(const NetworkCheckProbes&) = delete;
    NetworkCheckProbes& operator=(const NetworkCheckProbes&) = delete;

    // How the check asks the services (an empty function for a service that is not there).
    NetworkCheckController::Surroundings GetSurroundings();

    // UpdateView.
    void UpdateInfoReceived(const UpdateCheckParams& info) override;
    void CheckFinished(bool answered) override;
    // SipView: any answer of the service counts as reachable, whatever its return code.
    void UserNamesSuggested(const std::vector<std::string>& names, int32_t returnCode) override;
    void SuggestFailed() override;

private:
    bool updateConfigured_;
};

// The program's probes, handed to the connection check (replacing any before).
void InstallNetworkCheckProbes(UpdateController* update, bool updateConfigured);
// The check asks no service any more (before the update controller goes).
void RemoveNetworkCheckProbes();
