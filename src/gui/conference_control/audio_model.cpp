// AudioModel: the members' audio states as the audio permission list says.
#include "gui/conference_control/audio_model.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "mods/dlm/dlm.h"

AudioModel::~AudioModel()
{
    ReleaseList();
}

void AudioModel::AddAudioState(int32_t userId)
{
    if (GetAudioState(userId) != 0)
        return;
    states.push_back(AudioState{userId, AudioState::Allowed});
}

void AudioModel::RemoveAudioState(int32_t userId)
{
    states.erase(std::remove_if(states.begin(), states.end(),
                                [userId](const AudioState& s) { return s.userId == userId; }),
                 states.end());
    if (states.empty())
        ReleaseList();
}

int32_t AudioModel::GetAudioState(int32_t userId) const
{
    for (const AudioState& s : states)
    {
        if (s.userId == userId)
            return s.state;
    }
    return 0;
}

void AudioModel::SetAudioState(int32_t userId, int32_t state)
{
    for (AudioState& s : states)
    {
        if (s.userId != userId)
            continue;
        s.state = state;
        NotifyValue(AspectAudioState, userId);
        return;
    }
}

void AudioModel::CreateAudioPermissionDList(
    const std::function<RefPtr<DList>(uint32_t kind, bool unique)>& createAnnounced)
{
    RefPtr<DList> created = createAnnounced(ConferenceListKind::AudioRestricted, true);
    if (created)
        list = created;
}

void AudioModel::SetAudioPermissionDList(const RefPtr<DList>& newList)
{
    if (!newList)
        return;
    if (list && list.Get() != newList.Get() && listObserver)
        list->Detach(listObserver);
    list = newList;
    listId = newList->GetListId();
    if (listObserver)
        list->Attach(listObserver);
    ReadAudioPermissionList();
}

void AudioModel::ReadAudioPermissionList()
{
    for (AudioState& s : states)
    {
        s.state = AudioState::Allowed;
        NotifyValue(AspectAudioState, s.userId);
    }
    if (!list)
        return;
    std::vector<DListItem> items;
    {
        SharedObjectLocker lock(list.Get());
        items = list->GetItems();
    }
    for (const DListItem& item : items)
    {
        uint32_t id = 0;
        if (!DecodeListValue(item.data, id))
        {
            DEBUG_ERROR("audio permission item of %u bytes skipped", item.GetSize());
            continue;
        }
        SetAudioState(static_cast<int32_t>(id), AudioState::Restricted);
    }
}

void AudioModel::ReleaseList()
{
    if (list && listObserver)
        list->Detach(listObserver);
    list = RefPtr<DList>();
    listId = 0;
}

void AudioModel::Reset()
{
    ReleaseList();
    ownUserId = -1;
    states.clear();
}
