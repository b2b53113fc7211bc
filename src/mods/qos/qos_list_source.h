// QosListSource: what the QoS computations read of the replicated conference-state lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/thread/thread_annotations.h"

// List kinds the QoS computations read.
namespace QosListKind
{
constexpr int32_t ConferenceMode = 1;    // first item: 0 discussion, 1 moderation, 2 strict, 3 auditorium
constexpr int32_t Leader = 3;            // head item: the leader
constexpr int32_t Speaker = 4;           // head item: the main speaker
constexpr int32_t VideoPermission = 6;   // members that may not send video
constexpr int32_t AudioPermission = 7;   // members that may not send audio
constexpr int32_t ShownVideo = 8;        // one per member, named by its id: whose video it shows
constexpr int32_t VideoOff = 9;          // members whose video is switched off
constexpr int32_t AudioOff = 10;         // members that send no audio
constexpr int32_t ConnectionTypes = 11;  // one per member, named by its id: (member, type) items
constexpr uint8_t LanConnectionType = 1; // in a kind-11 list: the owner reaches the member over the LAN
} // namespace QosListKind

// One list as read under its lock: its name and, per item, the leading 32-bit value (a
// member id, or the conference mode) and, for connection-type lists, the type byte.
struct QosListView
{
    std::string name;
    std::vector<uint32_t> values;
    std::vector<uint8_t> types;
};

// The list manager installs a source when it starts; without one every list is missing.
class Event;
class EventReceiver;

class QosListSource
{
public:
    virtual ~QosListSource() = default;
    // The n-th list (0, 1, ...) of the kind, copied under the list's lock; false when
    // there is none.
    virtual bool Read(int32_t kind, int32_t n, QosListView& out) = 0;
    // A list was created (DLMDListCreatedEvent): when it is of a kind the QoS decisions
    // read, every later change of it is posted to owner as DLMSetDListEvent, until the
    // source is destroyed.
    virtual void ObserveCreated(const Event& /*created*/, EventReceiver* /*owner*/) {}

    static QosListSource* Get();
    static void Install(QosListSource* source);
    // Reads through the installed source; false without one.
    static bool ReadList(int32_t kind, int32_t n, QosListView& out);
};

// A source of lists held in memory: the lists given by Set, in the order set per kind.
// Tests and tools use it in place of the list manager.
class QosMemoryListSource : public QosListSource
{
public:
    bool Read(int32_t kind, int32_t n, QosListView& out) override;
    // Replaces the n-th list of the kind (appending when n is the count).
    void Set(int32_t kind, int32_t n, const QosListView& list);
    void Clear();

private:
    struct Entry
    {
        int32_t kind;
        int32_t n;
        QosListView list;
    };
    Mutex lock_;
    std::vector<Entry> lists_ GUARDED_BY(lock_);
};

// The member id a list name gives (decimal); 0 when it does not parse.
uint32_t QosListOwner(const std::string& name);
