// UpdateHandOver: the marks of an update's hand-over.
#include "config/update_hand_over.h"

void UpdateHandOver::Mark(bool updateTarget)
{
    handOver_ = true;
    if (updateTarget)
        target_ = true;
}
