// Group: a named list of contact ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Group
{
public:
    static constexpr const char* kUnknownName = "Unknown Group";

    Group() : serial_(NextSerial()) { Clear(); }
    Group(const Group&) = default;
    Group& operator=(const Group&) = default;
    virtual ~Group() = default;

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    int32_t GetContactCount() const { return static_cast<int32_t>(members_.size()); }
    // The member id at a position; -1 outside the list.
    int32_t GetContactId(int32_t position) const;

    // Empties the members and names the group "Unknown Group".
    void Clear();
    // Appends the id; duplicates are the caller's to avoid.
    void AddContact(int32_t id) { members_.push_back(id); }
    // Removes the first occurrence; false when the id is not a member.
    bool RemoveContact(int32_t id);
    bool HasContact(int32_t id) const;

    // A number no other group made in this run has (a copy keeps it: it is the same group);
    // tells a group apart from a later one at the same position or address.
    uint64_t GetSerial() const { return serial_; }

private:
    static uint64_t NextSerial();

    uint64_t serial_;
    std::string name_;
    std::vector<int32_t> members_;
};
