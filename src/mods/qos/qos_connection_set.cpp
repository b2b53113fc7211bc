// QosConnectionSet: the receiver matrices from membership, conference lists and media flags.
#include "mods/qos/qos_connection_set.h"

#include <mutex>

#include "base/debug/debug.h"
#include "mods/qos/qos_list_source.h"

namespace
{

// Turns the membership, the conference lists and the capture flags into two matrices of who sends
// audio and video to whom. Rebuild empties both and, while in a group, fills them one after the
// other under the set's lock. The rules run in sequence, so a later one overrides an earlier one
// and their order matters. Readers copy a row under the same lock and so never see a half-built
// matrix. A separate mutex guards the process-wide handle.
std::mutex instanceLock;
QosConnectionSet* instance = nullptr;

// Within one rebuild: the members, and the matrix operations the rules are written in.
// The lists are written by every member, so they may name ids that are not members; only
// members get rows, which also keeps the matrix within its 20 rows of 20 receivers.
struct MatrixRules
{
    QosConnectionMatrix& matrix;
    const uint32_t* members;
    int32_t count;

    bool IsMember(uint32_t id) const
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (members[i] == id)
                return true;
        }
        return false;
    }

    // sender no longer sends to any member.
    void ClearRow(uint32_t sender)
    {
        // The matrix drops the row with its last receiver, and the remaining calls then find no
        // row and do nothing. The same holds for an id that is not a member.
        for (int32_t i = 0; i < count; ++i)
            matrix.SetConnectionState(sender, members[i], false);
    }
    // sender sends to every member but itself.
    void ToAll(uint32_t sender)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (members[i] != sender)
                matrix.SetConnectionState(sender, members[i], true);
        }
    }
    void ClearRowsOfList(int32_t kind)
    {
        QosListView list;
        // A missing list restricts nobody, so the rows stay as they are.
        if (!QosListSource::ReadList(kind, 0, list))
            return;
        for (uint32_t id : list.values)
            ClearRow(id);
    }
    void HeadToAll(int32_t kind)
    {
        QosListView list;
        if (!QosListSource::ReadList(kind, 0, list) || list.values.empty())
            return;
        const uint32_t head = list.values.front();
        // This check is needed here but not in ClearRowsOfList, because ToAll would create a row
        // for a stranger.
        if (!IsMember(head))
        {
            DEBUG_INFO("the head %u of the list of kind %d is not a member: no stream from it", head, kind);
            return;
        }
        ToAll(head);
    }
    void ClearRowsWithoutFlag(const QosClientList& clients, uint32_t flag)
    {
        // Goes by the clients, so a member without a client keeps its row.
        for (int32_t i = 0; i < clients.GetCount(); ++i)
        {
            if ((clients.At(i).media.GetFlags() & flag) == 0)
                ClearRow(clients.At(i).id);
        }
    }
};

// The conference mode, -1 when the list is missing or empty.
int64_t ConferenceMode()
{
    QosListView list;
    if (!QosListSource::ReadList(QosListKind::ConferenceMode, 0, list) || list.values.empty())
        return -1;
    return list.values.front();
}

constexpr int64_t kStrictModeration = 2;
constexpr int64_t kAuditorium = 3;

} // namespace

QosConnectionSet* QosConnectionSet::GetInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    if (instance == nullptr)
        instance = new QosConnectionSet();
    return instance;
}

void QosConnectionSet::DeleteInstance()
{
    QosConnectionSet* doomed;
    {
        std::lock_guard<std::mutex> guard(instanceLock);
        // The handle is taken under the lock and the object deleted after it, so the destructor
        // runs without instanceLock held. Pointers obtained earlier must no longer be used.
        doomed = instance;
        instance = nullptr;
    }
    delete doomed;
}

void QosConnectionSet::Rebuild(const QosClientList& clients, const QosMembers& members)
{
    SharedObjectLocker lock(this);
    audio_.Clear();
    video_.Clear();
    if (members.ownId == 0)
        return;
    uint32_t ids[QosClientList::kCapacity];
    const int32_t count = members.All(ids);
    RebuildAudio(clients, ids, count);
    RebuildVideo(clients, ids, count);
}

