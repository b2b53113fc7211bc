// The update controller's ties to the program.
#include "app/update_setup.h"

#include <wx/app.h>

#include "app/system_settings.h"
#include "app/update_hand_over.h"
#include "app/update_signature.h"
#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "config/start_flags.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/network_check_wiring.h"
#include "gui/update/updates.h"

namespace
{

// The machine's setting for updates: whom the service's TLS answers must come from.
constexpr char kCaFileKey[] = "update-ca-file";

wxWindow* MainWindow()
{
    GuiController* controller = GuiController::GetExisting();
    return controller != nullptr ? controller->GetVisibleGui() : nullptr;
}

// Once the modules run and the main window is up.
class ReadyWatch : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        if (aspect != Aspect::ModulesStarted || done_)
            return;
        done_ = true;
        // After the main window's own start, which runs on the same notification.
        wxTheApp->CallAfter([] { Updates::OnProgramReady(MainWindow()); });
    }

private:
    bool done_ = false;
};

ReadyWatch readyWatch;
ScopedAttachment readyAttachment;

} // namespace

void InstallUpdates()
{
    const SystemSettings settings;
    UpdateController::Surroundings around;
    around.parent = [] { return MainWindow(); };
    around.responses = InternalEventController::GetInstance();
    around.serviceAddress = settings.GetUpdateServiceAddress();
    around.caFile = settings.GetValue(kCaFileKey);
    around.verify = [](const std::string& path) { return VerifyUpdateSignature(path); };
    around.initiate = [](const std::string& path) { return InitiateUpdate(path); };
    // Once the dialog that asked has returned.
    around.quit = []
    {
        wxTheApp->CallAfter(
            []
            {
                if (GuiController* controller = GuiController::GetExisting())
                    controller->QuitProgram(true, true);
            });
    };
    around.justUpdated = justUpdated;
    around.dataDirectory = DataDirectory();
    const bool serviceConfigured = !around.serviceAddress.empty();
    Updates::Install(std::move(around));
    // The connection check asks the same service (and the account service).
    InstallNetworkCheckProbes(Updates::GetController(), serviceConfigured);
    readyAttachment.Attach(*InternalEventController::GetInstance(), readyWatch);
}

void RemoveUpdates()
{
    readyAttachment.Reset();
    RemoveNetworkCheckProbes();
    Updates::DeleteController();
}
