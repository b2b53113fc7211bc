// QosDListSource: the conference-state lists, as the list manager holds them, for the QoS module.
#pragma once

#include <memory>
#include <vector>

#include "mods/dlm/dlm.h"
#include "mods/qos/qos.h"

// Reads the n-th list of a kind from the list manager under the list's lock. Items are
// read by their leading 32-bit value (a member id or the conference mode, little-endian)
// and, for connection-type lists, the type byte after it; an item too short for that is
// skipped with a log line.
class QosDListSource : public QosListSource
{
public:
    explicit QosDListSource(DListManager& manager) : manager_(manager) {}
    ~QosDListSource() override;

    bool Read(int32_t kind, int32_t n, QosListView& out) override;
    void ObserveCreated(const Event& created, EventReceiver* owner) override;

private:
    DListManager& manager_;
    std::unique_ptr<DListSafeObserver> observer_;
    std::vector<RefPtr<DList>> observed_;
};
