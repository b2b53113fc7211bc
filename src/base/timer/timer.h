// The time base: GetTimeMs, ThreadTimer, the 20 ms GlobalTimer, the deadline timers and the
// events of the tick.
#pragma once

#include "base/timer/deadline_timer.h"
#include "base/timer/global_timer.h"
#include "base/timer/thread_timer.h"
#include "base/timer/timer_clock.h"
#include "base/timer/timer_events.h"
