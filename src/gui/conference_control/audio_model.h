// AudioModel: which members' audio the replicated audio permission list restricts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/event/ref_ptr.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/subject.h"

class DList;
class DListObserver;

// One member's audio: 6 allowed (the initial state), 5 restricted.
struct AudioState
{
    static constexpr int32_t Restricted = 5;
    static constexpr int32_t Allowed = 6;

    int32_t userId = 0;
    int32_t state = Allowed;
};

// Notifications: 108 (user id) the member's audio state was set.
class AudioModel : public Subject, public Observer
{
public:
    static constexpr int32_t AspectAudioState = Aspect::AudioStateSet;

    AudioModel() = default;
    ~AudioModel() override;

    void SetListObserver(DListObserver* observer) { listObserver_ = observer; }
    void SetOwnUserId(int32_t id) { ownUserId_ = id; }
    int32_t GetOwnUserId() const { return ownUserId_; }

    void AddAudioState(int32_t userId);
    // Removes the member's state; with the last one the list is released.
    void RemoveAudioState(int32_t userId);
    // The member's state, 0 for a member without one.
    int32_t GetAudioState(int32_t userId) const;
    // Sets the state and notifies 108; nothing for a member without state.
    void SetAudioState(int32_t userId, int32_t state);

    // The founder's list (created and announced through createAnnounced(kind, unique)).
    void CreateAudioPermissionDList(
        const std::function<RefPtr<DList>(uint32_t kind, bool unique)>& createAnnounced);
    void SetAudioPermissionDList(const RefPtr<DList>& list);
    uint32_t GetListId() const { return listId_; }
    // Every state allowed, then every member the list holds restricted (108 for each).
    void ReadAudioPermissionList();

    void Reset();

private:
    void ReleaseList();

    DListObserver* listObserver_ = nullptr;
    int32_t ownUserId_ = -1;
    std::vector<AudioState> states_;
    RefPtr<DList> list_;
    uint32_t listId_ = 0;
};