void QosConnectionSet::RebuildAudio(const QosClientList& clients, const uint32_t* members, int32_t count)
{
    MatrixRules rules{audio_, members, count};
    // Starts with everyone sending to everyone: members 5, 7 and 9 give row 5 the receivers 7 and
    // 9. The steps below remove or restore whole rows.
    for (int32_t i = 0; i < count; ++i)
        rules.ToAll(members[i]);
    rules.ClearRowsOfList(QosListKind::AudioPermission);
    const int64_t mode = ConferenceMode();
    // In these modes nobody sends by default. The clear must precede the two HeadToAll calls,
    // which give the speaker and the leader their rows back even when the permission list names
    // them.
    if (mode == kStrictModeration || mode == kAuditorium)
        audio_.Clear();
    rules.HeadToAll(QosListKind::Speaker);
    rules.HeadToAll(QosListKind::Leader);
    // These two steps come last so that they silence the speaker and the leader as well.
    rules.ClearRowsOfList(QosListKind::AudioOff);
    rules.ClearRowsWithoutFlag(clients, kAudioCaptureFlag);
}

void QosConnectionSet::RebuildVideo(const QosClientList& clients, const uint32_t* members, int32_t count)
{
    MatrixRules rules{video_, members, count};
    QosListView list;
    // Each list is read from the viewer's side: a list named 7 with the values 5 and 9 connects 5
    // to 7 and 9 to 7.
    for (int32_t n = 0; QosListSource::ReadList(QosListKind::ShownVideo, n, list); ++n)
    {
        const uint32_t owner = QosListOwner(list.name);
        if (!rules.IsMember(owner))
        {
            DEBUG_INFO("shown-video list \"%s\" names no member: skipped",
                       LogSafeText(list.name, 16).c_str());
            continue;
        }
        size_t strangers = 0;
        for (uint32_t sender : list.values)
        {
            if (!rules.IsMember(sender))
            {
                // Counted rather than logged one by one, so a list yields at most one log line.
                ++strangers;
                continue;
            }
            if (sender != owner)
                video_.SetConnectionState(sender, owner, true);
        }
        if (strangers == 0)
            continue;
        DEBUG_INFO("shown-video list of member %u: %zu ids that are not members skipped", owner, strangers);
    }
    rules.ClearRowsOfList(QosListKind::VideoPermission);
    if (ConferenceMode() == kAuditorium)
        video_.Clear();
    // In every mode this step sends the main speaker's video to all, including members whose
    // shown-video list leaves it out.
    rules.HeadToAll(QosListKind::Speaker);
    rules.ClearRowsOfList(QosListKind::VideoOff);
    rules.ClearRowsWithoutFlag(clients, kVideoCaptureFlag);
}

namespace
{
void CopyRow(const QosConnectionMatrix& matrix, uint32_t* ids, int32_t& count, uint32_t sender)
{
    // count holds the capacity on entry and the number copied on return; it is zeroed before the
    // early exits so that no stale count remains.
    const int32_t capacity = count;
    count = 0;
    if (sender == 0)
        return;
    const int32_t row = matrix.FindRow(sender);
    if (row < 0)
        return;
    const QosConnectionList& list = matrix.Row(row);
    for (int32_t i = 0; i < list.GetCount() && count < capacity; ++i)
        ids[count++] = list.At(i);
}
} // namespace

void QosConnectionSet::GetAudioReceivers(uint32_t* ids, int32_t& count, uint32_t sender)
{
    SharedObjectLocker lock(this);
    CopyRow(audio_, ids, count, sender);
}

void QosConnectionSet::GetVideoReceivers(uint32_t* ids, int32_t& count, uint32_t sender)
{
    SharedObjectLocker lock(this);
    CopyRow(video_, ids, count, sender);
}
