// DListGroupView: the view the lists use when none is given, installed by the application.
#include "mods/dlm/dlist_group_view.h"

#include <atomic>

namespace
{

// Outside any group: no member, no own id.
class NoGroupView : public DListGroupView
{
public:
    bool IsMember(uint32_t) override { return false; }
    uint32_t GetMyUserID() override { return 0; }
    int GetMemberIds(uint32_t*, int) override { return 0; }
    bool GetUserInfo(uint32_t, UserInfo&) override { return false; }
};

NoGroupView noGroup;
std::atomic<DListGroupView*> installed{nullptr};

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
    DListGroupView* view = installed.load();
    return view != nullptr ? view : &noGroup;
}

void DListGroupView::SetDefault(DListGroupView* view)
{
    installed.store(view);
}
