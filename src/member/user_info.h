// UserInfo: a member's record (id, product version, profile, candidates, capabilities) as exchanged when
// joining.
//
// This header brings in every shared value type of the message layer.
#pragma once

#include <cstdint>

#include "base/net_message/network_mask.h"
#include "base/net_message/product_version.h"
#include "base/net_message/serializable.h"
#include "base/net_message/string_copy.h"
#include "member/capabilities.h"
#include "member/ice_candidate.h"
#include "member/ice_candidate_group_list.h"
#include "member/ice_candidate_list.h"
#include "member/qos_band_width_capabilities.h"
#include "member/qos_media_capabilities.h"
#include "member/user_profile.h"

//   field          kind
//   id             u32 member id (0: none; group-local, given by the member table)
//   version        nested ProductVersion
//   profile        nested UserProfile
//   candidates     nested IceCandidateList
//   capabilities   nested Capabilities
class UserInfo : public Serializable
{
public:
    void Serialize() override;

    uint32_t GetId() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }

    const ProductVersion& GetVersion() const { return version_; }
    void SetVersion(const ProductVersion& version) { version_ = version; }
    const UserProfile& GetUserProfile() const { return profile_; }
    void SetUserProfile(const UserProfile& profile) { profile_ = profile; }
    const IceCandidateList& GetCandidateList() const { return candidates_; }
    IceCandidateList& EditCandidateList() { return candidates_; }
    void SetCandidateList(const IceCandidateList& list) { candidates_ = list; }
    const Capabilities& GetCapabilities() const { return capabilities_; }
    Capabilities& EditCapabilities() { return capabilities_; }
    void SetCapabilities(const Capabilities& capabilities) { capabilities_ = capabilities; }

private:
    uint32_t id_ = 0;
    ProductVersion version_;
    UserProfile profile_;
    IceCandidateList candidates_;
    Capabilities capabilities_;
};
