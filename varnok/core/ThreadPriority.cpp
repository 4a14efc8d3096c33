#include "ThreadPriority.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
constexpr int backgroundNice = 10;

struct Foreground {
    std::mutex mutex;
    std::condition_variable changed;
    bool busy = false;
};

Foreground& foreground()
{
    static Foreground state;
    return state;
}
} // namespace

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

void ThreadPriority::setForegroundBusy(bool busy)
{
    Foreground& state = foreground();
    {
        const std::lock_guard lock(state.mutex);
        state.busy = busy;
    }
    state.changed.notify_all();
}

void ThreadPriority::waitForForeground()
{
    Foreground& state = foreground();
    std::unique_lock lock(state.mutex);
    // Never for long: a main thread that ends up waiting for this work is busy no more, whatever it said.
    state.changed.wait_for(lock, std::chrono::seconds(2), [&state] { return !state.busy; });
}
