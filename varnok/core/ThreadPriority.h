#pragma once

#include <condition_variable>
#include <mutex>

// Work that nobody waits for (reading the older clips, taking backups) runs behind the main thread and
// the display server: on a machine with few cores they would otherwise take turns with the drawer.
namespace ThreadPriority {
// Lowers the calling thread's priority for good (an unprivileged thread cannot raise it again): call it
// only on threads kept for such work.
void yieldToForeground();
} // namespace ThreadPriority

// Tells work that can wait when the main thread is busy with what the user is waiting for (the start-up,
// until the drawer can be shown). `wait` returns at once when it is not, and after two seconds at the most.
// Its owner shares it with the threads of its work; there is no process-wide one.
class ForegroundGate {
public:
    void setBusy(bool busy);
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_busy = false;
};
