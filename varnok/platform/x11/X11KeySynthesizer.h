#pragma once

#include "platform/KeySynthesizer.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>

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
    // Runs `before` on the calling thread before a post and `after` on it once the keys went out (the
    // global shortcuts step aside meanwhile).
    void setAroundPosting(std::function<void()> before, std::function<void()> after);
    // How many posts have gone out (or been given up) so far.
    int finishedPosts() const { return m_finished.load(); }

private:
    std::function<void()> m_before;
    std::function<void()> m_after;
    QObject m_receiver; // delivers `after` on the thread that posts
    std::atomic<int> m_finished{0};
    QThread m_thread;
    X11KeyPoster* m_poster = nullptr; // lives on m_thread
};
