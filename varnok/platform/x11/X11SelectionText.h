#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The text of the X primary selection (whatever is selected on the screen, pasted with the middle button),
// read on a connection of its own with a deadline: an owner that does not answer costs the caller no more
// than `timeout`, and the caller is never the main thread.
namespace X11SelectionText {
// Nothing when nobody owns the selection, it holds no text, it is larger than `maxBytes` or the owner did
// not answer in time.
std::optional<QString> read(std::chrono::milliseconds timeout, int maxBytes = 1 << 20);
} // namespace X11SelectionText
