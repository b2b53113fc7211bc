// RecordList: an owned list of records (profiles, address books) found by their id.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/debug/debug.h"

// Records keep the order they were added in. A record returned by pointer stays valid until
// it is removed or the list is cleared. Not locked: its owner (GlobalConfig) holds its lock.
template <class Record> class RecordList
{
public:
    using Records = std::vector<std::unique_ptr<Record>>;

    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    bool Empty() const { return records_.empty(); }
    // Null outside 0 .. Count() - 1.
    Record* At(int32_t index) const
    {
        if (index < 0 || index >= Count())
            return nullptr;
        return records_[static_cast<size_t>(index)].get();
    }
    Record* Front() const { return At(0); }
    Record* Back() const { return At(Count() - 1); }
    Record* Find(int32_t id) const
    {
        const int32_t index = IndexOf(id);
        return index < 0 ? nullptr : At(index);
    }
    // The index of the record with the id, -1 when there is none.
    int32_t IndexOf(int32_t id) const
    {
        for (size_t index = 0; index < records_.size(); ++index)
        {
            if (records_[index]->GetId() == id)
                return static_cast<int32_t>(index);
        }
        return -1;
    }
    // Appends the record, taking ownership (null: nothing).
    void Add(Record* record)
    {
        if (record != nullptr)
            records_.emplace_back(record);
    }
    // Takes the record with the id out of the list; null when there is none.
    std::unique_ptr<Record> Remove(int32_t id)
    {
        const int32_t index = IndexOf(id);
        if (index < 0)
            return nullptr;
        std::unique_ptr<Record> record = std::move(records_[static_cast<size_t>(index)]);
        records_.erase(records_.begin() + index);
        return record;
    }
    void Clear() { records_.clear(); }

    // The smallest id from 1 on that no record has.
    int32_t NextFreeId() const
    {
        int32_t id = 1;
        while (Find(id) != nullptr)
            ++id;
        return id;
    }
    // The first "<base><k>", k = 1, 2, ..., that no record has as its name (exact comparison).
    std::string FreeName(const std::string& base) const
    {
        for (int32_t k = 1;; ++k)
        {
            const std::string candidate = base + std::to_string(k);
            const bool used = std::any_of(records_.begin(), records_.end(),
                                          [&](const std::unique_ptr<Record>& record)
                                          { return record->GetName() == candidate; });
            if (!used)
                return candidate;
        }
    }

    typename Records::const_iterator begin() const { return records_.begin(); }
    typename Records::const_iterator end() const { return records_.end(); }

protected:
    // Makes the ids of a freshly read list unique, since the keys of a record are named after
    // its id and a save would write one record over another of the same id, losing it. A
    // record listed twice (the same id and, by same, the same contents) is read once; another
    // record with a taken id, or with no valid (positive) id when positiveOnly is set, gets the
    // smallest id that no record of the file names. what names the kind in the log.
    template <typename Same>
    static void MakeIdsUnique(Records& records, bool positiveOnly, Same same, const char* what)
    {
        std::set<int32_t> named;
        for (const auto& record : records)
            named.insert(record->GetId());
        std::map<int32_t, const Record*> given;
        Records kept;
        int32_t next = 1;
        for (auto& record : records)
        {
            const int32_t id = record->GetId();
            const auto earlier = given.find(id);
            if (earlier != given.end() && same(*earlier->second, *record))
            {
                DEBUG_ERROR("%s \"%s\" (id %d) is listed twice in config.ini; it is read once", what,
                            LogSafeText(record->GetName(), 64).c_str(), id);
                continue;
            }
            if (earlier == given.end() && (id > 0 || !positiveOnly))
            {
                given[id] = record.get();
                kept.push_back(std::move(record));
                continue;
            }
            while (named.count(next) != 0 || given.count(next) != 0)
                ++next;
            DEBUG_ERROR("%s \"%s\" of config.ini has the id %d, which %s; it gets the id %d", what,
                        LogSafeText(record->GetName(), 64).c_str(), id,
                        earlier != given.end() ? "an earlier one has" : "is no valid id", next);
            record->SetId(next);
            given[next] = record.get();
            kept.push_back(std::move(record));
        }
        records.swap(kept);
    }

private:
    Records records_;
};
