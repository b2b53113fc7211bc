// IceDListPublisher: the ICE module's list of LAN neighbours, published as a replicated list of kind 11.
#pragma once

#include <cstdint>

#include "mods/dlm/dlm.h"
#include "mods/ice/ice.h"

// Publishes the own connection types through the list manager: one list of kind 11 per
// member, named by the owner's member id in decimal and owned by it, holding one
// SerializableConnectionType (member id, type) per LAN neighbour, each item owned by that
// neighbour so that it goes when the neighbour leaves. The first publication after a
// release announces a new list; later ones replace its content through the group. A change
// that fails on the group comes back to the ICE module as DLMFailedEvent.
class IceDListPublisher : public IceConnectionTypePublisher
{
public:
    static constexpr uint32_t kListKind = 11;

    // failures: where a failed change of the published list is posted (the ICE module).
    IceDListPublisher(DListManager& manager, EventReceiver* failures);
    ~IceDListPublisher() override;

    bool Publish(uint32_t ownMemberId, const IceConnectionTypeList& types, bool first) override;
    void Release() override;

private:
    DListManager& manager_;
    DListSafeObserver observer_;
    RefPtr<DList> published_;
};
