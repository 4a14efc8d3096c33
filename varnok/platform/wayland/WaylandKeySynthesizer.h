#pragma once

#include "platform/KeySynthesizer.h"

#include <QThread>

#include <atomic>

class WaylandKeyPoster;

// Keystrokes through the virtual-keyboard protocol, with a keymap of our own, posted from a thread with a
// connection of its own so that the waits between keys never hold up the main thread (which may have to
// answer the paste target's request for the clipboard meanwhile).
//
// A virtual keyboard is a keyboard of its own: the compositor gives the focused window our keys with our
// modifiers, so a modifier the user still holds on the real keyboard does not merge into the chord.
class WaylandKeySynthesizer : public KeySynthesizer {
public:
    WaylandKeySynthesizer();
    ~WaylandKeySynthesizer() override;

    // Connects and makes the keyboard; false when the compositor offers no virtual keyboards.
    bool start();
    void post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval) override;
    // How many posts have gone out (or been given up) so far.
    int finishedPosts() const { return m_finished.load(); }

private:
    std::atomic<int> m_finished{0};
    QThread m_thread;
    WaylandKeyPoster* m_poster = nullptr; // lives on m_thread
};
