// Capabilities: wire form.
#include "member/capabilities.h"

// Passes the fields in fixed wire order, with blockValue_ alone between StartDynamic and
// EndDynamic.
void Capabilities::Serialize()
{
    SerializeU8(maxGroupSize_);
    SerializeObject(bandWidth_);
    SerializeObject(media_);
    SerializeU16(reserved16_);
    SerializeU32(flags_);
    StartDynamic();
    SerializeU8(blockValue_);
    EndDynamic();
}
