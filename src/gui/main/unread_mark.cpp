// UnreadMark: the unread-chat mark's changes.
#include "gui/main/unread_mark.h"

bool UnreadMark::Set()
{
    if (on_)
        return false;
    on_ = true;
    return true;
}

bool UnreadMark::Clear()
{
    if (!on_)
        return false;
    on_ = false;
    return true;
}
