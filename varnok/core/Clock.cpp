/*
 * Returns the installed clock, or one static system clock when none is.
 */
#include "Clock.h"

namespace {
Clock* installed = nullptr;
}

Clock& Clock::shared()
{
    static SystemClock system;
    return installed ? *installed : system;
}

void Clock::setShared(Clock* clock)
{
    installed = clock;
}
