#pragma once

#include <QList>

#include <chrono>

// One synthetic key transition. Keys are Qt's (Qt::Key); the backend finds the key that produces them.
struct SyntheticKey {
    int key = 0;
    bool down = true;

    bool operator==(const SyntheticKey&) const = default;
};

// Posts keystrokes to whatever has the keyboard focus, as if they were typed.
class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;

    // Posts the transitions in order, `interval` apart. Returns at once; the keys go out once the user has
    // let go of every modifier (or after a short wait), so a held key cannot turn them into another chord.
    virtual void post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval) = 0;
};
