// DListGroupView over the process-wide member table.
#include "mods/dlm/dlist_group_view.h"

#include "mods/gcp/group_info.h"

namespace
{

class GroupInfoView : public DListGroupView
{
public:
    bool IsMember(uint32_t id) override
    {
        UserInfo record;
        return id != 0 && GroupInfo::GetInstance()->GetUserInfo(id, record);
    }
    uint32_t GetMyUserID() override { return GroupInfo::GetInstance()->GetMyUserID(); }
    int GetMemberIds(uint32_t* ids, int capacity) override
    {
        GroupInfo* table = GroupInfo::GetInstance();
        SharedObjectLocker lock(table);
        int count = 0;
        for (int slot = 0; slot < table->GetMemberCount() && count < capacity; ++slot)
            ids[count++] = table->GetMemberIdAt(slot);
        return count;
    }
    bool GetUserInfo(uint32_t id, UserInfo& record) override
    {
        return id != 0 && GroupInfo::GetInstance()->GetUserInfo(id, record);
    }
};

} // namespace

uint32_t DListGroupView::GetFirstOtherMemberId()
{
    uint32_t ids[8] = {};
    const int count = GetMemberIds(ids, 8);
    const uint32_t own = GetMyUserID();
    for (int i = 0; i < count; ++i)
    {
        if (ids[i] != own)
            return ids[i];
    }
    return 0;
}

DListGroupView* DListGroupView::Default()
{
    static GroupInfoView view;
    return &view;
}
