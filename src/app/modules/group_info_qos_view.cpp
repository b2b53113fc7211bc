// GroupInfoQosView: consistent reads and the locked capability update over GroupInfo.
#include "app/modules/group_info_qos_view.h"

#include "mods/gcp/group_info.h"

// Reads member data from the GroupInfo table and writes capabilities back to it. ReadMembers and
// UpdateCapabilities hold the table's lock across several calls that must agree; the other methods
// make one lookup each. An own id of 0 ends ReadMembers before the other members are read.
QosMembers GroupInfoQosView::ReadMembers()
{
    // One view: the group protocol's thread may change the table in between.
    GroupInfo* table = GroupInfo::GetInstance();
    SharedObjectLocker lock(table);
    QosMembers members;
    members.ownId = table->GetMyUserID();
    if (members.ownId == 0)
        return members;
    // Goes in as the room in others; its value after the call becomes otherCount.
    int count = QosMembers::kMaxOthers;
    table->GetOtherMemberIds(members.others, count);
    members.otherCount = count;
    return members;
}

uint32_t GroupInfoQosView::GetMyUserID()
{
    return GroupInfo::GetInstance()->GetMyUserID();
}

bool GroupInfoQosView::GetUserInfo(uint32_t id, UserInfo& record)
{
    return GroupInfo::GetInstance()->GetUserInfo(id, record);
}

std::vector<sockaddr_in> GroupInfoQosView::GetKnownAddresses(uint32_t id)
{
    std::vector<sockaddr_in> addresses;
    UserInfo record;
    if (!GroupInfo::GetInstance()->GetUserInfo(id, record))
        return addresses;
    for (const IceCandidate& candidate : record.GetCandidateList().GetCandidates())
        addresses.push_back(candidate.GetAddress());
    return addresses;
}

bool GroupInfoQosView::UpdateCapabilities(uint32_t id, const QosBandWidthCapabilities* bandWidth,
                                          const QosMediaCapabilities* media,
                                          const std::function<void()>& whileLocked)
{
    GroupInfo* table = GroupInfo::GetInstance();
    // Held from reading the record to storing it, so that a change made in between is not
    // overwritten. A null capability pointer keeps that part as read.
    SharedObjectLocker lock(table);
    UserInfo record;
    if (!table->GetUserInfo(id, record))
        return false;
    if (bandWidth != nullptr)
        record.EditCapabilities().SetBandWidthCapabilities(*bandWidth);
    if (media != nullptr)
        record.EditCapabilities().SetMediaCapabilities(*media);
    if (!table->SetUserInfo(id, record))
        return false;
    // Runs only after a successful store and before the lock is released, so it must not wait for
    // a thread that needs the table.
    if (whileLocked)
        whileLocked();
    return true;
}
