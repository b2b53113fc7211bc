// ModerationModel: the conference mode, the leader succession and who holds the leader and moderator rights.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/ref_ptr.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/subject.h"

class DList;
class DListObserver;

// One member's rights: 1 created, 2 moderator, 4 conference leader, 8 main speaker.
struct MemberStatus
{
    static constexpr int32_t Created = 1;
    static constexpr int32_t Moderator = 2;
    static constexpr int32_t ConferenceLeader = 4;
    static constexpr int32_t MainSpeaker = 8;

    int32_t flags = Created;
    int32_t userId = 0;
};

// Follows the replicated mode, leader and speaker lists. The model never changes its state
// on a request of its own: the list events (handed in by the conference model on the GUI
// thread) change it, and each names the member whose message made the change.
//
// Rights follow the head of the accepted leader succession: in discussion the head is the
// conference leader, in the moderated modes the moderator; at most one member holds each.
// Changes of the mode, the leader list and the audio permission list are accepted only from
// the entitled member (IsEntitled); the leader list's plain positions are mirrored anyway,
// so that later events by index still land on the right entries.
//
// Notifications: 104 (user id) a member's flags changed or its status was created, 105
// (mode) the mode was set, 121 (0) the model was reset.
class ModerationModel : public Subject, public Observer
{
public:
    static constexpr int32_t AspectMemberStatus = Aspect::MemberStatusChanged;
    static constexpr int32_t AspectMode = Aspect::ConferenceModeSet;
    static constexpr int32_t AspectReset = Aspect::ModerationReset;

    // What the model reads of its surroundings.
    struct Surroundings
    {
        // The first member of the group in ring order (the same on every member): the
        // founder, or the longest-standing member once the founder has left.
        std::function<uint32_t()> firstMember;
        // A member's display name, for the log line of a new conference leader.
        std::function<std::string(uint32_t)> displayName;
        // Appends a line to the conference log (already translated).
        std::function<void(const std::string&)> log;
        // Translates a text key.
        std::function<std::string(const std::string&)> translate;
    };

    ModerationModel();
    ~ModerationModel() override;

    void SetSurroundings(Surroundings surroundings) { around_ = std::move(surroundings); }
    // The conference list observer to attach to every list the model keeps (may be null).
    void SetListObserver(DListObserver* observer) { listObserver_ = observer; }

    void SetOwnUserId(int32_t id) { ownUserId_ = id; }
    int32_t GetOwnUserId() const { return ownUserId_; }

    void AddMemberStatus(int32_t userId);
    void RemoveMemberStatus(int32_t userId);
    const MemberStatus* FindMemberStatus(int32_t userId) const;

    // The founder's lists, in this order: mode (with discussion in it), speakers, leaders.
    // create(kind, unique) makes an unannounced list, announce(list) announces it.
    using ListMaker = std::function<RefPtr<DList>(uint32_t kind, bool unique)>;
    using ListAnnouncer = std::function<bool(const RefPtr<DList>&)>;
    void CreateConferenceModeDList(const ListMaker& make, const ListAnnouncer& announce);
    void CreateSpeakerDList(const std::function<RefPtr<DList>(uint32_t kind, bool unique)>& createAnnounced);
    void CreateConferenceLeaderDList(const ListMaker& make, const ListAnnouncer& announce);

    // A list of the kind became usable (kinds 1, 3, 4).
    void SetConferenceModeDList(const RefPtr<DList>& list);
    void SetLeaderDList(const RefPtr<DList>& list);
    void SetSpeakerDList(const RefPtr<DList>& list);

    uint32_t GetModeListId() const { return modeListId_; }
    uint32_t GetLeaderListId() const { return leaderListId_; }
    uint32_t GetSpeakerListId() const { return speakerListId_; }

    // Whether a change made by sender is to be followed: the list manager's own changes
    // (sender 0), the conference leader or moderator, and the first member of the group.
    bool IsEntitled(uint32_t sender) const;
    // The member that makes the automatic corrections after a leader-list change: the head
    // of the succession, or the first member of the group when the succession is empty.
    uint32_t ResponsibleMember() const;

    // ---- the list events (the conference model routes them here by list id) ----
    void SetConferenceMode(int32_t mode);
    void InsertLeader(uint32_t userId, int32_t position, bool entitled);
    void RemoveLeader(int32_t position, bool entitled);
    void MoveLeader(int32_t from, int32_t to, bool entitled);
    void ReplaceLeaderHead(uint32_t userId, int32_t position, bool entitled);
    void ReadLeaderList(bool entitled);
    void ReadConferenceModeList();

    int32_t GetConferenceMode() const { return mode_; }
    int32_t GetModerator() const { return moderator_; }
    int32_t GetConferenceLeader() const { return conferenceLeader_; }
    const std::vector<uint32_t>& GetSuccession() const { return succession_; }
    const std::vector<uint32_t>& GetLeaderListMirror() const { return leaderMirror_; }

    // Releases the lists (detaching the observer) and empties the model; notifies 121.
    void Reset();

private:
    MemberStatus* Find(int32_t userId);
    // Gives the rights to the head of the succession as the mode says, taking them from
    // whoever holds them now; one 104 for each member whose flags change.
    void UpdateRights();
    void SetFlag(int32_t userId, int32_t flag, bool on);
    // The succession's position for an entry at the mirror's position.
    size_t SuccessionPositionFor(size_t mirrorPosition) const;
    void CorrectAfterRemoval(uint32_t removed, bool wasHead);
    void DeleteOwnSpeakerItems();
    void Release(RefPtr<DList>& list, uint32_t& listId);

    Surroundings around_;
    DListObserver* listObserver_ = nullptr;
    int32_t mode_ = 0;
    int32_t moderator_ = -1;
    int32_t conferenceLeader_ = -1;
    int32_t ownUserId_ = -1;
    std::vector<std::unique_ptr<MemberStatus>> statuses_;
    std::vector<uint32_t> succession_;   // accepted order of succession
    std::vector<uint32_t> leaderMirror_; // the leader list as it is, for positions
    std::vector<uint32_t> speakerQueue_; // nothing adds to it here
    RefPtr<DList> modeList_;
    RefPtr<DList> leaderList_;
    RefPtr<DList> speakerList_;
    uint32_t modeListId_ = 0;
    uint32_t leaderListId_ = 0;
    uint32_t speakerListId_ = 0;
};
