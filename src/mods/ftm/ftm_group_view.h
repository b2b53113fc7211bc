// FtmGroupView: what the file transfer reads of the group's member table.
#pragma once

#include <cstdint>

#include "member/user_info.h"

// The application installs a view over the process-wide member table; until then no
// member is known.
class FtmGroupView
{
public:
    virtual ~FtmGroupView() = default;

    // A copy of a member's record; false when the id is not a member.
    virtual bool GetUserInfo(uint32_t id, UserInfo& record) = 0;
    // The ids of the members other than the own one, at most capacity; their number.
    virtual int GetOtherMemberIds(uint32_t* ids, int capacity) = 0;
};
