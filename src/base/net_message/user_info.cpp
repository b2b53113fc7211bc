// UserInfo: wire form.
#include "base/net_message/user_info.h"

void UserInfo::Serialize()
{
    SerializeU32(id_);
    SerializeObject(version_);
    SerializeObject(profile_);
    SerializeObject(candidates_);
    SerializeObject(capabilities_);
}
