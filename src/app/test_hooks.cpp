// Test-build hooks of the client: installing an update on request of a test.
#include "app/test_hooks.h"

#ifdef VORLAN_TEST_HOOKS

#include <wx/app.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/update_hand_over.h"
#include "base/debug/debug.h"
#include "base/net_message/host_address.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "gui/conference_control/host_resolver.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/widget_dump.h"

namespace
{

// Acts like the update controller's install command once the main window runs.
class UpdateInstaller : public Observer
{
public:
    explicit UpdateInstaller(std::string path) : path_(std::move(path)) {}
    void ExplicitUpdate(int32_t aspect, int32_t) override
    {
        if (aspect != Aspect::ModulesStarted)
            return;
        // After the main window's own start, which runs on the same notification.
        wxTheApp->CallAfter(
            [this]
            {
                DEBUG_INFO("test hook: installing the update %s", path_.c_str());
                if (InitiateUpdate(path_))
                    GuiController::GetInstance()->QuitProgram(true, true);
            });
    }

private:
    std::string path_;
};

} // namespace

void InstallTestHooks()
{
    // VORLAN_GUI_DUMP=<file>: SIGUSR2 writes the windows' contents there.
    InstallWidgetDumpOnSignal();
    // VORLAN_TEST_UNANSWERED_HOST=<name>: looking that host name up never ends, as with a
    // resolver that never answers; every other name is looked up as usual.
    if (const char* host = std::getenv("VORLAN_TEST_UNANSWERED_HOST"); host && *host)
    {
        const std::string unanswered = host;
        HostResolver::SetLookUp(
            [unanswered](sockaddr_in& address, const std::string& name, uint16_t port)
            {
                if (name != unanswered)
                    return ResolveHostAddress(address, name, port);
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
                return -1;
            });
    }
    const char* path = std::getenv("VORLAN_TEST_INSTALL_UPDATE");
    if (!path || !*path)
        return;
    static UpdateInstaller installer(path);
    // The programs this one starts must not install it again.
    unsetenv("VORLAN_TEST_INSTALL_UPDATE");
    static ScopedAttachment attachment(*InternalEventController::GetInstance(), installer);
}

#else

void InstallTestHooks() {}

#endif
