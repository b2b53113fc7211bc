// ClientContext: the client's long-lived objects, owned by the application.
#pragma once

#include <optional>

#include "base/debug/context_member.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/conference_control/conference_control.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_info/conference_info.h"
#include "gui/main/gui_controller.h"
#include "gui/main/internal_event_controller.h"
#include "gui/main/network_state_model.h"
#include "gui/sip/sip_controller.h"
#include "gui/video/video_frame_controller.h"
#include "languages/service/language.h"

// The objects each class's GetInstance hands out, declared in the order they are made, so that
// they end in reverse: the front end first (while the modules still run, EndFrontEnd), then the
// conference family, the network state, the event bridge, the address book, the profile's settings,
// config.ini and the language last. Made in three steps of the start-up: the language and config.ini with the
// context (the command line needs them), the rest once the command line is read (MakeClient); the modules,
// which read the settings, are owned beside the context and end before it. Main thread.
class ClientContext
{
public:
    ClientContext();
    ~ClientContext();
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    // The profile's settings (so that the log's header names the configured port), the address
    // book, the event bridge, the network state, the conference family and the front end, in that
    // order. Once.
    void MakeClient();
    // Ends the front end (the file-transfer window, whose model unshares its files, the GUI
    // controller, the SIP controller) while the modules still run. Nothing when it is gone.
    void EndFrontEnd();

private:
    // The GUI controller and what it reaches at once; it ends before the modules stop.
    struct FrontEnd
    {
        FrontEnd() = default;
        ~FrontEnd();
        FrontEnd(const FrontEnd&) = delete;
        FrontEnd& operator=(const FrontEnd&) = delete;

        ContextMember<SipController> sip;
        ContextMember<GuiController> gui;
    };

    ContextMember<Language> language_;
    ContextMember<GlobalConfig> globalConfig_;
    std::optional<ContextMember<Config>> config_;
    std::optional<ContextMember<AddressBookModel>> addressBook_;
    std::optional<ContextMember<InternalEventController>> events_;
    std::optional<ContextMember<NetworkStateModel>> network_;
    std::optional<ContextMember<VideoFrameController>> videoFrames_;
    std::optional<ContextMember<ConferenceModel>> conferenceModel_;
    std::optional<ContextMember<ConferenceInfo>> conferenceInfo_;
    std::optional<ContextMember<ConferenceControl>> conferenceControl_;
    std::optional<FrontEnd> frontEnd_;
};
