#include "ThreadPriority.h"

#include <cerrno>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
constexpr int backgroundNice = 10;
}

void ThreadPriority::yieldToForeground()
{
#ifdef __linux__
    // Each thread has a nice value of its own on Linux.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && current < backgroundNice) {
        setpriority(PRIO_PROCESS, thread, backgroundNice);
    }
#endif
}
