// QosListSource: the installed source, the in-memory source and list-name parsing.
#include "mods/qos/qos_list_source.h"

#include <atomic>

namespace
{
// Gives the QoS computations access to the conference lists through one installed source, held in
// an atomic pointer. Install does not take ownership, so the source must outlive its readers. The
// in-memory source finds entries by kind and number under its own mutex, and QosListOwner turns a
// list name into a member id.
std::atomic<QosListSource*> installed{nullptr};
}

QosListSource* QosListSource::Get()
{
    return installed.load(std::memory_order_acquire);
}

void QosListSource::Install(QosListSource* source)
{
    installed.store(source, std::memory_order_release);
}

bool QosListSource::ReadList(int32_t kind, int32_t n, QosListView& out)
{
    QosListSource* source = Get();
    return source != nullptr && source->Read(kind, n, out);
}

bool QosMemoryListSource::Read(int32_t kind, int32_t n, QosListView& out)
{
    MutexLock guard(lock_);
    for (const Entry& entry : lists_)
    {
        if (entry.kind == kind && entry.n == n)
        {
            out = entry.list;
            return true;
        }
    }
    return false;
}

void QosMemoryListSource::Set(int32_t kind, int32_t n, const QosListView& list)
{
    MutexLock guard(lock_);
    for (Entry& entry : lists_)
    {
        if (entry.kind == kind && entry.n == n)
        {
            entry.list = list;
            return;
        }
    }
    lists_.push_back(Entry{kind, n, list});
}

void QosMemoryListSource::Clear()
{
    MutexLock guard(lock_);
    lists_.clear();
}

uint32_t QosListOwner(const std::string& name)
{
    // Ten digits are the longest decimal form of a 32-bit value, so the 64-bit sum below cannot
    // overflow: 4294967295 is accepted, 4294967296 passes this check but ends as 0.
    if (name.empty() || name.size() > 10)
        return 0;
    uint64_t value = 0;
    for (char c : name)
    {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
}
