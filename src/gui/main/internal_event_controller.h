// InternalEventController: brings module events into the GUI thread and runs them there one at a time.
#pragma once

#include <netinet/in.h>
#include <wx/event.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "base/event/event.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "base/subject/subject.h"

// Module threads deliver events through Receive (in their own thread): the event is
// queued and, when no toolkit event is pending yet, one is posted to the GUI thread. The
// GUI thread then takes the queued events one at a time and runs their handlers. A
// Timer100msEvent is dropped while the previous one still waits in the queue.
//
// It counts the modules' start reports; once as many have arrived as modules were started
// its observers get aspect 72 (Aspect::ModulesStarted), once. It keeps the network
// state, the own addresses and the NAT test's result and tells its observers of each change
// (the aspects in base/subject/aspects.h). The notices for the user (no local address, critical
// error) are message boxes, shown after the handler has returned so that the queue keeps
// running while a box is open.
class InternalEventController : public EventReceiver, public Subject, public Observer, public wxEvtHandler
{
public:
    // A notice for the user: caption and message are language keys, icon a MessageBoxW icon kind.
    struct Notice
    {
        std::string captionKey;
        std::string messageKey;
        int iconKind = 0;
    };
    // Shows a notice and returns once the user has acknowledged it (GUI thread).
    using NoticeShower = std::function<void(const Notice&)>;

    static InternalEventController* GetInstance();
    static void DeleteInstance();
    // The controller if it exists, without creating it.
    static InternalEventController* GetExisting();

    // Works out whether the 100 ms tick has work on the GUI thread (a notification window is
    // open, or an invitation waits with its deadline); while it has none, only one tick a second
    // is posted to the GUI thread. GUI thread; called after every turn of events.
    static void RefreshTickWanted();

    // Any thread.
    void Receive(const RefPtr<Event>& event) override;

    // The number of start reports to wait for (the modules created); when that many
    // arrived already, the notification is posted at once.
    void SetExpectedModuleCount(int count);
    int GetExpectedModuleCount() const { return expectedModules_; }
    int GetInitializedModuleCount() const { return initializedModules_; }
    bool AreModulesStarted() const { return modulesStartedSent_; }

    // Network socket state: 1 not open or no local address, 2 open (0 before the first result).
    int GetNetworkState() const { return networkState_; }
    bool IsSocketOpen() const { return networkState_ == kSocketOpen; }
    // Sets the state and announces it (aspect 145), as before the socket is opened anew.
    void SetNetworkState(int state);
    // Whether the last address search found no local address at all.
    bool IsLocalAddressMissing() const { return localAddressMissing_; }

    // The own public and local address from the last IcePublicIpEvent (zero before one).
    const sockaddr_in& GetPublicAddress() const { return publicAddress_; }
    const sockaddr_in& GetLocalAddress() const { return localAddress_; }
    // Whether the last search found a public address (a STUN server answered).
    bool HasPublicAddress() const { return publicFound_; }
    // Whether the last search has ended, and whether it had no server to ask.
    bool IsAddressSearchEnded() const { return addressSearchEnded_; }
    bool HasNoStunServer() const { return noStunServer_; }

    // The last NAT test's result: whether one arrived, its type number and port flag.
    bool HasNatResult() const { return !natKey_.empty(); }
    int32_t GetNatType() const { return natType_; }
    bool GetNatPortPreserved() const { return natPortPreserved_; }
    // The text keys of the last NAT test's result: the type's key and the port key (may be empty).
    const std::string& GetNatKey() const { return natKey_; }
    const std::string& GetNatPortKey() const { return natPortKey_; }
    // The translated description of the last NAT test's result, in the current language.
    std::string GetNatDescription() const;

    // The key of a NAT type (0..8, any other "NAT_Unknown") and whether a port key follows.
    static const char* NatTypeKey(int32_t natType, bool* withPortKey);

    // Replaces the way notices are shown (the program's message box by default).
    void SetNoticeShower(NoticeShower shower) { noticeShower_ = std::move(shower); }

    // Number of events waiting for the GUI thread.
    size_t GetQueuedEventCount();

    // GUI thread: runs every queued event now (also used by tests).
    void ExecuteQueuedEvents();

    // GUI thread. Events are handed over one batch at a time, so a modal window that an
    // event's handler opens holds back the events that come meanwhile. While nested delivery
    // is on (the start-up profile selection and the wizard it may run, inside the modules'
    // start report, which wait on module answers), every event that comes is handed over in
    // the running loop too, in order. Calls nest: each true is ended by one false.
    void SetNestedDelivery(bool on);

    // A language switch: the NAT description is announced again in the new language.
    void Update() override;

