// QosDListSource: list look-up, item parsing and the observation of the lists the QoS module reads.
#include "app/modules/qos_dlist_source.h"

#include <algorithm>

#include "base/debug/debug.h"

QosDListSource::~QosDListSource()
{
    // The lists were given a plain pointer to observer_, which ends with this object.
    for (const RefPtr<DList>& list : observed_)
        list->Detach(observer_.get());
}

void QosDListSource::ObserveCreated(const Event& created, EventReceiver* owner)
{
    if (created.GetTypeId() != EventId::DLMDListCreated || owner == nullptr)
        return;
    const RefPtr<DList>& list = static_cast<const DLMDListCreatedEvent&>(created).list;
    if (!list)
        return;
    switch (static_cast<int32_t>(list->GetKind()))
    {
    case QosListKind::ConferenceMode:
    case QosListKind::Leader:
    case QosListKind::Speaker:
    case QosListKind::VideoPermission:
    case QosListKind::AudioPermission:
    case QosListKind::ShownVideo:
    case QosListKind::VideoOff:
    case QosListKind::AudioOff:
    case QosListKind::ConnectionTypes:
        break;
    default:
        return;
    }
    if (!observer_)
        observer_ = std::make_unique<DListSafeObserver>(owner, DListSafeObserver::kSetDList);
    // Each list is attached once, matching the single Detach in the destructor, even if its
    // creation is reported again.
    if (std::find(observed_.begin(), observed_.end(), list) != observed_.end())
        return;
    list->Attach(observer_.get());
    // The reference kept here holds the list alive until the destructor has detached from it.
    observed_.push_back(list);
}

bool QosDListSource::Read(int32_t kind, int32_t n, QosListView& out)
{
    RefPtr<DList> list = manager_.GetDListByKind(static_cast<uint32_t>(kind), n);
    if (!list)
        return false;
    // Cleared only once a list is found; when false is returned, out keeps its former content.
    out = QosListView();
    SharedObjectLocker lock(list.Get());
    out.name = list->GetName();
    const bool typed = kind == QosListKind::ConnectionTypes;
    // Four bytes hold the member id or other value; connection types need a fifth for the type.
    const size_t needed = typed ? 5 : 4;
    for (const DListItem& item : list->GetItems())
    {
        if (item.data.size() < needed)
        {
            DEBUG_ERROR("list %u of kind %d: an item of %zu bytes skipped", list->GetListId(), kind,
                        item.data.size());
            // Skipping the whole item keeps types[i] paired with values[i].
            continue;
        }
        const uint8_t* b = item.data.data();
        // Lowest byte first, whatever the host's byte order: 2A 01 00 00 gives 0x12A, 298.
        // Widening before the shift keeps a high b[3] out of the sign bit of an int.
        out.values.push_back(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                             uint32_t{b[3]} << 24);
        if (typed)
            out.types.push_back(b[4]);
    }
    // A list without usable items still counts as read, with empty values.
    return true;
}
