// DListGroupView: what the lists, the list manager and the chat read of the group member table.
#pragma once

#include <cstdint>

#include "member/user_info.h"

// The member table seen by one client. The application installs the view over the
// process-wide member table as the default; tests that run several members in one
// process give each its own view.
class DListGroupView
{
public:
    virtual ~DListGroupView() = default;

    // Whether id is a member of the own group.
    virtual bool IsMember(uint32_t id) = 0;
    // The own member id, 0 when not in a group.
    virtual uint32_t GetMyUserID() = 0;
    // The member ids in member order (the own one included), at most capacity; the number.
    virtual int GetMemberIds(uint32_t* ids, int capacity) = 0;
    // A copy of a member's record; false when the id is not a member.
    virtual bool GetUserInfo(uint32_t id, UserInfo& record) = 0;

    // The first member other than the own one, 0 when there is none.
    uint32_t GetFirstOtherMemberId();

    // The installed view; until one is installed, a view of no group at all.
    static DListGroupView* Default();
    // Installs the default view (null: none).
    static void SetDefault(DListGroupView* view);
};
