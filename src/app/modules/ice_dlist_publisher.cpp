// IceDListPublisher: building the connection-type list and handing it to the list manager.
#include "app/modules/ice_dlist_publisher.h"

#include <string>

#include "base/debug/debug.h"

IceDListPublisher::IceDListPublisher(DListManager& manager, EventReceiver* failures)
    : manager_(manager), observer_(failures, DListSafeObserver::kFailed)
{
}

IceDListPublisher::~IceDListPublisher()
{
    // The list may outlive this object through other references, so observer_ has to be detached
    // before it is destroyed.
    Release();
}

bool IceDListPublisher::Publish(uint32_t ownMemberId, const IceConnectionTypeList& types, bool first)
{
    if (ownMemberId == 0)
        return false;
    // Dropping the held list leaves published_ empty, so the code below announces a new list
    // instead of replacing content.
    if (first)
        Release();
    const std::string name = std::to_string(ownMemberId);
    RefPtr<DList> content(new DList(kListKind, name, nullptr, ownMemberId));
    content->SetGroupView(manager_.GetGroupView());
    for (int i = 0; i < types.GetCount(); ++i)
    {
        const IceConnectionTypeList::Entry& entry = types.GetEntry(i);
        SerializableConnectionType item(entry.memberId, entry.type);
        // A neighbour that is no member (any more) has no place in the list.
        if (content->Append(item, entry.memberId, false) == 0)
            DEBUG_ERROR("member %u left out of the published LAN list", entry.memberId);
    }
    // A refused replacement returns false but keeps published_, so the next call tries to replace
    // the content of the same list again.
    if (published_)
        return published_->SetDList(content) != 0;

    RefPtr<DList> list(new DList(kListKind, name, nullptr, ownMemberId));
    list->SetGroupView(manager_.GetGroupView());
    if (list->SetDList(content) == 0 || !manager_.AddDList(list))
    {
        DEBUG_ERROR("the LAN list of member %u could not be announced", ownMemberId);
        return false;
    }
    // Reached only once the list has its content and the manager took it. After a failure
    // published_ stays empty, so the next call announces again even when first is false.
    list->Attach(&observer_);
    published_ = list;
    return true;
}

void IceDListPublisher::Release()
{
    if (!published_)
        return;
    published_->Detach(&observer_);
    published_ = RefPtr<DList>();
}
