// GroupInfoQosView: the QoS module's view of the process-wide group member table.
#pragma once

#include "mods/qos/qos.h"

class GroupInfoQosView : public QosGroupView
{
public:
    QosMembers ReadMembers() override;
    uint32_t GetMyUserID() override;
    bool GetUserInfo(uint32_t id, UserInfo& record) override;
    std::vector<sockaddr_in> GetKnownAddresses(uint32_t id) override;
    bool UpdateCapabilities(uint32_t id, const QosBandWidthCapabilities* bandWidth,
                            const QosMediaCapabilities* media,
                            const std::function<void()>& whileLocked) override;
};
