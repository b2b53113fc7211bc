// The time base: GetTimeMs, ThreadTimer, the 20 ms GlobalTimer, the GcpTimer and StunTimer deadline timers
// and their events.
#pragma once

#include "base/timer/deadline_timer.h"
#include "base/timer/gcp_timer.h"
#include "base/timer/global_timer.h"
#include "base/timer/stun_timer.h"
#include "base/timer/thread_timer.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
