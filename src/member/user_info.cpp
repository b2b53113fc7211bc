// UserInfo: wire form.
#include "member/user_info.h"

// Carries a member's record by serializing its parts in fixed wire order.
void UserInfo::Serialize()
{
    SerializeU32(id_);
    SerializeObject(version_);
    SerializeObject(profile_);
    SerializeObject(candidates_);
    SerializeObject(capabilities_);
}
