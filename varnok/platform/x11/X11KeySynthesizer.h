#pragma once

#include "../KeySynthesizer.h"

#include <QThread>

#include <atomic>
#include <chrono>

class X11KeyPoster;

// XTest keystrokes, posted from a thread of its own so that the waits between keys (and for the user to let
// go of a modifier) never hold up the main thread, which may have to answer the paste target's clipboard
// request meanwhile.
class X11KeySynthesizer : public KeySynthesizer {
public:
    // How long to wait for held modifiers to be released before posting anyway.
    static constexpr std::chrono::milliseconds modifierReleaseTimeout{2000};

    X11KeySynthesizer();
    ~X11KeySynthesizer() override;

    void post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval) override;
    // How many posts have gone out (or been given up) so far.
    int finishedPosts() const { return m_finished.load(); }

private:
    std::atomic<int> m_finished{0};
    QThread m_thread;
    X11KeyPoster* m_poster = nullptr; // lives on m_thread
};
