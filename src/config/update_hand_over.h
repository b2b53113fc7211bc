// UpdateHandOver: whether this start is an update's hand-over, and whether it installs the update.
#pragma once

// Marked before GlobalConfig::Load by the start-up. A hand-over starts on the stored profile
// without asking; a first start (no config.ini yet) ends the hand-over part, while the instance
// that installs the update still never asks.
class UpdateHandOver
{
public:
    // updateTarget also marks this instance as the one that installs the update.
    void Mark(bool updateTarget);
    // A first start found no profiles to hand over.
    void EndWithFirstStart() { handOver_ = false; }
    // Whether the start-up profile question is left out for it.
    bool SuppressesProfileQuestion() const { return handOver_ || target_; }

private:
    bool handOver_ = false;
    bool target_ = false;
};
