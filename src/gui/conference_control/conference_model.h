// ConferenceModel: the GUI's picture of the running conference: its members, title, start and shared state.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "base/subject/aspects.h"
#include "base/subject/subject.h"
#include "gui/conference_control/audio_model.h"
#include "gui/conference_control/moderation_model.h"
#include "member/user_info.h"

class ConferenceLog;
class DList;
class DListObserver;
class GcpJoinConfirmEvent;

// The largest group a member takes part in as the model counts it: what the member announces,
// at most the protocol's 4; an announced 0 (a client that names no limit) counts as 4.
int CountedMaxGroupSize(uint8_t announced);

// One member of the running conference.
class ConferenceMember
{
public:
    uint32_t GetUserId() const { return userId_; }
    const UserInfo& GetInfo() const { return info_; }
    const sockaddr_in& GetAddress() const { return address_; }
    bool IsOwn() const { return own_; }
    // The name as the user's display rule makes it, safe to show (peer text); empty for a
    // member without names.
    const std::string& GetDisplayName() const { return displayName_; }
    // The largest group the member takes part in (4 when it names none).
    int GetMaxGroupSize() const;

private:
    friend class ConferenceModel;
    uint32_t userId_ = 0;
    UserInfo info_;
    sockaddr_in address_{};
    bool own_ = false;
    std::string displayName_;
};

// Lives on the GUI thread; the event bridge hands it the group's events, and it keeps the
// moderation and audio models in step with its members.
//
// Notifications: 100 (text, empty) entered or left, 101 (user id) member added, 102 (user
// id) member removed, 115 (user id or -1) selected member, 149 / 150 (text) title /
// description, 85 (value 0) the members' display names were made again (RenameMembers).
class ConferenceModel : public Subject
{
public:
    static constexpr int32_t AspectInConference = Aspect::InConference;
    static constexpr int32_t AspectMemberAdded = Aspect::ConferenceMemberAdded;
    static constexpr int32_t AspectMemberRemoved = Aspect::ConferenceMemberRemoved;
    static constexpr int32_t AspectSelectedMember = Aspect::SelectedMember;
    static constexpr int32_t AspectTitle = Aspect::ConferenceTitle;
    static constexpr int32_t AspectDescription = Aspect::ConferenceDescription;
    // The group protocol's member limit.
    static constexpr int kMaxMembers = 4;

    // What the model reads of and does to its surroundings (the application installs the
    // real ones; tests their own).
    struct Surroundings
    {
        std::function<uint32_t()> ownUserId;   // the member table's own id, 0 when none
        std::function<uint32_t()> firstMember; // the member table's first member in ring order
        std::function<std::string(const std::string&)> translate;
        std::function<std::string(const UserProfile&)> displayName; // by the user's rule
        // A member joined (true) or left: the pop-up, as the notification settings say.
        std::function<void(bool joined, const std::string& name)> memberNotice;
        // Whether more invitations may be sent (false from the fourth member on).
        std::function<void(bool)> invitationAllowed;
        // The own member was added: the window comes forward.
        std::function<void()> ownMemberAdded;
        // Lists: made but not announced (make), announced (announce), made and announced (create).
        std::function<RefPtr<DList>(uint32_t kind, bool unique)> makeList;
        std::function<bool(const RefPtr<DList>&)> announceList;
        std::function<RefPtr<DList>(uint32_t kind, bool unique)> createList;
        std::function<std::time_t()> now;
    };

    ConferenceModel();
    ~ConferenceModel() override;

    // The client's model, a member of its context (ContextMember<ConferenceModel>; a fault when
    // none exists), or null (GetExisting). Other models may be made for tests.
    static ConferenceModel* GetInstance();
    static ConferenceModel* GetExisting();

    void SetSurroundings(Surroundings surroundings);
    void SetLog(ConferenceLog* conferenceLog) { log_ = conferenceLog; }
    ConferenceLog* GetLog() const { return log_; }
    // The observer the shared-state models attach to their lists (its events come back
    // through HandleListEvent).
    void SetListObserver(DListObserver* observer);

    void Reset();
    void SetInConference(bool entered);
    bool AddMember(const UserInfo& record);
    bool RemoveMember(uint32_t userId);
    // The display-name rule changed: every member's name is made again by it (notify 85).
    void RenameMembers();

    // ---- the group's events, as the event bridge hands them over ----
    void OnJoinConfirm(const GcpJoinConfirmEvent& event);
    void OnLateJoin(const UserInfo& member);
    void OnMemberLeft(uint32_t memberId);
    void OnLeftConference();
    // DLMDListCreatedEvent: the list goes to the model of its kind (only in a conference).
    void OnListCreated(const RefPtr<DList>& list);
    // Events 71, 74, 75, 79, 80: to the model holding the list, if the sender is entitled.
    void OnListEvent(const Event& event);

    // A member's capabilities changed: the stored record takes the records given (null: kept).
    // False for a member not in the conference.
    bool UpdateMemberCapabilities(uint32_t userId, const QosBandWidthCapabilities* bandWidth,
                                  const QosMediaCapabilities* media);

    const ConferenceMember* FindMember(uint32_t userId) const;
    const ConferenceMember* GetMemberAt(int position) const;
    int GetMemberCount() const { return static_cast<int>(members_.size()); }
    bool IsInConference() const { return inConference_; }
    uint32_t GetOwnUserId() const { return ownUserId_; }
    std::time_t GetStartTime() const { return startTime_; }
    // The largest group the members allow: the smallest limit any member announces, at most 4;
    // recomputed from the members present whenever one joins or leaves.
    int GetGroupLimit() const { return groupLimit_; }

    void SetTitle(const std::string& text);
    void SetDescription(const std::string& text);
    std::string GetTitle() const { return title_; }
    std::string GetDescription() const { return description_; }

    int32_t GetSelectedMember() const { return selectedMember_; }
    void SetSelectedMember(int32_t userId);

    ModerationModel& GetModerationModel() { return moderation_; }
    AudioModel& GetAudioModel() { return audio_; }

private:
    std::string Tr(const std::string& key) const;
    std::time_t Now() const;
    void LogLine(const std::string& text);
    std::string DisplayNameOf(const UserInfo& record) const;
    void RecomputeGroupLimit();
    void CreateFounderLists();
    // OnListEvent's parts: the change read from the event, then one handler per list kind.
    struct ListChange;
    static bool ReadListChange(const Event& event, ListChange& change);
    void OnModeListChange(const ListChange& change);
    void OnLeaderListChange(const ListChange& change);
    void OnAudioListChange(const ListChange& change);

    Surroundings around_;
    ConferenceLog* log_ = nullptr;
    ModerationModel moderation_;
    AudioModel audio_;
    DListObserver* listObserver_ = nullptr;
    uint32_t ownUserId_ = 0;
    std::string title_;
    std::string description_;
    bool inConference_ = false;
    std::time_t startTime_ = 0;
    std::vector<std::unique_ptr<ConferenceMember>> members_;
    int32_t selectedMember_ = -1;
    int groupLimit_ = kMaxMembers;
};
