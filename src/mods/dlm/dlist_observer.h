// DListObserver and DListSafeObserver: turn the changes of a list into events in their owner's queue.
#pragma once

#include <cstdint>

class EventReceiver;

// While it lives, the change events that observers post on this thread name sender as the
// member whose group message made the change (the list manager's thread sets it around
// applying one received change).
class DListChangeSender
{
public:
    explicit DListChangeSender(uint32_t sender);
    ~DListChangeSender();
    DListChangeSender(const DListChangeSender&) = delete;
    DListChangeSender& operator=(const DListChangeSender&) = delete;

    // The sender of the change being applied on this thread, 0 when none.
    static uint32_t Current();

private:
    uint32_t previous_;
};

// Called by a list, in the thread that applies the change and with the list locked. Each
// notification posts one event straight to the owner's Receive (which only queues it);
// the observer neither reads nor locks the list.
class DListObserver
{
public:
    explicit DListObserver(EventReceiver* owner) : owner_(owner) {}
    virtual ~DListObserver() = default;

    virtual void OnAddAt(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                         uint32_t requestId);
    virtual void OnDelete(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                          uint32_t requestId);
    virtual void OnMoveTo(uint32_t listId, int32_t oldPosition, int32_t newPosition, uint32_t requestId);
    virtual void OnReplace(uint32_t listId, int32_t oldPosition, int32_t newPosition, uint32_t requestId);
    virtual void OnReplaceWithNewMember(uint32_t listId, const uint8_t* bytes, uint32_t size,
                                        int32_t position, uint32_t requestId);
    virtual void OnSetDList(uint32_t listId, uint32_t requestId);
    virtual void OnFailed(uint32_t listId, uint32_t requestId);

protected:
    EventReceiver* owner_;
};

// Posts only the kinds its mask selects; a change of a kind it does not select is
// reported as OnSetDList ("the list changed"), which it posts only with bit 0x20.
class DListSafeObserver : public DListObserver
{
public:
    static constexpr uint8_t kAdd = 0x01;
    static constexpr uint8_t kDelete = 0x02;
    static constexpr uint8_t kMove = 0x04;
    static constexpr uint8_t kReplace = 0x08;
    static constexpr uint8_t kReplaceWithNewMember = 0x10;
    static constexpr uint8_t kSetDList = 0x20;
    static constexpr uint8_t kFailed = 0x40;

    DListSafeObserver(EventReceiver* owner, uint8_t mask) : DListObserver(owner), mask_(mask) {}

    void OnAddAt(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                 uint32_t requestId) override;
    void OnDelete(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                  uint32_t requestId) override;
    void OnMoveTo(uint32_t listId, int32_t oldPosition, int32_t newPosition, uint32_t requestId) override;
    void OnReplace(uint32_t listId, int32_t oldPosition, int32_t newPosition, uint32_t requestId) override;
    void OnReplaceWithNewMember(uint32_t listId, const uint8_t* bytes, uint32_t size, int32_t position,
                                uint32_t requestId) override;
    void OnSetDList(uint32_t listId, uint32_t requestId) override;
    void OnFailed(uint32_t listId, uint32_t requestId) override;

private:
    uint8_t mask_;
};
