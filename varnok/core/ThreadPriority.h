#pragma once

// Work that nobody waits for (reading the older clips, taking backups) runs behind the main thread and
// the display server: on a machine with few cores they would otherwise take turns with the drawer.
namespace ThreadPriority {
// Lowers the calling thread's priority for good (an unprivileged thread cannot raise it again): call it
// only on threads kept for such work.
void yieldToForeground();
} // namespace ThreadPriority
