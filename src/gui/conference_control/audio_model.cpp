// AudioModel: the members' audio states as the audio permission list says.
#include "gui/conference_control/audio_model.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "mods/dlm/dlm.h"

// Keeps one audio state per added member and derives it from the permission list: allowed, unless
// the list names the member. SetAudioPermissionDList moves the observer to the new list and reads
// it, and each state set is notified. ReleaseList detaches the observer and drops the list; it
// runs on destruction, on Reset and when the last member goes.
AudioModel::~AudioModel()
{
    ReleaseList();
}

void AudioModel::AddAudioState(int32_t userId)
{
    // Zero means no state, so adding a member twice keeps the first entry and its restriction.
    if (GetAudioState(userId) != 0)
        return;
    states_.push_back(AudioState{userId, AudioState::Allowed});
}

void AudioModel::RemoveAudioState(int32_t userId)
{
    states_.erase(std::remove_if(states_.begin(), states_.end(),
                                 [userId](const AudioState& s) { return s.userId == userId; }),
                  states_.end());
    if (states_.empty())
        ReleaseList();
}

int32_t AudioModel::GetAudioState(int32_t userId) const
{
    for (const AudioState& s : states_)
    {
        if (s.userId == userId)
            return s.state;
    }
    return 0;
}

void AudioModel::SetAudioState(int32_t userId, int32_t state)
{
    for (AudioState& s : states_)
    {
        if (s.userId != userId)
            continue;
        s.state = state;
        // Notified even when the value is the same as before.
        NotifyValue(AspectAudioState, userId);
        return;
    }
}

void AudioModel::CreateAudioPermissionDList(
    const std::function<RefPtr<DList>(uint32_t kind, bool unique)>& createAnnounced)
{
    RefPtr<DList> created = createAnnounced(ConferenceListKind::AudioRestricted, true);
    if (created)
        list_ = created;
}

void AudioModel::SetAudioPermissionDList(const RefPtr<DList>& newList)
{
    if (!newList)
        return;
    if (list_ && list_.Get() != newList.Get() && listObserver_)
        list_->Detach(listObserver_);
    list_ = newList;
    listId_ = newList->GetListId();
    if (listObserver_)
        list_->Attach(listObserver_);
    ReadAudioPermissionList();
}

void AudioModel::ReadAudioPermissionList()
{
    // All states go back to allowed first, because a member taken off the list is no longer named
    // by any item.
    for (AudioState& s : states_)
    {
        s.state = AudioState::Allowed;
        NotifyValue(AspectAudioState, s.userId);
    }
    if (!list_)
        return;
    std::vector<DListItem> items;
    {
        // The lock covers only the copy; decoding and the notifications run on the copy after it
        // is released.
        SharedObjectLocker lock(list_.Get());
        items = list_->GetItems();
    }
    for (const DListItem& item : items)
    {
        uint32_t id = 0;
        if (!DecodeListValue(item.data, id))
        {
            DEBUG_ERROR("audio permission item of %u bytes skipped", item.GetSize());
            continue;
        }
        // An id without a state is ignored by SetAudioState, so the list may name people who are
        // not members here.
        SetAudioState(static_cast<int32_t>(id), AudioState::Restricted);
    }
}

void AudioModel::ReleaseList()
{
    if (list_ && listObserver_)
        list_->Detach(listObserver_);
    list_ = RefPtr<DList>();
    listId_ = 0;
}

void AudioModel::Reset()
{
    ReleaseList();
    ownUserId_ = -1;
    states_.clear();
}
