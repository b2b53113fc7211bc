// AudioGroupView: what the audio module reads of the member table, the LAN clusters and the
// conference lists.
#pragma once

#include "mods/media_common/media_common.h"

class Event;
class EventReceiver;

// The member table and the clusters as every media module reads them, and the lists that say
// who is heard, whose changes the module is told of.
class AudioGroupView : public MediaGroupView
{
public:
    // A list was created (DLMDListCreatedEvent): when it is of one of the kinds the audio
    // rules read, every later change of it is posted to owner as DLMSetDListEvent until
    // StopObserving(owner).
    virtual void ObserveList(const Event& created, EventReceiver* owner) { (void)created, (void)owner; }
    virtual void StopObserving(EventReceiver* owner) { (void)owner; }
};
