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

void ForegroundGate::setBusy(bool busy)
{
    {
        const std::lock_guard lock(m_mutex);
        m_busy = busy;
    }
    m_changed.notify_all();
}

void ForegroundGate::wait()
{
    std::unique_lock lock(m_mutex);
    // Never for long: a main thread that ends up waiting for this work is busy no more, whatever it said.
    m_changed.wait_for(lock, std::chrono::seconds(2), [this] { return !m_busy; });
}
