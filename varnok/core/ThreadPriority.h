#pragma once

// Work that nobody waits for (reading the older clips, taking backups) runs behind the main thread and
// the display server: on a machine with few cores they would otherwise take turns with the drawer.
namespace ThreadPriority {
// Lowers the calling thread's priority for good (an unprivileged thread cannot raise it again): call it
// only on threads kept for such work.
void yieldToForeground();

// The main thread tells when it is busy with what the user is waiting for (the start-up, until the
// drawer can be shown). Work that can wait for it calls `waitForForeground`, which returns at once when
// the main thread is not busy, and after two seconds at the most.
void setForegroundBusy(bool busy);
void waitForForeground();
} // namespace ThreadPriority