    // Whether further invitations may be sent; a change is announced (aspect 151).
    void SetInvitationAllowed(bool allowed);
    bool IsInvitationAllowed() const { return invitationAllowed_; }

private:
    static constexpr int kSocketNotOpen = 1;
    static constexpr int kSocketOpen = 2;

    InternalEventController();
    ~InternalEventController() override;

    void OnModuleInitialized(RefPtr<Event> event);
    void OnModuleInitFailed(RefPtr<Event> event);
    void OnTimer100ms(RefPtr<Event> event);
    void OnNetworkSocketResult(RefPtr<Event> event);
    void OnIcePublicIp(RefPtr<Event> event);
    void OnIceNoLocalIp(RefPtr<Event> event);
    void OnStunTestResult(RefPtr<Event> event);
    void OnHttpResponse(RefPtr<Event> event);
    void OnCriticalError(RefPtr<Event> event);
    // The group's join, leave and invitation events and the shared lists' events, handed to
    // the conference window family (internal_event_controller_conference.cpp).
    void ConnectConferenceEvents();
    // The chat module's new history entries, handed to the chat window family
    // (internal_event_controller_chat.cpp).
    void ConnectChatEvents();
    void OnChatMessage(RefPtr<Event> event);
    void OnConferenceTick();
    // The audio and video modules' bandwidth reports, kept for the conference information
    // (internal_event_controller_media.cpp).
    void ConnectMediaReports();
    // The file-transfer module's reports, handed to the file-transfer window
    // (internal_event_controller_filetransfer.cpp).
    void ConnectFileTransferEvents();
    void OnFileTransferEvent(RefPtr<Event> event);
    // The SIP module's registration results, the profile's shut-down and the socket state,
    // handed to the SIP account controller (internal_event_controller_sip.cpp).
    void ConnectSipEvents();
    void OnSipRegisterResponse(RefPtr<Event> event);
    void OnProfileShutdown(RefPtr<Event> event);
    static void OnSipSocketResult(int32_t result);
    void OnAudioBandWidthUpdate(RefPtr<Event> event);
    void OnVideoBandWidthUpdate(RefPtr<Event> event);
    void OnVideoFrame(RefPtr<Event> event);
    void OnMediaSettingsEvent(RefPtr<Event> event);
    static bool ConferenceHasTickWork();
    void OnGcpJoinConfirm(RefPtr<Event> event);
    void OnGcpLateJoin(RefPtr<Event> event);
    void OnGcpLeaveNotification(RefPtr<Event> event);
    void OnGcpLeaveConfirm(RefPtr<Event> event);
    void OnGcpJoinIndication(RefPtr<Event> event);
    void OnGcpJoinAbort(RefPtr<Event> event);
    void OnGcpJoinRefuse(RefPtr<Event> event);
    void OnGcpJoinFailed(RefPtr<Event> event);
    void OnSipReturnedIp(RefPtr<Event> event);
    void OnDListCreated(RefPtr<Event> event);
    // A member's capabilities changed (aspect 144 follows); for the own member also once the
    // video module has started.
    void OnQosCapabilitiesChanged(RefPtr<Event> event);
    void OwnCapabilitiesChanged();
    void OnDListChange(RefPtr<Event> event);
    void CheckModulesStarted();
    void AttachToLanguage();
    // Shows the notice once the running handler has returned; done runs after it was acknowledged.
    void ShowNoticeLater(const Notice& notice, std::function<void()> done);
    static void ShowNoticeBox(const Notice& notice);

    std::mutex lock_;
    std::deque<RefPtr<Event>> queue_;  // under lock
    bool toolkitEventPending_ = false; // under lock
    bool timer100msQueued_ = false;    // under lock
    int nestedDelivery_ = 0;           // under lock: depth of SetNestedDelivery(true)
    uint32_t lastTickMs_ = 0;          // under lock: when the last tick was posted
    static constexpr int32_t kRestTickMs = 1000;
    static std::atomic<bool> tickWanted;

    // GUI thread only.
    int expectedModules_ = -1;
    int initializedModules_ = 0;
    bool modulesStartedSent_ = false;
    int networkState_ = 0;
    bool localAddressMissing_ = false;
    bool noLocalAddressShown_ = false; // the notice is open now
    bool criticalErrorShown_ = false;  // once per run
    sockaddr_in publicAddress_{};
    sockaddr_in localAddress_{};
    bool publicFound_ = false;
    bool addressSearchEnded_ = false;
    bool noStunServer_ = false;
    int32_t natType_ = 0;
    bool natPortPreserved_ = false;
    std::string natKey_;
    std::string natPortKey_;
    ScopedAttachment languageAttachment_;
    NoticeShower noticeShower_;
    bool invitationAllowed_ = true;
};
